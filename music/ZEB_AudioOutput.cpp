// The audio thread and its start and stop hand-over.
#include "music/ZEB_AudioOutput.h"

#include <chrono>
#include <new>

namespace {
void SleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace

AudioOutput* AudioStart(AudioFillFunction fill, void* userData, int frequency, int* error, bool holdAtEnd)
{
    AudioOutput* output = new (std::nothrow) AudioOutput;
    if (output == nullptr) {
        *error = AudioBuffersFailed;
        return nullptr;
    }
    output->fill = fill;
    output->userData = userData;
    output->frequency = frequency;
    output->status = AudioStarting;
    output->holdAtEnd = holdAtEnd;
    output->backend = Services().audio;
    // Set before the worker exists: set afterwards, it could overwrite the false of a thread that
    // failed at once, and AudioStop would then wait forever.
    output->thread = true;
    output->worker = std::thread(AudioThread, output);
    while (output->status == AudioStarting) SleepMilliseconds(10);
    if (output->status == AudioRunning) return output;
    *error = output->status;
    // Even a failed thread has to be joined and its output deleted; the status is copied out first
    // because the output is gone after this call.
    AudioStop(output);
    return nullptr;
}

void AudioStop(AudioOutput* output)
{
    if (output == nullptr) return;
    while (output->thread) {
        // The stop is set before the hold is lifted, so a woken thread meets it at its loop test
        // and does not fill again.
        output->stopRequested = true;
        // Wakes a held thread, which then sees the stop.
        output->holdRequested = false;
        output->holdRequested.notify_all();
        SleepMilliseconds(50);
    }
    // The flag falls just before the thread function returns; the join waits for the real exit, so
    // that the output is not deleted under it.
    if (output->worker.joinable()) output->worker.join();
    delete output;
}

void AudioThread(AudioOutput* output)
{
    output->device = output->backend != nullptr ? output->backend() : nullptr;
    // A device that was made but would not open stays in output->device, and the cleanup closes
    // and deletes it.
    if (output->device == nullptr || output->device->Open(output->frequency) != 0) {
        output->status = AudioDeviceFailed;
        AudioThreadCleanup(output);
        return;
    }
    const int samples = AudioOutput::BufferFrames * 2;
    output->fillBuffer = new (std::nothrow) int16_t[samples]();
    output->otherBuffer = new (std::nothrow) int16_t[samples]();
    if (output->fillBuffer == nullptr || output->otherBuffer == nullptr) {
        output->status = AudioBuffersFailed;
        AudioThreadCleanup(output);
        return;
    }
    AudioFillRequest request;
    request.framesWanted = AudioOutput::BufferFrames;
    request.frequency = output->frequency;
    request.framesPlayed = 0;
    output->status = AudioRunning; // the starter returns now
    while (!output->stopRequested) {
        if (output->holdRequested) {
            output->held = true;
            // Sleeps until released (or stopped), without polling.
            while (output->holdRequested && !output->stopRequested) output->holdRequested.wait(true);
            output->held = false;
            continue;
        }
        request.buffer = output->fillBuffer;
        const int frames = output->fill(&request, output->userData);
        // A short fill is still queued below, but from here on AudioHeardFrames returns false,
        // even while that tail plays.
        if (frames < request.framesWanted) output->streamEnded = true;
        if (frames <= 0) {
            if (!output->holdAtEnd) break; // the stream is over; what is queued plays out
            // The thread puts itself on hold and stays in the loop; AudioRelease or AudioStop
            // wakes it.
            output->holdRequested = true;
            continue;
        }
        request.framesPlayed += static_cast<uint64_t>(frames);
        {
            std::lock_guard<std::mutex> lock(output->deviceLock);
            output->device->Write(output->fillBuffer, frames);
            output->framesWritten += static_cast<uint64_t>(frames);
        }
        // The buffer queued before this one has played once only this one is left.
        if (output->inFlightFrames >= 0) output->device->WaitQueuedAtMost(frames);
        // On the first pass the -1 skipped the wait above, so a second buffer is filled at once.
        // Full fills thus queue up to 4096 frames, then wait until 2048 remain.
        output->inFlightFrames = frames;
        int16_t* played = output->fillBuffer;
        output->fillBuffer = output->otherBuffer;
        output->otherBuffer = played;
    }
    AudioThreadCleanup(output);
}

bool AudioHold(AudioOutput* output)
{
    output->holdRequested = true;
    // Ends a wait for the queue to empty, so that the thread reaches its hold soon.
    if (output->device != nullptr) output->device->Drop();
    while (!output->held && output->thread) SleepMilliseconds(1);
    // The wait also ends when the thread does, and then there may be no device left to drop from.
    if (!output->held) return false;
    // A buffer written between the first drop and the hold.
    output->device->Drop();
    return true;
}

void AudioRelease(AudioOutput* output)
{
    // Cleared before the hold is lifted; the other way round, this could erase the mark of a short
    // fill made by the thread just released.
    output->streamEnded = false;
    output->holdRequested = false;
    output->holdRequested.notify_all();
}

// Takes the queue from the count under the lock: 6144 frames written with 2304 queued gives 3840
// heard. A queue estimate larger than the count gives 0 instead of wrapping around.
bool AudioHeardFrames(AudioOutput* output, uint64_t* frames)
{
    if (output == nullptr || !output->thread || output->holdRequested || output->held || output->streamEnded)
        return false;
    std::lock_guard<std::mutex> lock(output->deviceLock);
    // The thread may have released its device between the flag test above and taking the lock.
    if (output->device == nullptr) return false;
    const int64_t queued = output->device->QueuedFrames();
    if (queued < 0) return false;
    const uint64_t written = output->framesWritten;
    *frames = static_cast<uint64_t>(queued) >= written ? 0 : written - static_cast<uint64_t>(queued);
    return true;
}

void AudioThreadCleanup(AudioOutput* output)
{
    // Close drops whatever is still queued, so the queue has to play out first. With nothing in
    // flight there is nothing to wait for.
    if (output->device != nullptr && output->inFlightFrames >= 0) output->device->WaitQueuedAtMost(0);
    output->inFlightFrames = -1;
    delete[] output->fillBuffer;
    delete[] output->otherBuffer;
    output->fillBuffer = nullptr;
    output->otherBuffer = nullptr;
    if (output->device != nullptr) {
        std::lock_guard<std::mutex> lock(output->deviceLock);
        output->device->Close();
        delete output->device;
        output->device = nullptr;
    }
    // Tells AudioStop that the thread is gone.
    output->stopRequested = false;
    // This has to be the last use of output here: once it is false, AudioStop goes on to join the
    // thread and delete the output.
    output->thread = false;
}
