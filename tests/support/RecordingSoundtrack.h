// A soundtrack for the author mode's tests: it plays nothing and records what the
// transport asks of it ("Pause", "PlayFrom 120").
#pragma once

#include "base/ZEB_Soundtrack.h"

#include <string>
#include <vector>

class RecordingSoundtrack : public ZEB_Soundtrack {
public:
    void Choose(const ZEB_SoundtrackChoice&) override {}
    void Start(int32_t, bool) override {}
    void Stop() override {}
    void Pause() override { calls.push_back("Pause"); }
    void PlayFrom(int32_t ticks) override { calls.push_back("PlayFrom " + std::to_string(ticks)); }
    double LengthSeconds() override { return -1.0; }
    std::string WhyNotPlayable() override { return ""; }
    std::vector<std::string> calls;
};
