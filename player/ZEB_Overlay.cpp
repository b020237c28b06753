// The author mode's overlay.
#include "player/ZEB_Overlay.h"

#include "engine/ZEB_DemoEngine.h"
#include "base/ZEB_LineProfile.h"
#include "surface/ZEB_SmallFont.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

// Drawn as a single row by DrawOverlayLastLine and not wrapped as the error text is, so a longer
// text runs past the right edge of a narrow picture.
const char* const OverlayKeyHelp = "F1 all keys  P pause  <- -> 1 s  T timeline  K keys  Tab overlay  Esc Esc quit";
const char* const OverlayQuitHelp = "Escape again to quit (any other key goes on)";

// DrawKeyCard starts its second column at the first row whose keys are exactly "K", so the order
// matters: rows put before that one land in the left column. Keys longer than 10 characters or
// descriptions longer than 23 outgrow the widths set there.
const ZEB_KeyCardRow OverlayKeyCard[] = {
    {"P", "pause, play"},
    {"<- ->", "1 s back, on"},
    {"PgUp PgDn", "pattern before, after"},
    {"Home", "the start"},
    {"Up Dn", "a row, while paused"},
    {"I O", "loop in, out here"},
    {"L", "loop on, off"},
    {"T", "timeline"},
    {"click drag", "seek, scrub"},
    {"wheel", "scroll the lanes"},
    {"Ctrl Up Dn", "scroll the lanes"},
    {"[ ]", "line before, after"},
    {"M S", "mute, solo the line"},
    {"F12", "save the frame"},
    {"Tab", "overlay"},
    {"F Space", "full screen, window"},
    {"F1 ?", "this card"},
    {"Esc Esc", "quit"},
    {"K", "key editor:"},
    {"<- ->", "column"},
    {"Up Dn", "row"},
    {"PgUp PgDn", "pattern"},
    {"0-9 . -", "type a value"},
    {"Backspace", "take one back"},
    {"Enter", "set it"},
    {"Delete", "remove the key"},
    {"J", "next interpolation"},
    {"Ctrl C", "copy the pattern"},
    {"Ctrl V", "paste it"},
    {"Esc", "drop the typing, close"},
};
// The header declares the array without a size, so its length can only be taken here, where the
// rows are in view.
const int OverlayKeyCardRows = static_cast<int>(std::size(OverlayKeyCard));

namespace {
// A quarter of the brightness under the text, so it reads over any picture.
void DarkenBand(uint32_t* pixels, int width, int height, int top, int textWidth)
{
    for (int y = top; y < top + OverlayRowHeight && y < height; ++y) {
        // A row may start above the picture when the picture is lower than the rows stacked in it;
        // those lines are skipped, since their index would fall before the buffer.
        if (y < 0) continue;
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        // The text starts 2 pixels in, so 4 more than its width leaves a margin of 2 on both
        // sides. The mask drops the bits that the shift pushes from one colour into the next:
        // 0x80FF40 becomes 0x203FD0, then 0x203F10, each colour a quarter of what it was.
        for (int x = 0; x < textWidth + 4 && x < width; ++x) row[x] = row[x] >> 2 & 0x3F3F3F;
    }
}

// One text row at row index top (pixels), as written: names are case-sensitive.
void DrawRow(uint32_t* pixels, int width, int height, int top, const std::string& text, uint32_t ink)
{
    const int textWidth = static_cast<int>(text.size()) * SmallAdvance;
    DarkenBand(pixels, width, height, top, textWidth);
    DrawSmallText(pixels, width, height, 2, top + 1, text.c_str(), ink);
}

// The bottom limit of the overlay's rows.
int BottomOf(int height, const ZEB_OverlayState& state)
{
    // A limit of 0, or one at or beyond the picture's height, counts as none, so the rows then
    // stand on the picture's own bottom.
    return state.bottom > 0 && state.bottom < height ? state.bottom : height;
}

// The card in two columns of rows over the middle of the picture, below the
// overlay's first row; the second column starts at the key editor's keys.
void DrawKeyCard(uint32_t* pixels, int width, int height, int bottom)
{
    constexpr int KeysCharacters = 11, DoesCharacters = 23;
    constexpr int ColumnWidth = (KeysCharacters + DoesCharacters) * SmallAdvance;
    int split = 0;
    while (split < OverlayKeyCardRows && std::string(OverlayKeyCard[split].keys) != "K") ++split;
    // The longer column sets the card's height: with 18 rows before "K" and 12 from it on, 18.
    const int rows = std::max(split, OverlayKeyCardRows - split);
    // Three spare characters: one left of the first column, one between the columns and one at the
    // right edge.
    const int cardWidth = 2 * ColumnWidth + 3 * SmallAdvance;
    const int left = std::max((width - cardWidth) / 2, 0);
    // Just below the first row when the card fits above bottom, otherwise moved up, but not past
    // the picture's top. With 18 rows the card is 171 pixels high: a bottom of 247 gives 11, a
    // bottom of 150 gives 0.
    const int top = std::max(std::min(OverlayRowHeight + 2, bottom - (rows + 1) * OverlayRowHeight), 0);
    for (int y = top; y < top + (rows + 1) * OverlayRowHeight && y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int x = left; x < left + cardWidth && x < width; ++x) row[x] = row[x] >> 2 & 0x3F3F3F;
    }
    for (int i = 0; i < OverlayKeyCardRows; ++i) {
        const int column = i < split ? 0 : 1;
        const int x = left + SmallAdvance + column * (ColumnWidth + SmallAdvance);
        // The extra row in the card's height is split into half a row above the text and half
        // below. Subtracting split starts the second column at the top again.
        const int y = top + OverlayRowHeight / 2 + (i - column * split) * OverlayRowHeight;
        DrawSmallText(pixels, width, height, x, y, OverlayKeyCard[i].keys, OverlayKeyInk);
        DrawSmallText(pixels, width, height, x + KeysCharacters * SmallAdvance, y, OverlayKeyCard[i].does, OverlayInk);
    }
}

} // namespace

