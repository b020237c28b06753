// Measuring the soundtrack's peaks beside the frames.
#include "player/ZEB_SoundPeaks.h"

#include "base/ZEB_SoundLevels.h"

#include <cstdio>
#include <memory>

ZEB_SoundPeaks::~ZEB_SoundPeaks()
{
    Join();
}

void ZEB_SoundPeaks::Join()
{
    if (worker.joinable()) worker.join();
}

bool ZEB_SoundPeaks::Follow(ZEB_Soundtrack* soundtrack, const ZEB_SoundtrackChoice& choice)
{
    // Asked every frame: compared without a copy.
    const bool silent = !choice.mp3 || soundtrack == nullptr;
    if (silent ? followed.empty() : followed == choice.fileName) return false;
    const std::string name = silent ? "" : choice.fileName;
    // The earlier sound's measuring ends first: it takes a fraction of a second.
    Join();
    followed = name;
    ready.store(false, std::memory_order_release);
    peaks.clear();
    if (name.empty()) return true;
    worker = std::thread([this, soundtrack, choice] {
        std::shared_ptr<const std::vector<int16_t>> mono;
        if (const std::string why = soundtrack->MonoSamples(choice, &mono); !why.empty()) {
            std::fprintf(stderr, "zebplayer: the timeline shows no waveform: %s\n", why.c_str());
            return;
        }
        peaks = SoundTickPeaks(*mono);
        ready.store(true, std::memory_order_release);
    });
    return true;
}
