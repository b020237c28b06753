// The audio output: a thread that pulls 2048-frame fills of 16-bit stereo from a
// fill operation and queues them, double-buffered, on an audio device. The device
// comes from an installed backend (SDL in the player; none in the tests and the
// offline renderer, or a test double). Start and stop hand over through two
// atomic flags polled with short sleeps; there is no lock. The author mode also
// holds the thread between two fills (AudioHold) to move the stream it reads.
#pragma once

#include "base/ZEB_Services.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// What the audio thread hands to the fill operation each time.
struct AudioFillRequest {
    int16_t* buffer = nullptr;   // framesWanted frames of left, right samples
    uint32_t format = 0x10000;   // not read by the soundtrack's fill
    int32_t framesWanted = 0;    // 2048
    int32_t frequency = 0;       // 44100
    uint64_t framesPlayed = 0;   // frames queued so far
};

// Fills request->buffer and returns the frames written (0: the stream is over).
using AudioFillFunction = int (*)(AudioFillRequest* request, void* userData);

// A sound device that plays 16-bit stereo at one rate from a queue, gap-free.
class ZEB_AudioDevice {
public:
    virtual ~ZEB_AudioDevice() = default;
    // 0 on success; otherwise the device is unusable (the reason goes to standard error).
    virtual int Open(int frequency) = 0;
    // Queues frames (copied) behind those already queued, without waiting.
    virtual void Write(const int16_t* samples, int frames) = 0;
    // Returns once no more than frames frames are still waiting to be played.
    virtual void WaitQueuedAtMost(int frames) = 0;
    // Stops and releases the device; frames still queued are dropped.
    virtual void Close() = 0;
    // Drops the frames still queued, so that the next Write is heard at once. May be
    // called from another thread while the audio thread writes or waits.
    virtual void Drop() = 0;
    // Frames written and not yet heard, or -1 when the device cannot tell. May be
    // called from another thread while the audio thread writes or waits.
    virtual int64_t QueuedFrames() { return -1; }
};

// Makes a device for one output; null when none can be made. Outputs use the one
// the services hold (ZEB_Services::audio); with none there is no sound.
using AudioDeviceFactory = ZEB_AudioBackend;

// Status of an output, written by its thread.
enum AudioStatus { AudioRunning = 0, AudioStarting = 1, AudioDeviceFailed = 2, AudioBuffersFailed = 3 };

struct AudioOutput {
    static constexpr int BufferFrames = 2048;

    AudioFillFunction fill = nullptr;
    void* userData = nullptr;
    int frequency = 0;
    AudioDeviceFactory backend = nullptr; // the services' at the start, read by the thread
    ZEB_AudioDevice* device = nullptr;   // owned by the thread while it runs
    int inFlightFrames = -1;             // frames of the buffer most recently queued, -1: none
    int16_t* fillBuffer = nullptr;       // BufferFrames stereo frames each
    int16_t* otherBuffer = nullptr;
    std::thread worker;
    std::atomic<bool> thread{false};     // true while the audio thread runs
    std::atomic<bool> stopRequested{false};
    std::atomic<int> status{AudioStarting};
    // Holding: the thread waits before its next fill while holdRequested is set and
    // says so in held; meanwhile the fill's data belongs to the holder.
    std::atomic<bool> holdRequested{false};
    std::atomic<bool> held{false};
    // Set: at the end of the stream the thread holds itself instead of ending, so
    // that moving the stream back plays again (the author mode).
    std::atomic<bool> holdAtEnd{false};
    // Frames handed to the device since it opened. The lock is held around each
    // Write with its count and around the device's release, so that a reader on
    // another thread takes the count and the device's queue as one, and never
    // meets a released device. Nothing else waits for it.
    uint64_t framesWritten = 0;
    std::mutex deviceLock;
    // Set once a fill came back short (the stream is over) until the next release.
    std::atomic<bool> streamEnded{false};
};

// Starts an output on the installed backend and waits until its thread reports.
// Null, with the status in *error, when it did not start. holdAtEnd as in AudioOutput.
AudioOutput* AudioStart(AudioFillFunction fill, void* userData, int frequency, int* error, bool holdAtEnd = false);
// Stops the thread (it lets the last queued buffer play out) and releases the output.
void AudioStop(AudioOutput* output);

// Holds the thread before its next fill and drops what the device has queued; when
// it returns, nothing more is heard and the fill's data may be changed. False when
// the thread has ended. Holding a held output only drops again. Only for outputs
// with holdAtEnd set, whose thread (and device) then lasts until AudioStop.
bool AudioHold(AudioOutput* output);
// Lets a held thread fill again; its next buffer is heard at once.
void AudioRelease(AudioOutput* output);
// Frames of what the thread wrote that have been heard so far: framesWritten less
// the device's queue. False when nothing is playing (not started, held, the stream
// over) or the device cannot tell.
bool AudioHeardFrames(AudioOutput* output, uint64_t* frames);

// Body of the audio thread, and its release step.
void AudioThread(AudioOutput* output);
void AudioThreadCleanup(AudioOutput* output);
