// The soundtrack as the engine sees it: chosen when a demo is opened, started by
// the engine's Start, stopped by the destructor of the engine that started it. The
// programs install the MP3 soundtrack (music/ZEB_Music.h) as a service
// (base/ZEB_Services.h); with none installed the
// engine runs silent and leaves the beat clock's tempo and start tick as they are.
// The author mode moves it with Pause and PlayFrom; times are in ticks from its start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ZEB_SoundBand;

// What a demo's settings choose for its sound.
struct ZEB_SoundtrackChoice {
    bool mp3 = false;     // an MP3 file plays (the settings' Type 1)
    std::string fileName; // that file, as the settings name it (may be empty: then it cannot start)
    double tempo = 140.0; // beats per minute of the beat clock
    std::string place;    // where the file is named ("Engine.ini:9: [ZEB_ZIK] FileName"), for messages
};

class ZEB_Soundtrack {
public:
    virtual ~ZEB_Soundtrack() = default;
    // What the next Start plays and LengthSeconds measures; a sound already playing
    // plays on.
    virtual void Choose(const ZEB_SoundtrackChoice& choice) = 0;
    // Sets the beat clock's tempo, plays from fromTicks on and takes the beat
    // clock's zero fromTicks ago. seekable: Pause and PlayFrom will be used, and
    // the end of the sound only silences it (a plain run's audio thread ends there).
    virtual void Start(int32_t fromTicks, bool seekable) = 0;
    virtual void Stop() = 0;
    // Nothing more is heard until PlayFrom.
    virtual void Pause() = 0;
    // Heard from ticks on, at once.
    virtual void PlayFrom(int32_t ticks) = 0;
    // The tick of the sound heard now; false while none is heard or the device
    // cannot tell.
    virtual bool HeardTicks(int32_t* ticks)
    {
        (void)ticks;
        return false;
    }
    // True while a sound just started (Start, PlayFrom) is playing but none of it
    // has been heard yet: the device is still starting, or has not been given it.
    virtual bool SoundComing() { return false; }
    // The length of the chosen sound in seconds; negative when there is none or it
    // cannot be read.
    virtual double LengthSeconds() = 0;
    // Why the chosen sound would not play (its file is unreadable, or it does not
    // decode); empty when it would, or when none is chosen.
    virtual std::string WhyNotPlayable() = 0;

    // The sound of choice decoded whole, one channel as base/ZEB_SoundLevels.h reads
    // it: "" when done, else why not (no MP3 chosen, the file does not decode). Any
    // thread; the last sound decoded is kept, so that asking again costs nothing.
    virtual std::string MonoSamples(const ZEB_SoundtrackChoice& choice,
                                    std::shared_ptr<const std::vector<int16_t>>* samples)
    {
        (void)choice;
        (void)samples;
        return "the soundtrack cannot be decoded here";
    }
    // The band's levels of the sound of choice (SoundBandLevels of its MonoSamples,
    // unless the soundtrack holds them ready): "" when done, else why not. Any thread.
    virtual std::string BandLevels(const ZEB_SoundtrackChoice& choice, const ZEB_SoundBand& band,
                                   std::vector<float>* levels);
};
