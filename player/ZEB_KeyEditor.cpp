// The key editor: its keys, the changes it writes, and its tracker view.
#include "player/ZEB_KeyEditor.h"

#include "base/ZEB_BeatClock.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_Transport.h"
#include "surface/ZEB_SmallFont.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int64_t LastRow = PatternStartRow(ZEB_KeyTrack::MaxPattern) + LastRowOfPattern;
// Characters a column gives a key: the value, a space, the interpolation (six
// letters at most), a space before the next column.
constexpr int ValueCharacters = 8;
constexpr int ColumnCharacters = ValueCharacters + 8;
// "PPPPP:RR " before the columns.
constexpr int RowLabelCharacters = 9;
// Of the picture's width, the most the view covers.
constexpr int MostColumnsWidthPercent = 70;

// The character a key types into a number, or 0.
char TypedCharacter(DisplayKey key)
{
    if (key >= DisplayKey::Digit0 && key <= DisplayKey::Digit9)
        return static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(DisplayKey::Digit0)));
    if (key == DisplayKey::Period) return '.';
    if (key == DisplayKey::Minus) return '-';
    return 0;
}

// What the stderr line and the status say of a key that is set.
std::string SetReport(const ZEB_Key& key)
{
    return KeyPosition(key.row) + " " + FormatKeyValue(key.value) + " " + InterpolationName(key.interpolation);
}

std::string RemovedReport(int row)
{
    return KeyPosition(row) + " removed";
}

// A quarter of the brightness under a text row.
void DarkenRow(uint32_t* pixels, int width, int height, int left, int top, int columns)
{
    for (int y = std::max(top, 0); y < top + OverlayRowHeight && y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int x = std::max(left, 0); x < left + columns * SmallAdvance + 2 && x < width; ++x)
            row[x] = row[x] >> 2 & 0x3F3F3F;
    }
}
} // namespace

int64_t ZEB_KeyEditor::CursorRowAt(int32_t ticks)
{
    return std::clamp<int64_t>(RowIndexAt(static_cast<uint32_t>(ticks), MusicTempo), 0, LastRow);
}

void ZEB_KeyEditor::SetEngine(ZEB_DemoEngine* newEngine)
{
    const std::string chosen = column < Columns() ? columns[column].name : "";
    engine = newEngine;
    columns.clear();
    column = 0;
    if (engine == nullptr) return;
    for (int i = 0; i < engine->FunctionCount(); ++i)
        if (ZEB_FnctKeys* keys = dynamic_cast<ZEB_FnctKeys*>(engine->Function(i)))
            columns.push_back({engine->FunctionName(i), keys});
    // The first of the name, as the wiring finds it.
    for (int i = 0; i < Columns(); ++i) {
        if (columns[i].name != chosen) continue;
        column = i;
        break;
    }
}

std::vector<std::string> ZEB_KeyEditor::TakeWritten()
{
    std::vector<std::string> files;
    files.swap(written);
    return files;
}

void ZEB_KeyEditor::Commit(const ZEB_KeyTrack& edited, const std::vector<std::string>& reports,
                           ZEB_Transport& transport)
{
    const std::string& file = columns[column].function->fileName;
    const std::string why = edited.Save(file);
    if (!why.empty()) {
        status = file + " is not saved: " + why;
        std::fprintf(stderr, "zebplayer: %s: not saved, the keys stay as they were: %s\n", file.c_str(), why.c_str());
        return;
    }
    // Every function reading the file reads the new keys from the next frame on.
    for (KeysColumn& other : columns)
        if (other.function->fileName == file) other.function->track = edited;
    if (std::find(written.begin(), written.end(), file) == written.end()) written.push_back(file);
    for (const std::string& report : reports) std::fprintf(stderr, "zebplayer: %s: %s\n", file.c_str(), report.c_str());
    status = reports.size() == 1 ? reports[0] : std::to_string(reports.size()) + " keys changed";
    // A paused transport shows the change at once.
    transport.Redraw();
}

