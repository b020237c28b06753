// The installed line profile.
#include "engine/ZEB_LineProfile.h"

namespace {
ZEB_LineProfile* Installed = nullptr;
} // namespace

void SetLineProfile(ZEB_LineProfile* profile)
{
    Installed = profile;
}

ZEB_LineProfile* InstalledLineProfile()
{
    return Installed;
}
