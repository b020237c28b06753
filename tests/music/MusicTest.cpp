// The soundtrack: opening streams, the fill's hand-out of decoded frames, every
// stream coming out at 44100 Hz stereo, the start from Engine.ini with and without
// an audio backend, and the audio thread's hand-over.
#include "music/Mp3Fixture.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "support/ExpectFatal.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Upward zero crossings of one channel (0 left, 1 right) of interleaved samples.
int RisingCrossings(const std::vector<int16_t>& samples, int channel)
{
    int count = 0;
    for (size_t i = 2 + channel; i < samples.size(); i += 2)
        if (samples[i - 2] < 0 && samples[i] >= 0) ++count;
    return count;
}

// Samples [first, first + frames) of an interleaved stream.
std::vector<int16_t> Frames(const std::vector<int16_t>& samples, size_t first, size_t frames)
{
    return std::vector<int16_t>(samples.begin() + 2 * first, samples.begin() + 2 * (first + frames));
}

int Fill(MusicPlayer* player, std::vector<int16_t>& out, int frames)
{
    std::vector<int16_t> buffer(2 * frames, 0x5555);
    AudioFillRequest request;
    request.buffer = buffer.data();
    request.framesWanted = frames;
    request.frequency = 44100;
    const int written = MusicFillBuffer(&request, player);
    out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * written);
    return written;
}

class MusicStreamTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        tone = MakeToneMp3(*folder / "tone44", 44100, 2, 1.0, 1000.0);
        reference = DecodeWhole(tone);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static ScratchFolder* folder;
    static std::string tone;
    static std::vector<int16_t> reference;
};

ScratchFolder* MusicStreamTest::folder = nullptr;
std::string MusicStreamTest::tone;
std::vector<int16_t> MusicStreamTest::reference;

TEST_F(MusicStreamTest, OpenFailsForMissingEmptyAndNonMpegFiles)
{
    std::ofstream(*folder / "empty.mp3").close();
    std::ofstream(*folder / "text.mp3") << "this is not an MPEG audio stream\n";
    for (const std::string& name : {*folder / "missing.mp3", *folder / "empty.mp3", *folder / "text.mp3",
                                    std::string()}) {
        MusicPlayer* player = MusicOpenStream(name.c_str());
        EXPECT_EQ(player, nullptr) << name;
        MusicClosePlayer(player);
    }
}

TEST_F(MusicStreamTest, TaggedStreamDecodesInFramesOfAtMost1152)
{
    MusicPlayer* player = MusicOpenStream(tone.c_str());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(MusicDecodeFrame(player), 1152);
    MusicClosePlayer(player);
    // One second, give or take the encoder's padding.
    EXPECT_NEAR(static_cast<double>(reference.size() / 2), 44100.0, 1152.0);
}

TEST_F(MusicStreamTest, FillHandsOutFramesSpreadOverFills)
{
    MusicPlayer* player = MusicOpenStream(tone.c_str());
    ASSERT_NE(player, nullptr);
    std::vector<int16_t> out;
    // Leaves 100 samples of the first frame.
    ASSERT_EQ(Fill(player, out, 1052), 1052);
    ASSERT_EQ(player->remaining, 100);
    // Those 100, a whole frame of 1152, then 796 of the next: 356 are left.
    ASSERT_EQ(Fill(player, out, 2048), 2048);
    EXPECT_EQ(player->remaining, 356);
    EXPECT_EQ(out, Frames(reference, 0, 3100));

    // To the end: the last fill is short, the one after it empty.
    int written = 0;
    while ((written = Fill(player, out, 2048)) == 2048) {
    }
    EXPECT_GT(written, 0);
    EXPECT_EQ(Fill(player, out, 2048), 0);
    EXPECT_EQ(out, reference);
    MusicClosePlayer(player);
}