void ZEB_KeyEditor::Enter(int row, ZEB_Transport& transport)
{
    if (typed.empty()) {
        status = "type a number, then Enter";
        return;
    }
    double value = 0.0;
    const std::string why = ReadKeyValue(typed, &value);
    if (!why.empty()) {
        status = why;
        return;
    }
    typed.clear();
    ZEB_KeyTrack edited = columns[column].function->track;
    edited.Set(row, value);
    Commit(edited, {SetReport(edited.Keys()[edited.Find(row)])}, transport);
}

void ZEB_KeyEditor::Paste(int row, ZEB_Transport& transport)
{
    if (!copied) {
        status = "nothing copied yet: Control C copies a pattern";
        return;
    }
    const int first = row - RowInPattern(row);
    ZEB_KeyTrack edited = columns[column].function->track;
    std::vector<std::string> reports;
    for (const ZEB_Key& key : columns[column].function->track.Keys()) {
        if (key.row < first || key.row >= first + RowsPerPattern) continue;
        const bool replaced = std::any_of(clipboard.begin(), clipboard.end(),
                                          [&](const ZEB_Key& pasted) { return first + pasted.row == key.row; });
        edited.Remove(key.row);
        if (!replaced) reports.push_back(RemovedReport(key.row));
    }
    for (ZEB_Key key : clipboard) {
        key.row += first;
        edited.Set(key);
        reports.push_back(SetReport(key));
    }
    if (reports.empty()) {
        status = "nothing to paste: the copied pattern has no keys";
        return;
    }
    Commit(edited, reports, transport);
}

void ZEB_KeyEditor::MoveTo(int64_t row, ZEB_Transport& transport)
{
    row = std::clamp<int64_t>(row, 0, LastRow);
    const int32_t tick = FirstTickOfRow(row, MusicTempo);
    if (tick >= 0) transport.MoveTo(tick); // a move by key, logged as the others
}

bool ZEB_KeyEditor::HandleKey(DisplayKey key, bool control, ZEB_Transport& transport)
{
    if (key == DisplayKey::K) {
        open = !open;
        typed.clear();
        return true;
    }
    if (!open) return false;
    const int64_t now = CursorRowAt(transport.Now());
    const int row = static_cast<int>(now);
    if (const char c = TypedCharacter(key); c != 0) {
        if (static_cast<int>(typed.size()) < MaxTyped) typed += c;
        return true;
    }
    switch (key) {
    case DisplayKey::Left:
    case DisplayKey::Right:
        if (!columns.empty()) column = (column + (key == DisplayKey::Left ? Columns() - 1 : 1)) % Columns();
        typed.clear();
        return true;
    case DisplayKey::Up: MoveTo(now - 1, transport); return true;
    case DisplayKey::Down: MoveTo(now + 1, transport); return true;
    case DisplayKey::PageUp: MoveTo(now - RowsPerPattern, transport); return true;
    case DisplayKey::PageDown: MoveTo(now + RowsPerPattern, transport); return true;
    case DisplayKey::Backspace:
        if (!typed.empty()) typed.pop_back();
        return true;
    case DisplayKey::Enter:
    case DisplayKey::Delete:
    case DisplayKey::J:
    case DisplayKey::C:
    case DisplayKey::V:
        break;
    default:
        return false;
    }
    // The keys below work on the current column's keys.
    if (columns.empty()) {
        status = "the script has no ZEB_FnctKeys function";
        return true;
    }
    const ZEB_KeyTrack& track = columns[column].function->track;
    if (key == DisplayKey::Enter) {
        Enter(row, transport);
    } else if (key == DisplayKey::Delete || key == DisplayKey::J) {
        if (track.Find(row) < 0) {
            status = "no key at " + KeyPosition(row);
            return true;
        }
        ZEB_KeyTrack edited = track;
        if (key == DisplayKey::Delete) {
            edited.Remove(row);
            Commit(edited, {RemovedReport(row)}, transport);
        } else {
            edited.CycleInterpolation(row);
            Commit(edited, {SetReport(edited.Keys()[edited.Find(row)])}, transport);
        }
    } else if (key == DisplayKey::C && control) {
        const int first = row - RowInPattern(row);
        clipboard.clear();
        for (ZEB_Key k : track.Keys()) {
            if (k.row < first || k.row >= first + RowsPerPattern) continue;
            k.row -= first;
            clipboard.push_back(k);
        }
        copied = true;
        status = "copied " + std::to_string(clipboard.size()) + " keys of pattern " +
                 std::to_string(PatternOfRow(first));
    } else if (key == DisplayKey::V && control) {
        Paste(row, transport);
    } else {
        return false;
    }
    return true;
}

