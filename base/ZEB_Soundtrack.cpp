// The installed soundtrack.
#include "base/ZEB_Soundtrack.h"

namespace {
// Holds one unowned pointer, null until set; replacing it does not stop the old soundtrack.
ZEB_Soundtrack* Installed = nullptr;
} // namespace

void SetSoundtrack(ZEB_Soundtrack* soundtrack)
{
    Installed = soundtrack;
}

ZEB_Soundtrack* InstalledSoundtrack()
{
    return Installed;
}
