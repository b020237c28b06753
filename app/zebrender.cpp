// zebrender: renders a demo folder offline, without a screen or a sound card, to
// exact PNG frames or to a video. The work is done by render/ZEB_OfflineRenderer.
#include "base/ZEB_FatalError.h"
#include "render/ZEB_OfflineRenderer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    InstallAllocationFailureHandler();
    ZEB_RenderOptions options;
    if (ParseRenderArguments(argc, argv, &options) != 0) return 2;
    if (options.help) {
        std::fputs(RenderUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", RenderVersion());
        return 0;
    }
    return RunOfflineRender(options);
}