// Columns must be at least 1, as with 0 a long line would never get shorter. Empty lines give no
// row.
std::vector<std::string> WrapOverlayText(const std::string& text, size_t columns)
{
    std::vector<std::string> rows;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t piece = start;
        while (end - piece > columns) {
            // The search includes the position just after a full row, so a word that ends exactly
            // at the edge stays whole: "abc def gh" at 7 columns gives "abc def" and "gh".
            size_t cut = text.rfind(' ', piece + columns);
            // A space at or before the start of the piece would give an empty row or go backwards,
            // so the word is cut at the full width instead.
            if (cut == std::string::npos || cut <= piece) cut = piece + columns;
            rows.push_back(text.substr(piece, cut - piece));
            piece = cut;
            while (piece < end && text[piece] == ' ') ++piece;
        }
        if (piece < end) rows.push_back(text.substr(piece, end - piece));
        start = end + 1;
    }
    return rows;
}

int CostliestLines(const ZEB_LineProfile& profile, const ZEB_DemoEngine& engine, ZEB_OverlayLine lines[3])
{
    const ZEB_LineCost* order[3] = {};
    int count = 0;
    for (const ZEB_LineCost& line : profile.lines) {
        if (line.totalNs <= 0) continue;
        // An insertion into a list of three: a new line enters at the end, or just past it when
        // the list is full, and moves up while it costs more than the one before. Costs 5, 9, 2, 7
        // end as 9, 7, 5; equal costs keep the profile's order.
        int at = count < 3 ? count++ : 3;
        while (at > 0 && order[at - 1]->totalNs < line.totalNs) {
            if (at < 3) order[at] = order[at - 1];
            --at;
        }
        if (at < 3) order[at] = &line;
    }
    // The sum is over all the lines, not just the three chosen, so the shares shown need not add
    // up to 100%.
    int64_t wholeNs = 0;
    for (const ZEB_LineCost& line : profile.lines) wholeNs += line.totalNs > 0 ? line.totalNs : 0;
    for (int i = 0; i < count; ++i) {
        lines[i].share = wholeNs > 0 ? static_cast<double>(order[i]->totalNs) / static_cast<double>(wholeNs) : 0.0;
        lines[i].scriptLine = order[i]->scriptLine;
        lines[i].box = order[i]->box >= 0 && order[i]->box < engine.BoxCount() ? engine.BoxName(order[i]->box) : "?";
        // The mean over the frames in which the line drew (its box's gates open):
        // an effect seen for a moment costs what it costs while seen.
        if (order[i]->drawnFrames > 0)
            lines[i].ms = order[i]->DrawnMeanMs();
        else
            lines[i].ms = profile.frames > 0
                              ? static_cast<double>(order[i]->totalNs) * 1e-6 / static_cast<double>(profile.frames)
                              : 0.0;
    }
    return count;
}

