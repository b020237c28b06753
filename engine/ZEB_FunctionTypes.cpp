// The keyword table of the function kinds, in the order keywords are compared.
#include "engine/ZEB_FunctionTypes.h"

#include "functions/ZEB_FnctConstante.h"
#include "functions/ZEB_FnctIntervale.h"
#include "functions/ZEB_FnctKeys.h"
#include "functions/ZEB_FnctSin.h"
#include "functions/ZEB_FnctSound.h"
#include "functions/ZEB_FnctStrobo.h"
#include "functions/ZEB_FnctTime.h"
#include "functions/ZEB_FnctTime2.h"
#include "functions/ZEB_FnctTracker.h"

#include <cstring>

namespace {

// Pairs each script keyword with a CreateFunction instance for one class, so a lookup hands back a
// plain function pointer and nothing is constructed until the caller calls it. Keywords must be
// unique, because the search stops at the first equal row and would hide a later one.
const ZEB_FunctionType FunctionTypes[] = {
    {"ZEB_FnctTime", CreateFunction<ZEB_FnctTime>},           {"ZEB_FnctSin", CreateFunction<ZEB_FnctSin>},
    {"ZEB_FnctConstante", CreateFunction<ZEB_FnctConstante>}, {"ZEB_FnctStrobo", CreateFunction<ZEB_FnctStrobo>},
    {"ZEB_FnctIntervale", CreateFunction<ZEB_FnctIntervale>}, {"ZEB_FnctTracker", CreateFunction<ZEB_FnctTracker>},
    {"ZEB_FnctTime2", CreateFunction<ZEB_FnctTime2>},         {"ZEB_FnctKeys", CreateFunction<ZEB_FnctKeys>},
    {"ZEB_FnctSound", CreateFunction<ZEB_FnctSound>},
};

} // namespace

// The row count is derived from the array, so an added row is counted without another edit; count
// must not be null.
const ZEB_FunctionType* FunctionTypeTable(int* count)
{
    *count = static_cast<int>(sizeof FunctionTypes / sizeof FunctionTypes[0]);
    return FunctionTypes;
}

// Compares whole strings, so "ZEB_FnctTime2" passes over the "ZEB_FnctTime" row and reaches its
// own.
ZEB_FunctionCreator FindFunctionType(const char* keyword)
{
    for (const ZEB_FunctionType& type : FunctionTypes)
        if (std::strcmp(keyword, type.keyword) == 0) return type.create;
    return nullptr;
}
