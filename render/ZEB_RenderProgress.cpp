// The progress line on standard error.
#include "render/ZEB_RenderProgress.h"

#include <cstdio>

ZEB_RenderProgress::ZEB_RenderProgress(bool shown, int64_t total)
    : shown(shown), total(total), start(std::chrono::steady_clock::now())
{
}

void ZEB_RenderProgress::Update(int64_t done, bool last)
{
    if (!shown) return;
    const auto now = std::chrono::steady_clock::now();
    // The last update skips the limit, so the final count is shown and its line ended even right
    // after another update.
    if (!last && now - lastShown < std::chrono::milliseconds(250)) return;
    lastShown = now;
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    // The rate is the average since construction, so the estimate reacts slowly to a change of
    // pace: 300 of 900 frames in 10 s give 30 frames/s and 600 / 30 = 20 s left, shown as 0:20.
    const int64_t left = rate > 0.0 ? static_cast<int64_t>((total - done) / rate) : 0;
    std::fprintf(stderr, "\rzebrender: frame %lld/%lld  %.1f frames/s  %lld:%02lld left ",
                 static_cast<long long>(done), static_cast<long long>(total), rate,
                 static_cast<long long>(left / 60), static_cast<long long>(left % 60));
    lineOpen = !last;
    if (last) std::fputc('\n', stderr);
    std::fflush(stderr);
}

ZEB_RenderProgress::~ZEB_RenderProgress()
{
    if (lineOpen) std::fputc('\n', stderr);
}