int OverlayScale(int targetWidth, int targetHeight)
{
    const int across = targetWidth / OverlayBaseWidth;
    const int down = targetHeight / OverlayBaseHeight;
    // The smaller factor wins so that both sides fit: 1920 x 1080 gives 3 across and 4 down, so 3.
    // A target below the base size still gets 1.
    return std::max(1, std::min(across, down));
}

std::string OverlayTime(int32_t ticks)
{
    // A tick is two hundredths of a second: 3725 ticks are 7450 hundredths, shown as 01:14.50. The
    // wider type keeps the doubling from overflowing, and negative ticks show as zero.
    const long long hundredths = static_cast<long long>(ticks < 0 ? 0 : ticks) * 2;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

void DrawOverlay(uint32_t* pixels, int width, int height, const ZEB_OverlayState& state)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s  P%02d:%02d  %.0f fps  %.1f ms%s", OverlayTime(state.ticks).c_str(),
                  state.pattern, state.row, state.framesPerSecond, state.frameMs,
                  state.ended    ? "  end of the demo"
                  : state.paused ? "  paused"
                                 : "");
    std::string first = text;
    // One end of the loop is enough to show it; the end not yet set appears as "--".
    if (state.loopIn >= 0 || state.loopOut >= 0) {
        first += state.looping ? "  loop " : "  loop off ";
        first += state.loopIn >= 0 ? OverlayTime(state.loopIn) : "--";
        first += "-";
        first += state.loopOut >= 0 ? OverlayTime(state.loopOut) : "--";
    }
    int top = 0;
    DrawRow(pixels, width, height, top, first, OverlayInk);
    for (int i = 0; i < state.costliestCount && i < 3; ++i) {
        top += OverlayRowHeight;
        const ZEB_OverlayLine& line = state.costliest[i];
        std::snprintf(text, sizeof text, "line %d  %.40s  %.2f ms  %.0f%%", line.scriptLine, line.box.c_str(), line.ms,
                      line.share * 100.0);
        DrawRow(pixels, width, height, top, text, OverlayInk);
    }
    if (!state.note.empty()) {
        top += OverlayRowHeight;
        DrawRow(pixels, width, height, top, state.note, OverlayInk);
    }
    // The error's lines, wrapped to the width, stand above the help line, as many
    // as fit below the rows above; all of it above the timeline when it is up.
    const int helpTop = BottomOf(height, state) - OverlayRowHeight;
    const size_t columns = static_cast<size_t>(width > 4 + SmallAdvance ? (width - 4) / SmallAdvance : 1);
    const std::vector<std::string> rows = WrapOverlayText(state.error, columns);
    // Whole rows left between the last row drawn above and the help line: with a help line at 247
    // and top at 27, (247 - 36) / 9 = 23. It can be negative in a low picture, and then no error
    // row is drawn.
    const int room = (helpTop - (top + OverlayRowHeight)) / OverlayRowHeight;
    // When the report is too long its first rows are kept and the rest dropped.
    const int shown = static_cast<int>(rows.size()) < room ? static_cast<int>(rows.size()) : room;
    for (int i = 0; i < shown; ++i)
        DrawRow(pixels, width, height, helpTop - (shown - i) * OverlayRowHeight, rows[i], OverlayErrorInk);
    // Drawn after the rows and the error, so the card darkens whatever of them it covers; the last
    // line comes later still and stays readable over it.
    if (state.keyCard) DrawKeyCard(pixels, width, height, helpTop);
    DrawOverlayLastLine(pixels, width, height, state);
}

void DrawOverlayLastLine(uint32_t* pixels, int width, int height, const ZEB_OverlayState& state)
{
    DrawRow(pixels, width, height, BottomOf(height, state) - OverlayRowHeight,
            state.quitArmed ? OverlayQuitHelp : OverlayKeyHelp, state.quitArmed ? OverlayErrorInk : OverlayInk);
}
