/*
 * Hands every caller the same state, built at the first call.
 */
#include "boxes/ZEB_SharedBoxState.h"

ZEB_SharedBoxState& LooseBoxState()
{
    static ZEB_SharedBoxState state;
    return state;
}
