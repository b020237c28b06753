// The options that zebplayer, zebrender and the node renderer share, for their
// tables (base/ZEB_Options.h): each has its name and bounds here once, so that it
// takes the same values in every program; the help line is the program's.
#pragma once

#include "base/ZEB_Clock.h"
#include "base/ZEB_Options.h"
#include "base/ZEB_Workers.h"

#include <cstdint>
#include <string>
#include <vector>

// The highest frame number --frames and --pick take: over three weeks at 50 frames
// a second, beyond the longest demo.
constexpr int64_t MaxFrameNumber = 100000000;

template <class Options>
ZEB_Option<Options> DemoFolderOption(std::string Options::*field, const char* help)
{
    return {"--demo", OptionText(field, "DIR", "a folder"), help};
}

// Demo seconds from 0 to the longest demo, kept in ticks.
template <class Options>
ZEB_Option<Options> FromOption(int32_t Options::*field, const char* help)
{
    return {"--from", OptionSecondsAsTicks(field, "S", 0.0, LongestDemoSeconds), help};
}

template <class Options>
ZEB_Option<Options> FramesOption(int64_t Options::*field, const char* help)
{
    return {"--frames", OptionCount(field, "N", 0, MaxFrameNumber), help};
}

template <class Options>
ZEB_Option<Options> PickOption(std::vector<int64_t> Options::*field, const char* help)
{
    return {"--pick", OptionCounts(field, "K,K...", 0, MaxFrameNumber, "frame numbers"), help};
}

// The highest script line --mute and --solo take: a script holds at most 16 MB.
constexpr int64_t MaxScriptLine = int64_t{16} << 20;

template <class Options>
ZEB_Option<Options> MuteOption(std::vector<int64_t> Options::*field, const char* help)
{
    return {"--mute", OptionCounts(field, "L,L...", 1, MaxScriptLine, "script line numbers"), help};
}

template <class Options>
ZEB_Option<Options> SoloOption(std::vector<int64_t> Options::*field, const char* help)
{
    return {"--solo", OptionCounts(field, "L,L...", 1, MaxScriptLine, "script line numbers"), help};
}

template <class Options>
ZEB_Option<Options> ThreadsOption(int Options::*field, const char* help)
{
    return {"--threads", OptionCount(field, "N", 1, MaxWorkerThreads, "a count"), help};
}

template <class Options>
ZEB_Option<Options> HelpOption(bool Options::*field)
{
    return {"--help", OptionSwitch(field), "this text"};
}

template <class Options>
ZEB_Option<Options> VersionOption(bool Options::*field)
{
    return {"--version", OptionSwitch(field), "the program's version"};
}
