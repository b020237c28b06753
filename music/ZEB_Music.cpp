// The soundtrack's start and stop, the MP3 stream over libmpg123 and the fill
// operation the audio thread pulls from.
#include "music/ZEB_Music.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Files.h"
#include "base/ZEB_SoundLevels.h"

#include <mpg123.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>

// Plays one MP3 at a time: the main thread opens it as a MusicPlayer, seeks it and starts an
// output, whose thread then pulls samples through MusicFillBuffer and MusicDecodeFrame. The main
// thread touches the decoding fields only before the output starts, while it holds or after it has
// stopped. What is heard is worked out from a pair of anchors, a stream frame and the output's
// written count at the same moment. Length and playability checks open players of their own, so
// they leave CurrentMusicPlayer alone.
MusicPlayer* CurrentMusicPlayer = nullptr;

namespace {
constexpr int OutputRate = 44100;
// At 50 ticks a second this is 882 with no remainder, so turning ticks into frames loses nothing:
// tick 100 is exactly frame 88200.
constexpr int FramesPerTick = OutputRate / TicksPerSecond;

// One-time library set-up; harmless to repeat.
bool DecoderReady()
{
    // The static runs the set-up on the first call only and keeps its result, so a failed set-up
    // stays failed for the rest of the process.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}
} // namespace

void MusicStart(const ZEB_SoundtrackChoice& choice, int32_t fromTicks, bool seekable)
{
    // Set before the test for an MP3, because a demo without one still needs its tempo.
    MusicTempo = choice.tempo;
    if (!choice.mp3) return;
    // A soundtrack that does not open is reported at the setting that names it.
    ZEB_ErrorPlace place(choice.place.empty() ? std::string("the soundtrack") : choice.place);
    MusicPlayMp3(choice.fileName.c_str(), choice.tempo, fromTicks, seekable);
}

void MusicPlayMp3(const char* fileName, double bpm, int32_t fromTicks, bool seekable)
{
    MusicTempo = bpm;
    CurrentMusicPlayer = MusicOpenStream(fileName);
    if (CurrentMusicPlayer == nullptr) {
        ReportReason("%s: %s", fileName, MusicDecodeProblem(fileName, 1).c_str());
        FatalError("mpega.library sound error or mp3 not found !");
    }
    if (Services().audio == nullptr) {
        // Nothing to play on: the soundtrack counts as started now.
        MusicClosePlayer(CurrentMusicPlayer);
        CurrentMusicPlayer = nullptr;
        MusicStartTick = TicksAgo(fromTicks);
        return;
    }
    if (fromTicks != 0) MusicSeekStream(CurrentMusicPlayer, fromTicks);
    CurrentMusicPlayer->seekable = seekable;
    CurrentMusicPlayer->anchorFrame = static_cast<uint64_t>(fromTicks < 0 ? 0 : fromTicks) * FramesPerTick;
    CurrentMusicPlayer->anchorWritten = 0;
    if (MusicStartOutput(CurrentMusicPlayer) != 0) FatalError("AHI device init failed !");
    MusicStartTick = TicksAgo(fromTicks);
}

void MusicPause()
{
    MusicPlayer* player = CurrentMusicPlayer;
    if (player != nullptr && player->output != nullptr && player->seekable) AudioHold(player->output);
}

void MusicPlayFrom(int32_t ticks)
{
    MusicPlayer* player = CurrentMusicPlayer;
    if (player == nullptr || player->output == nullptr || !player->seekable) return;
    // The output has to hold before the stream and the decoding fields are changed here, since its
    // thread uses them while it runs. If it does not hold, nothing is moved.
    if (!AudioHold(player->output)) return;
    MusicSeekStream(player, ticks);
    player->anchorFrame = static_cast<uint64_t>(ticks < 0 ? 0 : ticks) * FramesPerTick;
    {
        std::lock_guard<std::mutex> lock(player->output->deviceLock);
        // Pairs the output's count so far with the new anchorFrame: frames written after this
        // point come from the new position. The count is read under the output's own lock.
        player->anchorWritten = player->output->framesWritten;
    }
    AudioRelease(player->output);
}

bool MusicHeardTicks(int32_t* ticks)
{
    MusicPlayer* player = CurrentMusicPlayer;
    uint64_t heard = 0;
    if (player == nullptr || !AudioHeardFrames(player->output, &heard)) return false;
    // Frames written before the last move were dropped, not heard.
    const uint64_t sinceAnchor = heard > player->anchorWritten ? heard - player->anchorWritten : 0;
    // Rounds down to the tick under way. With anchorFrame 88200, 10000 frames heard and
    // anchorWritten 8236, 1764 frames have passed since the anchor, and 89964 / 882 is tick 102.
    const uint64_t tick = (player->anchorFrame + sinceAnchor) / FramesPerTick;
    // A tick that does not fit the result is refused rather than cut down to a wrong one.
    if (tick > static_cast<uint64_t>(INT32_MAX)) return false;
    *ticks = static_cast<int32_t>(tick);
    return true;
}

bool MusicSoundComing()
{
    MusicPlayer* player = CurrentMusicPlayer;
    if (player == nullptr) return false;
    AudioOutput* output = player->output;
    uint64_t heard = 0;
    // A whole tick: a device's first buffer may be taken from the queue well
    // before it is heard, and the half of it counted as heard is not yet.
    if (AudioHeardFrames(output, &heard)) return heard < player->anchorWritten + FramesPerTick;
    if (output == nullptr || !output->thread || output->holdRequested || output->held || output->streamEnded)
        return false;
    // A device that tells nothing before it is given the first buffer.
    std::lock_guard<std::mutex> lock(output->deviceLock);
    return output->framesWritten == player->anchorWritten;
}

bool MusicSeekStream(MusicPlayer* player, int32_t ticks)
{
    // Drops what was decoded before the move; otherwise MusicFillBuffer would hand out those old
    // samples first.
    player->remaining = 0;
    if (player->stream == nullptr) return false;
    // The cast comes before the multiplication, so the product is formed in off_t and not in int.
    // The decoder counts positions in samples per channel at the output rate.
    const off_t frame = static_cast<off_t>(ticks < 0 ? 0 : ticks) * FramesPerTick;
    return mpg123_seek(player->stream, frame, SEEK_SET) >= 0;
}

double MusicLengthSeconds(const char* fileName)
{
    MusicPlayer* player = MusicOpenStream(fileName);
    if (player == nullptr) return -1.0;
    // Reads the whole file once: the frame headers give the exact sample count.
    off_t frames = -1;
    if (mpg123_scan(player->stream) == MPG123_OK) frames = mpg123_length(player->stream);
    MusicClosePlayer(player);
    // The length is counted at the output rate, so 441000 frames are 10.0 seconds. A failed scan
    // leaves -1 here, and an error from mpg123_length is negative too.
    return frames < 0 ? -1.0 : static_cast<double>(frames) / OutputRate;
}

void MusicStop()
{
    if (CurrentMusicPlayer == nullptr) return;
    MusicClosePlayer(CurrentMusicPlayer);
    CurrentMusicPlayer = nullptr;
}

MusicPlayer* MusicOpenStream(const char* fileName)
{
    MusicPlayer* player = new (std::nothrow) MusicPlayer;
    if (player == nullptr) return nullptr;
    if (!DecoderReady() || fileName == nullptr) {
        MusicClosePlayer(player);
        return nullptr;
    }
    int error = MPG123_OK;
    player->stream = mpg123_new(nullptr, &error);
    if (player->stream == nullptr) {
        MusicClosePlayer(player);
        return nullptr;
    }
    mpg123_handle* stream = player->stream;
    ZEB_OpenFailure failure;
    // Every stream comes out at 44100 Hz, two channels (a mono stream on both),
    // resampled by the decoder when its own rate differs: the beat clock runs on
    // the output's rate.
    mpg123_param(stream, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_format_none(stream) != MPG123_OK ||
        mpg123_format(stream, OutputRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        (player->file = OpenDemoFile(fileName, &failure)) == nullptr ||
        mpg123_open_fd(stream, fileno(player->file)) != MPG123_OK) {
        MusicClosePlayer(player);
        return nullptr;
    }
    // Reads up to the first frame: a file that is not MPEG audio fails here.
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(stream, &rate, &channels, &encoding) != MPG123_OK || rate != OutputRate ||
        channels != 2 || encoding != MPG123_ENC_SIGNED_16) {
        MusicClosePlayer(player);
        return nullptr;
    }
    return player;
}

int MusicDecodeFrame(MusicPlayer* player)
{
    if (player->stream == nullptr) return 0;
    // Interleaved samples of one buffer's worth; a resampled frame may hold more or
    // fewer than 1152 samples, so the decoder's own buffering keeps the rest.
    int16_t interleaved[MusicPlayer::FrameSamples * 2];
    size_t bytes = 0;
    int result = mpg123_read(player->stream, reinterpret_cast<unsigned char*>(interleaved), sizeof interleaved,
                             &bytes);
    // The decoder can answer with a format notice and no sound; that is not the end of the stream,
    // so it is asked once more.
    if (result == MPG123_NEW_FORMAT && bytes == 0)
        result = mpg123_read(player->stream, reinterpret_cast<unsigned char*>(interleaved), sizeof interleaved,
                             &bytes);
    // A frame is two 16-bit samples, four bytes, so a full buffer of 4608 bytes gives 1152 frames,
    // just what left and right hold.
    const int samples = static_cast<int>(bytes / 4);
    // The byte count is tested before the result, so a last, partly filled buffer is still handed
    // out and the end shows on the next call.
    if (samples <= 0) return result == MPG123_OK ? 0 : -1;
    for (int i = 0; i < samples; ++i) {
        player->pcm[0][i] = interleaved[2 * i];
        player->pcm[1][i] = interleaved[2 * i + 1];
    }
    return samples;
}

std::string MusicDecodeProblem(const char* fileName, int frames)
{
    // Asked first, because a missing or unreadable file then gets its own reason instead of the
    // general one about MPEG audio.
    if (std::string unreadable = WhyNotReadable(fileName); !unreadable.empty()) return unreadable;
    MusicPlayer* player = MusicOpenStream(fileName);
    if (player == nullptr) return "not MPEG audio the decoder can open";
    // Counts buffers that hold any sound, so a short last one counts as well. Eight buffers are at
    // most 9216 samples per channel, about 0.2 seconds.
    int decoded = 0;
    while (decoded < frames && MusicDecodeFrame(player) > 0) ++decoded;
    MusicClosePlayer(player);
    if (decoded < frames)
        return "only " + std::to_string(decoded) + " of its first " + std::to_string(frames) + " frames decode";
    return "";
}

std::string MusicDecodeMono(const char* fileName, std::vector<int16_t>* mono)
{
    mono->clear();
    if (std::string unreadable = WhyNotReadable(fileName); !unreadable.empty()) return unreadable;
    MusicPlayer* player = MusicOpenStream(fileName);
    if (player == nullptr) return "not MPEG audio the decoder can open";
    constexpr size_t MaxSamples = static_cast<size_t>(MaxSoundSeconds) * SoundRate;
    int decoded;
    while ((decoded = MusicDecodeFrame(player)) > 0) {
        if (mono->size() + static_cast<size_t>(decoded) > MaxSamples) {
            MusicClosePlayer(player);
            mono->clear();
            return "it decodes to more than " + std::to_string(MaxSoundSeconds) + " seconds";
        }
        for (int i = 0; i < decoded; ++i)
            mono->push_back(static_cast<int16_t>((player->left[i] + player->right[i]) >> 1));
    }
    MusicClosePlayer(player);
    return "";
}

int MusicStartOutput(MusicPlayer* player)
{
    // Ends an output already running, so a player never has two threads pulling from its stream.
    MusicStopOutput(player);
    int error = AudioBuffersFailed;
    // The audio thread may call MusicFillBuffer from here on, so the position, the anchors and
    // seekable have to be set before.
    player->output = AudioStart(MusicFillBuffer, player, OutputRate, &error, player->seekable);
    return player->output != nullptr ? 0 : error;
}

void MusicStopOutput(MusicPlayer* player)
{
    if (player->output != nullptr) {
        // The output stops before remaining is reset below, because until then that field belongs
        // to the audio thread.
        AudioStop(player->output);
        player->output = nullptr;
    }
    player->remaining = 0;
}

void MusicClosePlayer(MusicPlayer* player)
{
    if (player == nullptr) return;
    MusicStopOutput(player);
    if (player->stream != nullptr) {
        mpg123_close(player->stream);
        mpg123_delete(player->stream);
        player->stream = nullptr;
    }
    if (player->file != nullptr) std::fclose(player->file);
    delete player;
}

// Keeps leftover samples in the player between calls. If 2048 frames are wanted and 500 remain, it
// takes those 500, then a decoded 1152, then 396 of the next 1152, and leaves 756 for the next
// fill.
int MusicFillBuffer(AudioFillRequest* request, void* userData)
{
    MusicPlayer* player = static_cast<MusicPlayer*>(userData);
    int wanted = request->framesWanted;
    int written = 0;
    int16_t* out = request->buffer;
    while (wanted > 0) {
        if (player->remaining <= 0) {
            const int decoded = MusicDecodeFrame(player);
            // End of stream and decoding error are treated alike: the frames already copied are
            // reported, and the short count tells the output.
            if (decoded <= 0) return written;
            // MusicDecodeFrame writes from the start of left and right through pcm, so both read
            // positions go back there.
            player->leftPos = player->left;
            player->rightPos = player->right;
            player->remaining = decoded;
        }
        const int take = wanted < player->remaining ? wanted : player->remaining;
        for (int i = 0; i < take; ++i) {
            *out++ = *player->leftPos++;
            *out++ = *player->rightPos++;
        }
        player->remaining -= take;
        wanted -= take;
        written += take;
    }
    return written;
}

namespace {
class Mp3 : public ZEB_Soundtrack {
    void Choose(const ZEB_SoundtrackChoice& next) override { choice = next; }
    void Start(int32_t fromTicks, bool seekable) override { MusicStart(choice, fromTicks, seekable); }
    void Stop() override { MusicStop(); }
    void Pause() override { MusicPause(); }
    void PlayFrom(int32_t ticks) override { MusicPlayFrom(ticks); }
    bool HeardTicks(int32_t* ticks) override { return MusicHeardTicks(ticks); }
    bool SoundComing() override { return MusicSoundComing(); }
    double LengthSeconds() override { return choice.mp3 ? MusicLengthSeconds(choice.fileName.c_str()) : -1.0; }
    // As the audio thread would decode its first frames.
    std::string WhyNotPlayable() override
    {
        return choice.mp3 ? MusicDecodeProblem(choice.fileName.c_str(), 8) : std::string();
    }

