// The animation functions: parameter reading and per-frame updates.
// Each step keeps its own precision (single or double) so values match to the bit.
#include "functions/ZEB_FnctConstante.h"
#include "functions/ZEB_FnctIntervale.h"
#include "functions/ZEB_FnctSin.h"
#include "functions/ZEB_FnctSound.h"
#include "functions/ZEB_FnctStrobo.h"
#include "functions/ZEB_FnctTime.h"
#include "functions/ZEB_FnctTime2.h"
#include "functions/ZEB_FnctTracker.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_FatalError.h"
#include "base/ZEB_Math.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

int ZEB_FnctConstante::ReadParameters(const char* text)
{
    (void)text;
    return 0;
}

int ZEB_FnctIntervale::ReadParameters(const char* text)
{
    std::sscanf(text, "%d %d", &first, &last);
    return 0;
}

void ZEB_FnctIntervale::Update(float time)
{
    (void)time;
    value = (first <= BeatPattern && BeatPattern <= last) ? 1.0f : 0.0f;
}

int ZEB_FnctSin::ReadParameters(const char* text)
{
    std::sscanf(text, "%f %f %f %f", &frequency, &phase, &amplitude, &offset);
    return 0;
}

void ZEB_FnctSin::Update(float time)
{
    const float angle = frequency * time + phase;
    value = static_cast<float>(ZebSin(angle) * amplitude + offset);
}

int ZEB_FnctStrobo::ReadParameters(const char* text)
{
    std::sscanf(text, "%d %d %d", &period, &onLength, &offset);
    return 0;
}

void ZEB_FnctStrobo::Update(float time)
{
    (void)time;
    if (period == 0) {
        value = 0.0f;
        return;
    }
    // The difference wraps like the 32-bit machine arithmetic; x % -1 is 0, and
    // computing it could trap for the most negative x.
    const int32_t rows = static_cast<int32_t>(static_cast<uint32_t>(BeatRow) - static_cast<uint32_t>(offset));
    const int remainder = period == -1 ? 0 : rows % period;
    value = remainder < onLength ? 1.0f : 0.0f;
}

int ZEB_FnctTime::ReadParameters(const char* text)
{
    std::sscanf(text, "%f %f %f", &speed, &start, &base);
    value = 0.0f;
    return 0;
}

void ZEB_FnctTime::Update(float time)
{
    value = (time - start) * speed + base;
}

int ZEB_FnctTime2::ReadParameters(const char* text)
{
    std::sscanf(text, "%f %f %f", &speed, &start, &base);
    value = 0.0f;
    return 0;
}

void ZEB_FnctTime2::Update(float time)
{
    (void)time;
    const float position = static_cast<float>(
        (static_cast<double>(BeatRow) + static_cast<double>(BeatFraction) * 0.00390625) * (1.0 / RowsPerPattern));
    value = (position - start) * speed + base;
}

namespace {

// 0 to 15 for a hexadecimal digit, -1 for anything else.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// scale x step / 15 in double precision (1/15 as the double 0.06666666666666667).
double TrackerStep(float scale, uint8_t step)
{
    return static_cast<double>(scale) * step * (1.0 / 15.0);
}

} // namespace

int ZEB_FnctTracker::ReadParameters(const char* text)
{
    char word[256] = "";
    // The word is cut at 255 characters; only its first 64 are read.
    std::sscanf(text, "%d %f %f %255s", &mode, &scale, &base, word);
    for (int row = 0; row < RowsPerPattern; ++row) {
        const int digit = HexDigit(word[row]);
        if (digit < 0) {
            SayOnStandardOutput("ZEB_FnctTracker not valid, error \n!!");
            return 1;
        }
        steps[row] = static_cast<uint8_t>(digit);
    }
    return 0;
}

void ZEB_FnctTracker::Update(float time)
{
    (void)time;
    // The beat clock keeps both in range; the masks keep the step index inside the table.
    const int row = BeatRow & LastRowOfPattern;
    const int fraction = BeatFraction & 255;
    if (mode == 0) {
        value = static_cast<float>(TrackerStep(scale, steps[row]));
    } else if (mode == 1) {
        if (row == LastRowOfPattern) {
            // No glide into the next pattern.
            value = static_cast<float>(TrackerStep(scale, steps[LastRowOfPattern]) + base);
        } else {
            const float here = static_cast<float>(TrackerStep(scale, steps[row]));
            const float next = static_cast<float>(TrackerStep(scale, steps[row + 1]));
            // 0.003921568859368563 is 1/255 in single precision, a little above
            // it: whole steps come out one unit in the last place high.
            value = (here * static_cast<float>(255 - fraction) + next * static_cast<float>(fraction))
                        * 0.003921568859368563f
                    + base;
        }
    }
}

std::string ZEB_FnctSound::ReadBand(const char* text, ZEB_SoundBand* read)
{
    ZEB_SoundBand given;
    char rest = '\0';
    const int count = std::sscanf(text, "%f %f %f %c", &given.low, &given.high, &given.smooth, &rest);
    if (count < 2) return "the band must be given as LOW HIGH [SMOOTH], in Hz and seconds";
    if (count > 3 && rest != ';') return "nothing but a remark (after ;) may follow LOW HIGH [SMOOTH]";
    if (std::string why = WhyBadBand(given); !why.empty()) return why;
    *read = given;
    return "";
}

int ZEB_FnctSound::ReadParameters(const char* text)
{
    if (const std::string why = ReadBand(text, &band); !why.empty()) {
        ReportReason("%s", why.c_str());
        LoadError("[ZEB_Fonction] : sound band not valid");
        return 0;
    }
    whyNoSound = LoadingSoundLevels(band, &levels);
    value = 0.0f;
    return 0;
}

void ZEB_FnctSound::Update(float time)
{
    // Frames fall on ticks: the nearest grid step is the frame's own.
    const double step = std::nearbyint(static_cast<double>(time) * 50.0);
    value = step >= 0.0 && step < static_cast<double>(levels.size()) ? levels[static_cast<size_t>(step)] : 0.0f;
}
