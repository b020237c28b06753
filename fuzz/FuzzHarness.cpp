// The shared harness of the fuzz targets.
#include "fuzz/FuzzHarness.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Services.h"
#include "fuzz/FuzzMedia.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void UnwindToTheTarget(int status)
{
    throw ZEB_ProgramEnded{status};
}

ZEB_VirtualClock fuzzClock;

} // namespace

void FuzzSetUp()
{
    static bool done = false;
    if (done) return;
    done = true;
    SetEndHook(UnwindToTheTarget);
    // One input is a frame or less of work: the worker threads would only wake up
    // and wait for each other at every loop, far longer than the loop runs. The
    // loops' bodies are the same code on one thread.
    InstallServices({.clock = &fuzzClock, .workerThreads = 1});
    // In memory where there is such a folder: every input is written as a file.
    char memoryFolder[] = "/dev/shm/zebfuzz-XXXXXX";
    char diskFolder[] = "/tmp/zebfuzz-XXXXXX";
    char* folder = access("/dev/shm", W_OK) == 0 ? memoryFolder : diskFolder;
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
    static const std::string made = folder;
    std::atexit([] { std::filesystem::remove_all(made); });
    WriteFuzzMedia(".");
}
