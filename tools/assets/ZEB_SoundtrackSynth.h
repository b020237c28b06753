// The example demo's soundtrack: synthesized at the demo's tempo (a kick on every
// beat, a hi-hat on every other row, a bass line and a pad that change with the
// patterns and start their progression again with each scene, a snare fill into
// every scene cut and a crash on it, calm scenes without kick and bass), written as
// 16-bit stereo 44100 Hz WAV and encoded to MP3 by lame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Interleaved left/right 16-bit samples at 44100 Hz, seconds long. sceneStarts: the
// first pattern of each scene, rising (pattern 0 need not be listed); sceneCalm: for
// the scenes at the same places, true where the scene has no kick and no bass (may
// be shorter than sceneStarts: the others play in full).
std::vector<int16_t> SynthesizeSoundtrack(int bpm, double seconds, const std::vector<int>& sceneStarts,
                                          const std::vector<bool>& sceneCalm = {});

// A canonical 44-byte-header PCM WAV file of the samples. Returns 0 on success.
int WriteWav(const std::string& fileName, const std::vector<int16_t>& stereoSamples);

// Synthesizes the soundtrack and writes mp3Name through lame (run without a shell).
// The encoded file is reused when the samples have not changed since the last
// run: keyName holds a hash of them. Returns 0 on success.
int WriteSoundtrack(const std::string& mp3Name, const std::string& keyName, int bpm, double seconds,
                    const std::vector<int>& sceneStarts, const std::vector<bool>& sceneCalm);

// Runs a program (found on PATH) with the argument list, no shell; returns its exit
// status, or -1 when it could not be started.
int RunToolProgram(const std::vector<std::string>& argv);
