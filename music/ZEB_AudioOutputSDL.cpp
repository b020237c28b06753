// All of the soundtrack's SDL2 code: a 16-bit stereo device fed through SDL's
// audio queue, which plays queued buffers back to back without gaps.
#include "music/ZEB_AudioOutputSDL.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {
constexpr int FrameBytes = 4; // two signed 16-bit samples
constexpr Uint16 DeviceBufferFrames = 512;

class ZEB_SDLAudioDevice : public ZEB_AudioDevice {
public:
    ~ZEB_SDLAudioDevice() override { Close(); }

    int Open(int frequency) override
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "audio: cannot start SDL audio: %s\n", SDL_GetError());
            return 1;
        }
        subsystemStarted = true;
        SDL_AudioSpec wanted;
        SDL_zero(wanted);
        wanted.freq = frequency;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        // SDL's own buffer lies between a Write and the sound: 512 frames (11.6 ms)
        // keep the sound of a seek within a frame of its picture. The queue in front
        // of it holds up to two fills, so a short buffer does not run dry.
        wanted.samples = DeviceBufferFrames;
        wanted.callback = nullptr; // queue mode
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            std::fprintf(stderr, "audio: cannot open an audio device: %s\n", SDL_GetError());
            Close();
            return 1;
        }
        // Playing starts with the first buffer, not with a stretch of silence.
        return 0;
    }

    void Write(const int16_t* samples, int frames) override
    {
        if (device == 0 || frames <= 0) return;
        if (SDL_QueueAudio(device, samples, static_cast<Uint32>(frames) * FrameBytes) != 0)
            std::fprintf(stderr, "audio: cannot queue samples: %s\n", SDL_GetError());
        if (!playing) SDL_PauseAudioDevice(device, 0);
        playing = true;
    }

    void WaitQueuedAtMost(int frames) override
    {
        if (device == 0) return;
        const Uint32 limit = static_cast<Uint32>(frames) * FrameBytes;
        // A device that stops consuming (unplugged, suspended) must not hold the
        // program forever: give up after a few buffers' playing time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (SDL_GetQueuedAudioSize(device) > limit && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (frames == 0) {
            // The queue is empty; the device's own buffer still holds its last fill.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 * obtained.samples / obtained.freq + 1));
        }
    }

    void Drop() override
    {
        if (device != 0) SDL_ClearQueuedAudio(device);
    }

    int64_t QueuedFrames() override
    {
        if (device == 0 || !playing) return -1;
        // SDL's own buffer, out of the queue and not yet heard, is half full on average.
        return static_cast<int64_t>(SDL_GetQueuedAudioSize(device) / FrameBytes) + obtained.samples / 2;
    }

    void Close() override
    {
        if (device != 0) SDL_CloseAudioDevice(device);
        device = 0;
        playing = false;
        if (subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
    }

private:
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
    bool playing = false;
    bool subsystemStarted = false;
};
} // namespace

ZEB_AudioDevice* CreateSDLAudioDevice()
{
    return new ZEB_SDLAudioDevice;
}
