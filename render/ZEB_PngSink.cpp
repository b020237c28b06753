// The PNG sink: each selected frame as DIR/NNNNNN.png, the 512 x 256 screen in
// exact RGB.
#include "render/ZEB_FrameSinks.h"

#include "render/ZEB_OutputGuard.h"
#include "surface/ZEB_PngFile.h"
#include "surface/ZEB_Surface.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Like mkdir -p: every missing folder on the way.
bool MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class PngSink : public ZEB_FrameSink {
public:
    explicit PngSink(const std::string& folder) : folder(folder) {}

    int Take(const ZEB_RenderedFrame& frame) override
    {
        if (!frame.selected) return 0;
        if (!gate.Enter()) return 1;
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(frame.number));
        const int written = WritePng((folder + name).c_str(), frame.screen);
        gate.Leave();
        if (written == 0) return 0;
        std::fprintf(stderr, "zebrender: cannot write %s%s\n", folder.c_str(), name);
        return 1;
    }

    int Finish() override { return 0; }

    // Each file is complete once named: only the one being written must end first.
    void Abandon() override { gate.Close(); }

private:
    std::string folder;
    ZEB_WriteGate gate;
};

} // namespace

std::unique_ptr<ZEB_FrameSink> MakePngSink(const std::string& folder)
{
    if (!MakeFolders(folder)) {
        std::fprintf(stderr, "zebrender: cannot create the folder %s\n", folder.c_str());
        return nullptr;
    }
    return std::make_unique<PngSink>(folder);
}
