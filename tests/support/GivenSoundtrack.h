// A soundtrack whose decoded sounds the test gives, by file name: it plays nothing,
// and counts how often it is asked to decode.
#pragma once

#include "base/ZEB_Soundtrack.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GivenSoundtrack : public ZEB_Soundtrack {
public:
    void Give(const std::string& fileName, std::vector<int16_t> mono)
    {
        sounds[fileName] = std::make_shared<const std::vector<int16_t>>(std::move(mono));
    }
    void Choose(const ZEB_SoundtrackChoice&) override {}
    void Start(int32_t, bool) override {}
    void Stop() override {}
    void Pause() override {}
    void PlayFrom(int32_t) override {}
    double LengthSeconds() override { return -1.0; }
    std::string WhyNotPlayable() override { return ""; }
    // A name given nothing does not decode.
    std::string MonoSamples(const ZEB_SoundtrackChoice& choice,
                            std::shared_ptr<const std::vector<int16_t>>* samples) override
    {
        ++decoded;
        const auto sound = sounds.find(choice.fileName);
        if (sound == sounds.end()) return choice.fileName + ": not MPEG audio the decoder can open";
        *samples = sound->second;
        return "";
    }

    std::map<std::string, std::shared_ptr<const std::vector<int16_t>>> sounds;
    std::atomic<int> decoded{0};
};

// An MP3 soundtrack choice of fileName.
inline ZEB_SoundtrackChoice Mp3Choice(const char* fileName)
{
    ZEB_SoundtrackChoice choice;
    choice.mp3 = true;
    choice.fileName = fileName;
    return choice;
}
