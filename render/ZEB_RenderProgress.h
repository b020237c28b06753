// The progress line of a long run: frames, rate and time left, rewritten in place
// on standard error at most four times a second.
#pragma once

#include <chrono>
#include <cstdint>

class ZEB_RenderProgress {
public:
    // shown false: Update prints nothing (--quiet, or standard error is no terminal).
    ZEB_RenderProgress(bool shown, int64_t total);
    // Ends a line left open, so that the next message starts on a line of its own.
    ~ZEB_RenderProgress();
    ZEB_RenderProgress(const ZEB_RenderProgress&) = delete;
    ZEB_RenderProgress& operator=(const ZEB_RenderProgress&) = delete;
    // done of total frames written; last ends the line.
    void Update(int64_t done, bool last);

private:
    bool shown;
    bool lineOpen = false;
    int64_t total;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown{};
};