    std::string MonoSamples(const ZEB_SoundtrackChoice& of,
                            std::shared_ptr<const std::vector<int16_t>>* samples) override
    {
        if (!of.mp3) return "the demo has no soundtrack";
        // The file as it is now: a soundtrack changed on disk decodes anew.
        struct stat status = {};
        const bool known = stat(of.fileName.c_str(), &status) == 0;
        {
            std::lock_guard<std::mutex> hold(decodedLock);
            if (known && of.fileName == decodedName && status.st_size == decodedSize &&
                status.st_mtim.tv_sec == decodedTime.tv_sec && status.st_mtim.tv_nsec == decodedTime.tv_nsec) {
                *samples = decoded;
                return "";
            }
        }
        // Decoded without the lock, so that a thread asking meanwhile (or a
        // child forked meanwhile) does not wait for it.
        auto mono = std::make_shared<std::vector<int16_t>>();
        if (std::string why = MusicDecodeMono(of.fileName.c_str(), mono.get()); !why.empty())
            return of.fileName + ": " + why;
        std::lock_guard<std::mutex> hold(decodedLock);
        decoded = std::move(mono);
        decodedName = of.fileName;
        decodedSize = status.st_size;
        decodedTime = status.st_mtim;
        *samples = decoded;
        return "";
    }

    ZEB_SoundtrackChoice choice;
    std::mutex decodedLock; // the last sound decoded, for any thread
    std::shared_ptr<const std::vector<int16_t>> decoded;
    std::string decodedName;
    off_t decodedSize = -1;
    timespec decodedTime = {};
};
} // namespace

ZEB_Soundtrack* Mp3Soundtrack()
{
    // Never destroyed: the programs' exit handlers delete the engine, which stops
    // the soundtrack, after static objects made later than their registration are gone.
    static Mp3* const soundtrack = new Mp3;
    return soundtrack;
}

ZEB_Soundtrack* Mp3CheckingSoundtrack()
{
    static Mp3* const soundtrack = new Mp3;
    return soundtrack;
}
