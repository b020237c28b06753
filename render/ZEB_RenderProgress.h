// The progress line of a long run: frames, rate and time left, rewritten in place
// on standard error at most four times a second.
#pragma once

#include <chrono>
#include <cstdint>

class ZEB_RenderProgress {
public:
    // shown false: Update prints nothing (--quiet, or standard error is no terminal).
    ZEB_RenderProgress(bool shown, int64_t total);
    // done of total frames written; last ends the line.
    void Update(int64_t done, bool last);

private:
    bool shown;
    int64_t total;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown{};
};
