// The offline renderer's start-up, without its outputs: the services of zebrender
// (a virtual clock, the soundtrack, no display, no sound device), then the demo
// opened, its script loaded and started.
#include "DemoRun.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "engine/ZEB_DemoEngine.h"
#include "music/ZEB_Music.h"
#include "startup/ZEB_Demo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reports errno, so call it straight after the failing call, before anything else can change it.
[[noreturn]] void Fail(const char* what, const char* name)
{
    std::fprintf(stderr, "%s %s: %s\n", what, name, std::strerror(errno));
    std::exit(1);
}

} // namespace

DemoRun::DemoRun(const char* folder) : clock(new ZEB_VirtualClock)
{
    char caller[4096];
    if (getcwd(caller, sizeof caller) == nullptr) Fail("cannot read the current folder", "");
    // Text still buffered would otherwise be written after the switch and lost in /dev/null.
    std::fflush(stdout);
    standardOutput = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (standardOutput < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) Fail("cannot set aside", "stdout");
    close(nowhere);
    // Starts from the installed services, so a worker thread count the caller set earlier stays in
    // force.
    ZEB_Services services = Services();
    services.clock = clock;
    services.soundtrack = Mp3Soundtrack();
    InstallServices(services);
    ZEB_DemoOpening opening;
    opening.folder = folder;
    opening.framePeriodSeconds = 1.0 / TicksPerSecond;
    ZEB_CheckProblem problem;
    if (OpenDemo(opening, &problem) != 0) {
        std::fprintf(stderr, "%s\n", FormatProblem(problem).c_str());
        std::exit(1);
    }
    StartDemo();
    scriptPath = std::string(folder) + "/" + DemoSettings().script.value;
    // A relative folder, and the scriptPath built from it, resolve only from the caller's folder.
    if (chdir(caller) != 0) Fail("cannot return to", caller);
}

DemoRun::~DemoRun()
{
    CloseDemo();
    ZEB_Services services = Services();
    // The installed services must let go of the clock before it is deleted below.
    services.clock = nullptr;
    services.soundtrack = nullptr;
    InstallServices(services);
    delete clock;
    // Flushed while descriptor 1 still leads to /dev/null, so leftover box lines don't reach the
    // real output.
    std::fflush(stdout);
    dup2(standardOutput, STDOUT_FILENO);
    close(standardOutput);
}

bool DemoRun::RenderAt(int32_t ticks)
{
    // Set first, so that the end test and the frame both go by this tick.
    clock->Set(ticks);
    if (DemoEnded()) return false;
    DemoEngine->RenderFrame(ScreenSurface);
    return true;
}
