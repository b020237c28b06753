// The author mode's picture of the soundtrack: its peak each tick (SoundTickPeaks),
// decoded and measured on a thread of its own, so that the first frame never waits
// for it; the timeline and the key editor draw it once it is there.
#pragma once

#include "base/ZEB_Soundtrack.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class ZEB_SoundPeaks {
public:
    ZEB_SoundPeaks() = default;
    ZEB_SoundPeaks(const ZEB_SoundPeaks&) = delete;
    ZEB_SoundPeaks& operator=(const ZEB_SoundPeaks&) = delete;
    ~ZEB_SoundPeaks();

    // Measures choice's sound through soundtrack from now on, unless it is the one
    // measured or being measured already (its file name the same). A choice without
    // an MP3, or a null soundtrack, leaves no peaks; a sound that does not decode
    // none either, and why on standard error. True when it starts anew: the peaks
    // given out before are gone.
    bool Follow(ZEB_Soundtrack* soundtrack, const ZEB_SoundtrackChoice& choice);
    // The peaks once measured; null before, and when there is no sound.
    const std::vector<float>* Peaks() const { return ready.load(std::memory_order_acquire) ? &peaks : nullptr; }

private:
    void Join();

    std::thread worker;
    std::atomic<bool> ready{false};
    std::string followed = "\x01"; // the file name measured: none yet
    std::vector<float> peaks;      // the worker's until ready
};
