// The soundtrack: the MP3 file a demo's settings choose, decoded by libmpg123 to
// 44100 Hz 16-bit stereo whatever its own rate and channel count, and played by the
// audio output's thread. Started by the script engine's Start (as Mp3Soundtrack,
// once installed), stopped by its destructor. Its start is the zero of the beat
// clock.
//
// Sound goes through the audio backend of the services (ZEB_Services::audio,
// music/ZEB_AudioOutput.h); the player installs SDL's. With no backend installed
// (the tests, the offline renderer) MusicStart still sets MusicTempo and, for an
// MP3 soundtrack, checks that the file opens, plays nothing and sets
// MusicStartTick to the current TickCount().
#pragma once

#include "base/ZEB_Soundtrack.h"
#include "music/ZEB_AudioOutput.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct mpg123_handle_struct;

// The decoder state. Its decoding fields belong to the audio thread between the
// output's start and stop, to the main thread otherwise.
struct MusicPlayer {
    static constexpr int FrameSamples = 1152;

    MusicPlayer() = default;
    MusicPlayer(const MusicPlayer&) = delete; // pcm and the positions point into the record
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    AudioOutput* output = nullptr;          // the running output, or null
    mpg123_handle_struct* stream = nullptr; // the open MPEG stream
    std::FILE* file = nullptr;              // the file it decodes, opened through the file door
    int16_t* pcm[2] = {left, right};        // the decoder's channel buffers
    int16_t left[FrameSamples] = {};        // the last decoded frame
    int16_t right[FrameSamples] = {};
    int16_t* leftPos = left;                // next sample to hand out
    int16_t* rightPos = right;
    int remaining = 0;                      // samples per channel not yet handed out
    bool seekable = false;                  // started for MusicPause and MusicPlayFrom
    // The stream frame the output's written frame anchorWritten came from: set at
    // the start and at each MusicPlayFrom, by the main thread while the output holds.
    uint64_t anchorFrame = 0;
    uint64_t anchorWritten = 0;
};

// The player while music plays, null otherwise.
extern MusicPlayer* CurrentMusicPlayer;

// Stores the choice's tempo in MusicTempo and, for an MP3 choice, plays its file
// from fromTicks (1/50 s) on; seekable as for MusicPlayMp3. A file that does not
// open ends the program, its reason named at choice.place.
void MusicStart(const ZEB_SoundtrackChoice& choice, int32_t fromTicks = 0, bool seekable = false);
// Opens and starts an MP3 stream from fromTicks on; ends the program when the file
// does not open or the audio output does not start. MusicStartTick is taken once
// the output runs, fromTicks before it. seekable: MusicPause and MusicPlayFrom work
// on it, and at the end of the stream the audio thread holds instead of ending.
void MusicPlayMp3(const char* fileName, double bpm, int32_t fromTicks = 0, bool seekable = false);
// The author mode's two verbs on a seekable CurrentMusicPlayer (nothing otherwise):
// silence from now on; and the stream heard from ticks (882 frames each) on, at
// once, what was queued before dropped. The beat clock is the caller's.
void MusicPause();
void MusicPlayFrom(int32_t ticks);
// The tick (1/50 s) of the stream heard now on CurrentMusicPlayer; false while
// nothing plays (paused, the stream over, no output) or the device cannot tell.
bool MusicHeardTicks(int32_t* ticks);
// True while CurrentMusicPlayer plays and not a whole tick of what it was given
// since its start or last PlayFrom has been heard yet.
bool MusicSoundComing();
// Stops and releases CurrentMusicPlayer, if any.
void MusicStop();

// MusicStart (of the last choice) and MusicStop as the soundtrack the engines start
// and stop; the programs install it as their ZEB_Services::soundtrack.
ZEB_Soundtrack* Mp3Soundtrack();
// Another MP3 soundtrack with a choice of its own, to measure and try a demo's
// soundtrack on a thread beside the one playing (the author mode's check): for
// Choose, LengthSeconds and WhyNotPlayable only.
ZEB_Soundtrack* Mp3CheckingSoundtrack();

// A player with its stream open, or null (the file is missing or not MPEG audio).
MusicPlayer* MusicOpenStream(const char* fileName);
// Why the first frames of an MP3 file do not decode: empty when frames buffers of
// sound come out of it, else the reason ("cannot be read: no such file", "not MPEG
// audio the decoder can open", "only 0 of its first 8 frames decode").
std::string MusicDecodeProblem(const char* fileName, int frames);
// Decodes the next frame's samples (at most FrameSamples per channel) into pcm;
// returns how many per channel, 0 or less at the end of the stream or on an error.
int MusicDecodeFrame(MusicPlayer* player);
// Moves the stream to ticks x 882 frames (0 for a negative tick); false when the
// decoder cannot seek there. The next decode starts there.
bool MusicSeekStream(MusicPlayer* player, int32_t ticks);
// The stream's length in seconds at 44100 Hz, or negative when it does not open.
double MusicLengthSeconds(const char* fileName);
// The whole stream of fileName decoded into mono, one (left + right) / 2 (rounded
// down) a frame: "" when done, else why not (the file's reason, "it decodes to more
// than MaxSoundSeconds").
std::string MusicDecodeMono(const char* fileName, std::vector<int16_t>* mono);
// 0 on success, else the audio status code.
int MusicStartOutput(MusicPlayer* player);
void MusicStopOutput(MusicPlayer* player);
void MusicClosePlayer(MusicPlayer* player);
// The fill operation: request->framesWanted frames of left, right samples, frames
// of the stream spread over consecutive fills. Returns the frames written, short
// when the stream ends or a frame fails to decode. userData is the MusicPlayer.
int MusicFillBuffer(AudioFillRequest* request, void* userData);