TEST_F(MusicStreamTest, EveryStreamPlaysAt44100HzStereo)
{
    struct Case {
        int rate, channels;
    };
    const Case cases[] = {{48000, 2}, {48000, 1}, {44100, 1}, {32000, 2}, {22050, 1}};
    const double seconds = 2.0, frequency = 1000.0;
    for (const Case& c : cases) {
        const std::string name = "tone" + std::to_string(c.rate) + "-" + std::to_string(c.channels);
        const std::vector<int16_t> samples = DecodeWhole(MakeToneMp3(*folder / name, c.rate, c.channels, seconds,
                                                                     frequency));
        const size_t frames = samples.size() / 2;
        // Played at its own rate, a 48000 Hz stream would last 96000 frames here.
        EXPECT_NEAR(static_cast<double>(frames), seconds * 44100, 3000.0) << name;
        // The tone keeps its pitch: 1000 cycles per second of output.
        const double cycles = RisingCrossings(samples, 0) * 44100.0 / static_cast<double>(frames);
        EXPECT_NEAR(cycles, frequency, 30.0) << name;
        if (c.channels == 1) {
            bool same = true;
            for (size_t i = 0; i < frames && same; ++i) same = samples[2 * i] == samples[2 * i + 1];
            EXPECT_TRUE(same) << name << ": a mono stream plays the same on both channels";
        } else {
            const double rightCycles = RisingCrossings(samples, 1) * 44100.0 / static_cast<double>(frames);
            EXPECT_NEAR(rightCycles, frequency / 2, 30.0) << name;
        }
    }
}

// A scratch folder for the sound files, a virtual clock, and no audio backend unless
// a test installs one.
class MusicStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallServices({.clock = &clock});
        clock.Set(777);
        MusicTempo = 140.0;
        MusicStartTick = 5;
        RecordingLog = RecordingDeviceLog();
    }
    void TearDown() override
    {
        MusicStop();
        InstallServices({});
    }

    static ZEB_SoundtrackChoice Mp3(const std::string& fileName, double tempo = 140.0)
    {
        ZEB_SoundtrackChoice choice;
        choice.mp3 = true;
        choice.fileName = fileName;
        choice.tempo = tempo;
        choice.place = "Engine.ini:3: [ZEB_ZIK] FileName";
        return choice;
    }
    static ZEB_SoundtrackChoice Silence(double tempo)
    {
        ZEB_SoundtrackChoice choice;
        choice.fileName = "nothing.mp3"; // named, but not played
        choice.tempo = tempo;
        return choice;
    }

    std::string Tone()
    {
        if (tone.empty()) tone = MakeToneMp3(folder / "tone", 44100, 2, 0.5, 440.0);
        return tone;
    }

    ScratchFolder folder;
    ZEB_VirtualClock clock;
    std::string tone;
};

TEST_F(MusicStartTest, WithoutBackendSetsTheTempoAndPlaysNothing)
{
    struct Case {
        const char* name;
        ZEB_SoundtrackChoice choice;
        int startTick;
    };
    const Case cases[] = {
        {"mp3", Mp3(Tone(), 120.0), 777},
        {"silent", Silence(90.5), 5},
    };
    for (const Case& c : cases) {
        MusicTempo = 140.0;
        MusicStartTick = 5;
        MusicStart(c.choice);
        EXPECT_EQ(MusicTempo, c.choice.tempo) << c.name;
        EXPECT_EQ(MusicStartTick, c.startTick) << c.name;
        EXPECT_EQ(CurrentMusicPlayer, nullptr) << c.name;
    }
}


TEST_F(MusicStartTest, MissingMp3EndsTheProgram)
{
    const ZEB_SoundtrackChoice missing = Mp3(folder / "missing.mp3", 120.0);
    EXPECT_FATAL(MusicStart(missing), "^Error:mpega\\.library sound error or mp3 not found !\n$");
    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    EXPECT_FATAL(MusicStart(missing), "^Error:mpega\\.library sound error or mp3 not found !\n$");
    // The reason is told at the setting that names the file.
    EXPECT_FATAL_DIAGNOSED(MusicStart(Mp3("")), "Engine.ini:3: \\[ZEB_ZIK\\] FileName: .*mp3 not found");
}

TEST_F(MusicStartTest, DeviceThatDoesNotOpenEndsTheProgram)
{
    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    RecordingLog.openResult = 1;
    EXPECT_FATAL(MusicStart(Mp3(Tone())), "^Error:AHI device init failed !\n$");
}