void ZEB_KeyEditor::Draw(uint32_t* pixels, int width, int height, int32_t ticks) const
{
    if (!open) return;
    const int rowWidth = ColumnCharacters * SmallAdvance;
    const int room = (width * MostColumnsWidthPercent / 100 - RowLabelCharacters * SmallAdvance) / rowWidth;
    const int shown = std::max(1, std::min(room, std::max(Columns(), 1)));
    // The chosen column in view, as far left as it can be.
    const int firstShown = std::clamp(column - shown + 1, 0, std::max(Columns() - shown, 0));
    const int characters = RowLabelCharacters + shown * ColumnCharacters;
    const int left = width - characters * SmallAdvance - 4;
    // Below the overlay's first rows, above the timeline's quarter at the bottom:
    // as many rows around the current one as fit, RowsAround at most.
    int top = 4 * OverlayRowHeight;
    const int rowsAround = std::clamp((height - height / 4 - top - 3 * OverlayRowHeight) / OverlayRowHeight / 2, 0,
                                      RowsAround);
    const auto text = [&](int x, const std::string& words, uint32_t ink) {
        DrawSmallText(pixels, width, height, left + 2 + x * SmallAdvance, top + 1, words.c_str(), ink);
    };

    DarkenRow(pixels, width, height, left, top, characters);
    text(0, "keys", OverlayInk);
    for (int c = 0; c < shown && firstShown + c < Columns(); ++c) {
        const int at = firstShown + c;
        text(RowLabelCharacters + c * ColumnCharacters, columns[at].name.substr(0, ColumnCharacters - 1),
             at == column ? CurrentInk : OverlayInk);
    }
    const int64_t now = CursorRowAt(ticks);
    for (int64_t r = now - rowsAround; r <= now + rowsAround; ++r) {
        top += OverlayRowHeight;
        if (r < 0 || r > LastRow) continue;
        const bool current = r == now;
        DarkenRow(pixels, width, height, left, top, characters);
        char label[32];
        std::snprintf(label, sizeof label, "%s%03lld:%02lld", current ? ">" : " ",
                      static_cast<long long>(PatternOfRow(r)), static_cast<long long>(RowInPattern(r)));
        text(0, label, current ? CurrentInk : (r % RowsPerBeat == 0 ? OverlayInk : EmptyInk));
        for (int c = 0; c < shown && firstShown + c < Columns(); ++c) {
            const int at = firstShown + c;
            const int x = RowLabelCharacters + c * ColumnCharacters;
            if (current && at == column && !typed.empty()) {
                text(x, typed.substr(typed.size() > ValueCharacters ? typed.size() - ValueCharacters : 0) + "_",
                     CurrentInk);
                continue;
            }
            const ZEB_KeyTrack& track = columns[at].function->track;
            const int index = track.Find(static_cast<int>(r));
            if (index < 0) {
                text(x, "--", current ? CurrentInk : EmptyInk);
                continue;
            }
            const ZEB_Key& key = track.Keys()[index];
            std::string value = FormatKeyValue(key.value);
            if (static_cast<int>(value.size()) > ValueCharacters) {
                char shorter[32];
                std::snprintf(shorter, sizeof shorter, "%.3g", key.value);
                value = shorter;
            }
            value.resize(ValueCharacters, ' ');
            text(x, value + " " + InterpolationName(key.interpolation), current ? CurrentInk : OverlayInk);
        }
    }
    top += OverlayRowHeight;
    const std::string bottom = Columns() == 0 ? std::string("no ZEB_FnctKeys function in the script") : status;
    if (!bottom.empty()) {
        DarkenRow(pixels, width, height, left, top, characters);
        text(0, bottom.substr(0, static_cast<size_t>(characters)), OverlayInk);
    }
}
