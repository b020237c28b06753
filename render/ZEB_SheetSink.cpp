// The contact sheet sink: sees every rendered frame to the demo's end and writes
// the sheet once the run is over.
#include "render/ZEB_FrameSinks.h"

#include "render/ZEB_ContactSheet.h"
#include "render/ZEB_OutputGuard.h"

#include <cstdio>

namespace {

class SheetSink : public ZEB_FrameSink {
public:
    SheetSink(const std::string& file, int everySeconds) : file(file), sheet(everySeconds) {}

    bool WantsWholeDemo() const override { return true; }

    int Take(const ZEB_RenderedFrame& frame) override
    {
        sheet.OfferFrame(frame.screen, frame.ticks, frame.pattern, frame.row);
        return 0;
    }

    int Finish() override
    {
        if (!gate.Enter()) return 1;
        const int saved = sheet.Save(file.c_str());
        gate.Leave();
        if (saved == 0) return 0;
        std::fprintf(stderr, "zebrender: cannot write %s\n", file.c_str());
        return 1;
    }

    void Abandon() override { gate.Close(); }

private:
    ZEB_WriteGate gate;
    std::string file;
    ZEB_ContactSheet sheet;
};

} // namespace

std::unique_ptr<ZEB_FrameSink> MakeSheetSink(const std::string& file, int everySeconds)
{
    return std::make_unique<SheetSink>(file, everySeconds);
}
