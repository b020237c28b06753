// The offline renderer's start-up, without its outputs: the clock, the random
// numbers and the beat clock reset, Engine.ini read, the soundtrack installed (it
// plays nothing without an audio backend), the screen and the script loaded.
#include "DemoRun.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FramePeriod.h"
#include "base/ZEB_Random.h"
#include "config/QN_INI.h"
#include "engine/ZEB_DemoEngine.h"
#include "engine/ZEB_DemoStartup.h"
#include "base/ZEB_Soundtrack.h"
#include "music/ZEB_Music.h"
#include "render/ZEB_OfflineRenderer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
    std::fflush(stdout);
    standardOutput = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (standardOutput < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) Fail("cannot set aside", "stdout");
    close(nowhere);
    if (chdir(folder) != 0) Fail("cannot enter", folder);
    SetTickSource(clock);
    RandomReset();
    MusicTempo = 140.0;
    MusicStartTick = 0;
    SetFramePeriodSeconds(1.0 / TicksPerSecond);
    Configuration = new QN_INI("Engine.ini");
    SetSoundtrack(Mp3Soundtrack());
    Mp3Soundtrack()->Choose(SoundtrackChoiceOf(Configuration));
    CreateScreenSurface();
    LoadDemoScript();
    DemoEngine->Start();
    if (chdir(caller) != 0) Fail("cannot return to", caller);
}

DemoRun::~DemoRun()
{
    ReleaseDemo();
    delete Configuration;
    Configuration = nullptr;
    SetTickSource(nullptr);
    delete clock;
    std::fflush(stdout);
    dup2(standardOutput, STDOUT_FILENO);
    close(standardOutput);
}

void DemoRun::RenderAt(int32_t ticks)
{
    clock->Set(ticks);
    DemoEngine->RenderFrame(ScreenSurface);
}

bool DemoRun::InDemo(int32_t ticks)
{
    return TickWithin(static_cast<uint32_t>(ticks), DefaultDemoSeconds);
}

int32_t DemoRun::EndTicks()
{
    int32_t ticks = 0;
    while (InDemo(ticks)) ++ticks;
    return ticks;
}