bool WaitForThreadEnd(AudioOutput* output)
{
    for (int i = 0; i < 500 && output->thread; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !output->thread;
}

TEST_F(MusicStartTest, PlaysTheWholeStreamInOrderThenStaysSilent)
{
    const std::vector<int16_t> reference = DecodeWhole(Tone());
    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    MusicStart(Mp3(Tone(), 125.0));
    ASSERT_NE(CurrentMusicPlayer, nullptr);
    ASSERT_NE(CurrentMusicPlayer->output, nullptr);
    EXPECT_EQ(MusicTempo, 125.0);
    EXPECT_EQ(MusicStartTick, 777);
    // The stream ends the thread by itself; the player stays until MusicStop.
    ASSERT_TRUE(WaitForThreadEnd(CurrentMusicPlayer->output));
    EXPECT_EQ(RecordingLog.samples, reference);
    ASSERT_FALSE(RecordingLog.writes.empty());
    for (size_t i = 0; i + 1 < RecordingLog.writes.size(); ++i) EXPECT_EQ(RecordingLog.writes[i], 2048);
    EXPECT_EQ(RecordingLog.closed, 1);
    MusicStop();
    EXPECT_EQ(CurrentMusicPlayer, nullptr);
    EXPECT_EQ(RecordingLog.opened, 1);
    EXPECT_EQ(RecordingLog.closed, 1);
}

// A fill that hands out count frames of a counting pattern per call, following a
// script of counts; after the script, fills of 2048 forever.
struct ScriptedFill {
    std::vector<int> counts;
    size_t call = 0;
    std::vector<uint64_t> framesPlayedSeen;
    std::atomic<int> calls{0};
    int16_t next = 0;
};

int RunScriptedFill(AudioFillRequest* request, void* userData)
{
    ScriptedFill* fill = static_cast<ScriptedFill*>(userData);
    EXPECT_EQ(request->framesWanted, 2048);
    EXPECT_EQ(request->frequency, 44100);
    fill->framesPlayedSeen.push_back(request->framesPlayed);
    const int count = fill->call < fill->counts.size() ? fill->counts[fill->call] : 2048;
    ++fill->call;
    for (int i = 0; i < 2 * count; ++i) request->buffer[i] = fill->next++;
    ++fill->calls;
    return count;
}

TEST_F(MusicStartTest, AudioThreadDoubleBuffersUntilTheStreamEnds)
{
    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    ScriptedFill fill;
    fill.counts = {2048, 2048, 2048, 500, 0};
    int error = -1;
    AudioOutput* output = AudioStart(RunScriptedFill, &fill, 44100, &error);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(WaitForThreadEnd(output));
    AudioStop(output);

    const std::vector<uint64_t> played = {0, 2048, 4096, 6144, 6644};
    EXPECT_EQ(fill.framesPlayedSeen, played);
    const std::vector<int> writes = {2048, 2048, 2048, 500};
    EXPECT_EQ(RecordingLog.writes, writes);
    // Each buffer is queued behind the one in flight, and waited for once the next
    // is queued; the last one plays out before the device closes.
    const std::vector<std::string> calls = {"Open",  "Write", "Write", "Wait", "Write", "Wait",
                                            "Write", "Wait",  "Wait",  "Close"};
    EXPECT_EQ(RecordingLog.calls, calls);
    const std::vector<int> waits = {2048, 2048, 500, 0};
    EXPECT_EQ(RecordingLog.waits, waits);
    ASSERT_EQ(RecordingLog.samples.size(), 2u * 6644);
    for (size_t i = 0; i < RecordingLog.samples.size(); ++i)
        ASSERT_EQ(RecordingLog.samples[i], static_cast<int16_t>(i)) << "sample " << i;
}

TEST_F(MusicStartTest, StopWhilePlayingLetsTheLastBufferPlayOut)
{
    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    ScriptedFill fill; // endless
    int error = -1;
    AudioOutput* output = AudioStart(RunScriptedFill, &fill, 44100, &error);
    ASSERT_NE(output, nullptr);
    // The recording device plays instantly, so the thread runs flat out; stop it
    // once it has made some fills.
    while (fill.calls < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    AudioStop(output);
    ASSERT_GE(RecordingLog.calls.size(), 3u);
    const size_t n = RecordingLog.calls.size();
    EXPECT_EQ(RecordingLog.calls[n - 2], "Wait");
    EXPECT_EQ(RecordingLog.waits.back(), 0);
    EXPECT_EQ(RecordingLog.calls[n - 1], "Close");
    EXPECT_EQ(RecordingLog.closed, 1);
}

// Samples recorded after the last drop, as interleaved pairs.
std::vector<int16_t> HeardSinceLastDrop()
{
    std::lock_guard<std::mutex> lock(RecordingMutex);
    const size_t from = RecordingLog.drops.empty() ? 0 : RecordingLog.drops.back();
    return std::vector<int16_t>(RecordingLog.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                RecordingLog.samples.end());
}

// Waits until the held thread has handed out the stream to its end.
bool WaitForHold(AudioOutput* output)
{
    for (int i = 0; i < 500 && !output->held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return output->held;
}

TEST_F(MusicStartTest, SeekableSoundtrackStartsAndPlaysFromAnyTickAndHoldsAtTheEnd)
{
    const std::vector<int16_t> reference = DecodeWhole(Tone());
    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    MusicStart(Mp3(Tone(), 125.0), 5, true);
    ASSERT_NE(CurrentMusicPlayer, nullptr);
    AudioOutput* output = CurrentMusicPlayer->output;
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(MusicStartTick, 777 - 5) << "the beat clock's zero is 5 ticks back";
    // The recording device plays at once: the thread reaches the end and holds
    // there instead of ending, so that the stream can be played again.
    ASSERT_TRUE(WaitForHold(output));
    EXPECT_TRUE(output->thread);
    EXPECT_EQ(RecordingLog.closed, 0);
    const std::vector<int16_t> fromFive(reference.begin() + 2 * 5 * 882, reference.end());
    EXPECT_EQ(HeardSinceLastDrop(), fromFive) << "started at tick 5: frame 4410 first";

    for (const int32_t tick : {12, 0, 20}) {
        MusicPlayFrom(tick);
        const std::vector<int16_t> expected(reference.begin() + 2 * tick * 882, reference.end());
        for (int i = 0; i < 500 && HeardSinceLastDrop().size() < expected.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(HeardSinceLastDrop(), expected) << "played from tick " << tick;
    }
    // Paused: dropped and held, nothing more is written.
    MusicPause();
    EXPECT_TRUE(output->held);
    const size_t dropped = RecordingLog.drops.size();
    EXPECT_TRUE(HeardSinceLastDrop().empty());
    MusicStop();
    EXPECT_EQ(RecordingLog.closed, 1);
    EXPECT_EQ(RecordingLog.drops.size(), dropped);
}

TEST_F(MusicStartTest, SoundtrackLengthComesFromTheWholeStream)
{
    const std::vector<int16_t> reference = DecodeWhole(Tone());
    EXPECT_DOUBLE_EQ(MusicLengthSeconds(Tone().c_str()), static_cast<double>(reference.size() / 2) / 44100.0);
    EXPECT_LT(MusicLengthSeconds((folder / "missing.mp3").c_str()), 0.0);
    Mp3Soundtrack()->Choose(Mp3(Tone()));
    EXPECT_DOUBLE_EQ(Mp3Soundtrack()->LengthSeconds(), static_cast<double>(reference.size() / 2) / 44100.0);
    ZEB_SoundtrackChoice silent = Mp3(Tone());
    silent.mp3 = false;
    Mp3Soundtrack()->Choose(silent);
    EXPECT_LT(Mp3Soundtrack()->LengthSeconds(), 0.0) << "no soundtrack plays";
}

TEST_F(MusicStartTest, OutputThatCannotStartReportsItsStatus)
{
    ScriptedFill fill;
    int error = -1;
    EXPECT_EQ(AudioStart(RunScriptedFill, &fill, 44100, &error), nullptr); // no backend
    EXPECT_EQ(error, AudioDeviceFailed);

    InstallServices({.clock = &clock, .audio = MakeRecordingDevice});
    RecordingLog.openResult = 1;
    error = -1;
    EXPECT_EQ(AudioStart(RunScriptedFill, &fill, 44100, &error), nullptr);
    EXPECT_EQ(error, AudioDeviceFailed);
    EXPECT_EQ(fill.calls, 0);
    EXPECT_EQ(RecordingLog.closed, 1);
}

} // namespace
