// The key editor: its keys, the changes it writes, and its tracker view.
#include "player/ZEB_KeyEditor.h"

#include "base/ZEB_BeatClock.h"
#include "base/ZEB_Files.h"
#include "engine/ZEB_DemoEngine.h"
#include "functions/ZEB_FnctKeys.h"
#include "player/ZEB_Overlay.h"
#include "player/ZEB_Transport.h"
#include "surface/ZEB_SmallFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {
// Turns key presses into changes of keys files and paints the tracker view from the tracks in
// memory. HandleKey sorts each key into typing, moving, undoing or editing. Edits reach Commit as
// a function that alters a track; Commit reads the file, applies the function, saves, and then
// hands the new track to the columns reading that file. Undo goes through Commit too, except for a
// step that also wrote the script, which UndoTrack handles on its own. The current row is not
// stored: it is worked out from the transport's time.
constexpr int64_t LastRow = ZEB_KeyTrack::LastRow;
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
    // The range test and the subtraction rely on Digit0 to Digit9 being consecutive in DisplayKey.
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

// A value in its ValueCharacters: the shortest decimal that reads back, or three
// digits when that is longer.
std::string ShownValue(double value)
{
    std::string shown = FormatKeyValue(value);
    // For example -0.123456789 takes 12 characters, so it is shown as -0.123. This shortens the
    // display alone; the key keeps its full value.
    if (static_cast<int>(shown.size()) > ValueCharacters) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.3g", value);
        shown = shorter;
    }
    // Padding with spaces makes the interpolation name that Draw appends start at the same place
    // on each row.
    shown.resize(ValueCharacters, ' ');
    return shown;
}

// A quarter of the brightness under a text row.
void DarkenRow(uint32_t* pixels, int width, int height, int left, int top, int columns)
{
    for (int y = std::max(top, 0); y < top + OverlayRowHeight && y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        // The shift divides the three colour channels by four at once, and the mask clears the
        // bits that slid in from the channel above: 0xFF8040 becomes 0x3F2010. The two extra
        // pixels match the inset at which Draw starts its text.
        for (int x = std::max(left, 0); x < left + columns * SmallAdvance + 2 && x < width; ++x)
            row[x] = row[x] >> 2 & 0x3F3F3F;
    }
}
} // namespace

int64_t ZEB_KeyEditor::CursorRowAt(int32_t ticks)
{
    // Keys exist on rows 0 to LastRow, so a time past the end still gives a row that can hold a
    // key, and HandleKey can narrow the result to int.
    return std::clamp<int64_t>(RowIndexAt(static_cast<uint32_t>(ticks), MusicTempo), 0, LastRow);
}

void ZEB_KeyEditor::SetEngine(ZEB_DemoEngine* newEngine)
{
    // Copied before the columns are cleared below, since the name is the one thing that carries
    // the choice over to the new engine; indices may shift when the script changes.
    const std::string chosen = column < Columns() ? columns[column].name : "";
    engine = newEngine;
    columns.clear();
    columnFunctions.clear();
    matter = nullptr; // the earlier engine's
    column = 0;
    if (engine == nullptr) return;
    for (int i = 0; i < engine->FunctionCount(); ++i)
        if (ZEB_FnctKeys* keys = dynamic_cast<ZEB_FnctKeys*>(engine->Function(i))) {
            // Both lists grow together, so one index serves a column and its function's number in
            // the engine, which RowMatters needs to look up the spans.
            columns.push_back({engine->FunctionName(i), keys});
            columnFunctions.push_back(i);
        }
    // The first of the name, as the wiring finds it.
    for (int i = 0; i < Columns(); ++i) {
        if (columns[i].name != chosen) continue;
        column = i;
        break;
    }
    // Runs after the search by name, so a requested column wins over the kept one. openOn is
    // cleared on a match, which also ends the loop; without a match it stays for the next engine.
    for (int i = 0; i < Columns() && !openOn.empty(); ++i) {
        if (columns[i].name != openOn) continue;
        column = i;
        open = true;
        openOn.clear();
    }
    // A reload may have read a file before the editor's last change to it.
    for (const std::string& file : everWritten) {
        // One column is enough to compare with the disk, as Share updates all columns that read
        // the file. A file the new script does not read is skipped.
        const auto reading = std::find_if(columns.begin(), columns.end(),
                                          [&](const KeysColumn& c) { return c.function->fileName == file; });
        if (reading == columns.end()) continue;
        std::vector<ZEB_KeysProblem> problems;
        auto onDisk = std::make_shared<ZEB_KeyTrack>();
        // Tracks are compared by text, and an unchanged one is not replaced. If the file does not
        // load, the functions keep the keys they have.
        if (onDisk->Load(file, &problems) && onDisk->Text() != reading->function->Track().Text()) Share(file, onDisk);
    }
}

bool ZEB_KeyEditor::Cancel()
{
    // Typed characters go first and the view stays open, so leaving the editor halfway through a
    // number takes two calls.
    if (!typed.empty()) {
        typed.clear();
        return true;
    }
    if (!open) return false;
    open = false;
    return true;
}

std::vector<ZEB_KeyEditor::Written> ZEB_KeyEditor::TakeWritten()
{
    std::vector<Written> files;
    // The swap leaves the member empty, so the next call returns just the files written after this
    // one.
    files.swap(written);
    return files;
}

void ZEB_KeyEditor::Share(const std::string& file, const std::shared_ptr<const ZEB_KeyTrack>& keys)
{
    // The functions get the same shared track, not copies. It is const to them: a change is made
    // on a fresh track and replaces this one.
    for (KeysColumn& other : columns)
        if (other.function->fileName == file) other.function->SetTrack(keys);
}

// The order matters: find the target, load it, apply the change, save, and then share and record.
// Each early return before the save leaves the disk as it was, and the history is touched after
// the file holds the new text.
void ZEB_KeyEditor::Commit(const Change& change, ZEB_Transport& transport, bool again)
{
    const std::string file = columns[column].function->fileName;
    const auto refuse = [&](const std::string& why) {
        status = file + " is not saved: " + why;
        std::fprintf(stderr, "zebplayer: %s: not saved, the keys stay as they were: %s\n", file.c_str(), why.c_str());
    };
    std::string target;
    // A track without keys whose file does not exist (yet, or any more): the
    // first key set makes the file.
    const bool creating = columns[column].function->Track().Text().empty() &&
                          ZEB_FnctKeys::CreateTarget(file, &target).empty();
    if (!creating)
        if (const std::string why = ZEB_FnctKeys::WriteTarget(file, &target); !why.empty()) return refuse(why);
    // The file as it is now: another program may have saved it since the editor
    // read or wrote it last.
    std::vector<ZEB_KeysProblem> problems;
    auto edited = std::make_shared<ZEB_KeyTrack>();
    if (!creating && !edited->Load(target, &problems)) {
        // A single problem without a line number concerns the file as a whole, so its reason is
        // reported by itself. Errors within the text go to stderr in full, while the status shows
        // the first and a count.
        if (problems.size() == 1 && problems[0].line == 0) return refuse(problems[0].reason);
        const auto place = [&](const ZEB_KeysProblem& problem) {
            return file + (problem.line > 0 ? ":" + std::to_string(problem.line) : "") + ": " + problem.reason;
        };
        status = file + " is not saved: the file on disk has errors: " + place(problems[0]) +
                 (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "");
        std::fprintf(stderr, "zebplayer: %s: not saved, the file on disk has errors; mend them first:\n", file.c_str());
        for (const ZEB_KeysProblem& problem : problems) std::fprintf(stderr, "%s\n", place(problem).c_str());
        return;
    }
    // Compares the disk with the track the editor shows. When the file is being created both texts
    // are empty, so this is false.
    const bool changedOnDisk = edited->Text() != columns[column].function->Track().Text();
    const std::string readAgain = file + " changed on disk: read again";
    if (changedOnDisk) {
        std::fprintf(stderr, "zebplayer: %s: changed on disk since the editor read it: read again\n", file.c_str());
        // Shared before the change is tried, so the view shows what is on disk even if the change
        // is then refused. It is a copy because edited is altered below.
        Share(file, std::make_shared<const ZEB_KeyTrack>(*edited));
    }
    // Kept for two uses: SaveOver checks the file against it, and the undo step stores it as the
    // text to go back to.
    const std::string before = edited->Text();
    std::vector<std::string> reports;
    // A reason returned by change means there is nothing to write: the file, the history and the
    // list of written files stay as they are. If the file was read again, the status says that as
    // well.
    if (const std::string why = change(*edited, &reports); !why.empty()) {
        status = changedOnDisk ? readAgain + "; " + why : why;
        transport.Redraw();
        return;
    }
    // Checked before saving, so a change that is too large is dropped along with edited and the
    // file keeps its text.
    if (static_cast<long long>(edited->Text().size()) > ZEB_KeyTrack::MaxFileBytes)
        return refuse("it would be over the limit of " + std::to_string(ZEB_KeyTrack::MaxFileBytes) + " bytes");
    // Written only while the file still holds what was read: a save elsewhere
    // during the write is read again, and the change made to it.
    bool changedMeanwhile = false;
    const std::string why = creating ? edited->Save(file) : edited->SaveOver(file, before, &changedMeanwhile);
    // The second attempt passes false, so there are at most two. It loads the file anew and calls
    // change again, so a change function must work from the track it is given and must be callable
    // twice.
    if (changedMeanwhile && again) return Commit(change, transport, false);
    if (!why.empty()) return refuse(why);
    // Every function reading the file reads the new keys from the next frame on.
    Share(file, edited);
    const auto same = [&](const Written& w) { return w.file == file; };
    // An older entry for the file is removed first, so TakeWritten returns each file once with its
    // latest keys. everWritten is not emptied there, because SetEngine goes through it at later
    // reloads.
    written.erase(std::remove_if(written.begin(), written.end(), same), written.end());
    written.push_back({file, edited});
    if (std::find(everWritten.begin(), everWritten.end(), file) == everWritten.end()) everWritten.push_back(file);
    // Undo sets recording around its call, so one save path serves all three cases. A step moves
    // to the opposite stack once its text is on disk.
    switch (recording) {
    case Recording::Edit:
        // A file saved elsewhere starts a new history.
        if (changedOnDisk) ForgetSteps(file);
        undoSteps.push_back({file, before, edited->Text(), reports, "", "", ""});
        // The steps to redo start from texts that this edit has replaced, so they no longer apply.
        redoSteps.clear();
        break;
    case Recording::Undo:
        redoSteps.push_back(replayed);
        break;
    case Recording::Redo:
        undoSteps.push_back(replayed);
        break;
    }
    // The front holds the oldest step. At most one step is added per commit, so dropping one keeps
    // the limit.
    if (undoSteps.size() > MaxUndoSteps) undoSteps.erase(undoSteps.begin());
    for (const std::string& report : reports) std::fprintf(stderr, "zebplayer: %s: %s\n", file.c_str(), report.c_str());
    // A single change is named in full; a paste of three keys reads "3 keys changed", with the
    // details on stderr.
    const std::string done = reports.size() == 1 ? reports[0] : std::to_string(reports.size()) + " keys changed";
    status = changedOnDisk ? readAgain + ", then " + done : done;
    // A paused transport shows the change at once.
    transport.Redraw();
}

void ZEB_KeyEditor::ForgetSteps(const std::string& file)
{
    const auto of = [&](const Step& step) { return step.file == file; };
    undoSteps.erase(std::remove_if(undoSteps.begin(), undoSteps.end(), of), undoSteps.end());
    redoSteps.erase(std::remove_if(redoSteps.begin(), redoSteps.end(), of), redoSteps.end());
}

void ZEB_KeyEditor::Undo(bool redo, ZEB_Transport& transport)
{
    // A reference, so that the pop below takes the step off the real stack.
    std::vector<Step>& steps = redo ? redoSteps : undoSteps;
    if (steps.empty()) {
        status = redo ? "nothing to redo" : "nothing to undo";
        return;
    }
    // Moved into a member because Commit, called further down, pushes it on the other stack after
    // the save.
    replayed = std::move(steps.back());
    steps.pop_back();
    // A step with a script covers two files, which Commit cannot write together, so it takes its
    // own path.
    if (!replayed.script.empty()) return UndoTrack(replayed, redo);
    const auto reading = std::find_if(columns.begin(), columns.end(),
                                      [&](const KeysColumn& c) { return c.function->fileName == replayed.file; });
    if (reading == columns.end()) {
        status = replayed.file + " is no longer read by the script: nothing to " + (redo ? "redo" : "undo");
        return;
    }
    // Written as the change of the column reading the file, the current one kept.
    const int chosen = column;
    // Commit works on the file of the current column, so the choice is switched for the call. It
    // and recording are put back below, whether or not Commit wrote anything.
    column = static_cast<int>(reading - columns.begin());
    recording = redo ? Recording::Redo : Recording::Undo;
    const std::string& from = redo ? replayed.before : replayed.after;
    const std::string& to = redo ? replayed.after : replayed.before;
    const std::string file = replayed.file;
    Commit(
        [&](ZEB_KeyTrack& track, std::vector<std::string>* reports) -> std::string {
            // Putting back a whole text would wipe out changes made elsewhere, so the file must
            // match exactly what this step left. Otherwise the reason returned here stops Commit
            // before it writes.
            if (track.Text() != from) {
                ForgetSteps(file);
                return file + " changed on disk since: its history starts anew";
            }
            std::vector<ZEB_KeysProblem> problems;
            // Read into a separate track first, so a text that fails to read leaves the one being
            // edited untouched.
            ZEB_KeyTrack restored;
            if (!restored.Read(to, &problems)) return "the keys of that step no longer read";
            track = std::move(restored);
            // The prefix goes on the copies handed to Commit. The step keeps its plain reports, so
            // undoing and redoing it repeatedly does not pile prefixes up.
            for (const std::string& report : replayed.reports)
                reports->push_back((redo ? "redo: " : "undo: ") + report);
            return "";
        },
        transport);
    recording = Recording::Edit;
    column = chosen;
}

void ZEB_KeyEditor::MadeKeysTrack(const std::string& script, std::string before, std::string after,
                                  const std::string& keysFile, std::string keysText, std::string report)
{
    // A script that is not empty marks this kind of step for Undo. before stays empty because
    // there was no keys file earlier; after holds the text the file was made with.
    undoSteps.push_back(
        {keysFile, "", std::move(keysText), {std::move(report)}, script, std::move(before), std::move(after)});
    redoSteps.clear();
    if (undoSteps.size() > MaxUndoSteps) undoSteps.erase(undoSteps.begin());
}

void ZEB_KeyEditor::UndoTrack(const Step& step, bool redo)
{
    const char* done = redo ? "redo" : "undo";
    const auto read = [](const std::string& file, std::string* text) {
        // Opened as binary so that the comparison below is byte for byte, line endings included. A
        // file that cannot be opened gives false and counts as changed.
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return in.good() || in.eof();
    };
    const auto refuse = [&](const std::string& why) {
        status = std::string("not ") + (redo ? "redone: " : "undone: ") + why;
        std::fprintf(stderr, "zebplayer: %s: not %s: %s\n", step.script.c_str(), redo ? "redone" : "undone",
                     why.c_str());
    };
    // As the step left them: the script as written and the keys file made (undo),
    // or the script as it was and no keys file (redo).
    std::string script, keys;
    const bool scriptAsLeft = read(step.script, &script) && script == (redo ? step.scriptBefore : step.scriptAfter);
    const bool keysThere = read(step.file, &keys);
    // For redo the keys file must be absent: one found there was made by something else, and
    // writing would replace it.
    const bool keysAsLeft = redo ? access(step.file.c_str(), F_OK) != 0 : keysThere && keys == step.after;
    if (!scriptAsLeft || !keysAsLeft) {
        const std::string changed = !scriptAsLeft ? step.script : step.file;
        ForgetSteps(step.script);
        ForgetSteps(step.file);
        return refuse(changed + " changed on disk since: its history starts anew");
    }
    if (redo) {
        // The keys file is written first. If the script then cannot be written, the new keys file
        // is removed again, so a refused redo leaves neither half behind.
        if (const std::string why = ReplaceFile(step.file, step.after); !why.empty())
            return refuse("cannot write " + step.file + ": " + why);
        if (const std::string why = ReplaceFile(step.script, step.scriptAfter); !why.empty()) {
            std::remove(step.file.c_str());
            return refuse("cannot write " + step.script + ": " + why);
        }
    } else {
        // The script goes back first and the keys file is removed after that. If the script cannot
        // be written, the keys file it reads is still there.
        if (const std::string why = ReplaceFile(step.script, step.scriptBefore); !why.empty())
            return refuse("cannot write " + step.script + ": " + why);
        std::remove(step.file.c_str());
    }
    // The format has no newline because the report is expected to bring its own; the status drops
    // a trailing one for the view.
    std::fprintf(stderr, "zebplayer: %s: %s: %s", step.script.c_str(), done, step.reports[0].c_str());
    status = std::string(done) + ": " + step.reports[0];
    if (!status.empty() && status.back() == '\n') status.pop_back();
    (redo ? undoSteps : redoSteps).push_back(step);
}

void ZEB_KeyEditor::Enter(int row, ZEB_Transport& transport)
{
    if (typed.empty()) {
        status = "type a number, then Enter";
        return;
    }
    double value = 0.0;
    // An empty reason means the text was read and value is set. Typing allows any mix of digits,
    // points and minuses, so something like 1-2 is judged here and not key by key.
    const std::string why = ReadKeyValue(typed, &value);
    if (!why.empty()) {
        // Refused and dropped, so the next value starts afresh.
        status = why + ": type it again";
        typed.clear();
        return;
    }
    typed.clear();
    Commit(
        [row, value](ZEB_KeyTrack& track, std::vector<std::string>* reports) {
            // The report is built from the key as the track now holds it, so it shows the
            // interpolation that Set left there. row and value are captured by copy and stay the
            // same if Commit calls this twice.
            track.Set(row, value);
            reports->push_back(SetReport(track.Keys()[track.Find(row)]));
            return std::string();
        },
        transport);
}

void ZEB_KeyEditor::Paste(int row, ZEB_Transport& transport)
{
    if (!copied) {
        status = "nothing copied yet: Control C copies a pattern";
        return;
    }
    // The first row of the pattern the cursor is in: with 64 rows to a pattern, row 70 is row 6 of
    // its pattern, so first is 64.
    const int first = row - RowInPattern(row);
    Commit(
        [first, this](ZEB_KeyTrack& track, std::vector<std::string>* reports) {
            // A copy, because Remove changes the track's own list while this loop is running.
            const std::vector<ZEB_Key> before = track.Keys();
            for (const ZEB_Key& key : before) {
                if (key.row < first || key.row >= first + RowsPerPattern) continue;
                // A row that the clipboard fills again is reported once, as set; rows that end up
                // empty are reported as removed.
                const bool replaced = std::any_of(clipboard.begin(), clipboard.end(),
                                                  [&](const ZEB_Key& pasted) { return first + pasted.row == key.row; });
                track.Remove(key.row);
                if (!replaced) reports->push_back(RemovedReport(key.row));
            }
            for (ZEB_Key key : clipboard) {
                // key is a copy, so the clipboard keeps its rows within the pattern and can be
                // pasted again elsewhere: row 5 pasted at first 64 lands on row 69.
                key.row += first;
                track.Set(key);
                reports->push_back(SetReport(key));
            }
            // Pasting an empty pattern over one with keys clears it and counts as a change. With
            // no keys on either side there is no report, and Commit writes nothing.
            return reports->empty() ? std::string("nothing to paste: the copied pattern has no keys") : std::string();
        },
        transport);
}

void ZEB_KeyEditor::MoveTo(int64_t row, ZEB_Transport& transport)
{
    // Callers pass rows beyond either end, such as now - 1 at row 0; the move then stops at the
    // first or last row.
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
    // Worked out before the test of open, because undo and redo also act while the view is closed;
    // other keys then go back to the caller.
    const bool undoes = control && (key == DisplayKey::Z || key == DisplayKey::Y);
    if (!open && !undoes) return false;
    const int64_t now = CursorRowAt(transport.Now());
    const int row = static_cast<int>(now);
    const bool edits = TypedCharacter(key) != 0 || key == DisplayKey::Enter || key == DisplayKey::Delete ||
                       key == DisplayKey::J || (key == DisplayKey::V && control) || undoes;
    // Checked before anything is typed or written, so no half-typed number builds up. Moving,
    // choosing a column and copying still work.
    if (edits && !keysSource.empty()) {
        status = "the keys come from " + keysSource + ": edit them there";
        return true;
    }
    if (const char c = TypedCharacter(key); c != 0) {
        if (static_cast<int>(typed.size()) < MaxTyped)
            typed += c;
        else
            status = "a value has at most " + std::to_string(MaxTyped) + " characters";
        return true;
    }
    if (undoes) {
        typed.clear();
        Undo(key == DisplayKey::Y, transport);
        return true;
    }
    switch (key) {
    case DisplayKey::Left:
    case DisplayKey::Right:
        // Left adds Columns() - 1 instead of subtracting 1, which keeps the sum from going
        // negative. With three columns, Left from 0 gives 2 and Right from 2 gives 0.
        if (!columns.empty()) column = (column + (key == DisplayKey::Left ? Columns() - 1 : 1)) % Columns();
        typed.clear();
        return true;
    // A move leaves what was typed at the row it was typed at.
    case DisplayKey::Up:
        typed.clear();
        MoveTo(now - 1, transport);
        return true;
    case DisplayKey::Down:
        typed.clear();
        MoveTo(now + 1, transport);
        return true;
    case DisplayKey::PageUp:
        typed.clear();
        MoveTo(now - RowsPerPattern, transport);
        return true;
    case DisplayKey::PageDown:
        typed.clear();
        MoveTo(now + RowsPerPattern, transport);
        return true;
    case DisplayKey::Backspace:
        // The key is taken even when nothing is typed, so it does not reach the transport while
        // the editor is open.
        if (!typed.empty()) typed.pop_back();
        return true;
    case DisplayKey::Enter:
    case DisplayKey::Delete:
    case DisplayKey::J:
    case DisplayKey::C:
    case DisplayKey::V:
        // These leave the switch for the code below, which needs a column. C and V without Control
        // end in its last branch and are handed back to the caller.
        break;
    default:
        return false;
    }
    // The keys below work on the current column's keys.
    if (columns.empty()) {
        status = "the script has no ZEB_FnctKeys function";
        return true;
    }
    // The test above ensures there is a column, and SetEngine and the arrow keys keep the index
    // within the list.
    const ZEB_KeyTrack& track = columns[column].function->Track();
    if (key == DisplayKey::Enter) {
        Enter(row, transport);
    } else if (key == DisplayKey::Delete || key == DisplayKey::J) {
        const bool remove = key == DisplayKey::Delete;
        Commit(
            [row, remove](ZEB_KeyTrack& edited, std::vector<std::string>* reports) {
                // Looked up in the track just read from disk, which may differ from the one on
                // screen. Without a key at the row the reason stops Commit and no file is written.
                if (edited.Find(row) < 0) return "no key at " + KeyPosition(row);
                if (remove)
                    edited.Remove(row);
                else
                    edited.CycleInterpolation(row);
                reports->push_back(remove ? RemovedReport(row) : SetReport(edited.Keys()[edited.Find(row)]));
                return std::string();
            },
            transport);
    } else if (key == DisplayKey::C && control) {
        const int first = row - RowInPattern(row);
        clipboard.clear();
        for (ZEB_Key k : track.Keys()) {
            // Rows are stored relative to the pattern: a key at row 70 of the pattern starting at
            // 64 is kept as row 6. The keys come from the track in memory; copying does not read
            // the file.
            if (k.row < first || k.row >= first + RowsPerPattern) continue;
            k.row -= first;
            clipboard.push_back(k);
        }
        // Separate from the clipboard's size because an empty pattern can be copied, and pasting
        // it clears another.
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

bool ZEB_KeyEditor::RowMatters(int at, int64_t r) const
{
    // Without spans for the function the answer is true, so rows are not dimmed on missing
    // knowledge.
    if (matter == nullptr || static_cast<size_t>(at) >= columnFunctions.size()) return true;
    const size_t function = static_cast<size_t>(columnFunctions[static_cast<size_t>(at)]);
    if (function >= matter->size()) return true;
    // The row lasts from its first tick up to the first tick of the next row, so a span touching
    // part of it is enough.
    return SpansMeet((*matter)[function], FirstTickOfRow(r, MusicTempo), FirstTickOfRow(r + 1, MusicTempo));
}

void ZEB_KeyEditor::DrawRowLevel(uint32_t* pixels, int width, int height, int left, int top, int64_t r) const
{
    if (soundPeaks == nullptr) return;
    // The loudest tick the row's frames show.
    const int32_t from = FirstTickOfRow(r, MusicTempo), to = FirstTickOfRow(r + 1, MusicTempo);
    float peak = 0.0f;
    // Both ends are limited, so a row partly or wholly outside the soundtrack uses the ticks that
    // exist; with none, the peak stays 0 and no bar is drawn.
    for (int32_t tick = std::max(from, 0); tick < to && static_cast<size_t>(tick) < soundPeaks->size(); ++tick)
        peak = std::max(peak, (*soundPeaks)[static_cast<size_t>(tick)]);
    // One pixel is left free on each side of the 14. A peak of 0.5 gives 6 pixels, filled from
    // left - 7 to left - 2.
    const int bar = static_cast<int>(std::lround(peak * (LevelColumnWidth - 2)));
    // Two pixel rows are left out above and below, so that the bars of neighbouring rows stay
    // apart.
    for (int y = std::max(top + 2, 0); y < top + OverlayRowHeight - 2 && y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int x = std::max(left - LevelColumnWidth, 0); x < left && x < width; ++x)
            row[x] = x >= left - 1 - bar && x < left - 1 ? LevelInk : row[x] >> 2 & 0x3F3F3F;
    }
}

void ZEB_KeyEditor::Draw(uint32_t* pixels, int width, int height, int32_t ticks, int aboveRow) const
{
    if (!open) return;
    const int rowWidth = ColumnCharacters * SmallAdvance;
    const int room = (width * MostColumnsWidthPercent / 100 - RowLabelCharacters * SmallAdvance) / rowWidth;
    // At least one column is laid out, even on a narrow picture or without keys functions, so the
    // view keeps room for its message. With five columns, three shown and column 4 chosen, the
    // first one shown below is 2.
    const int shown = std::max(1, std::min(room, std::max(Columns(), 1)));
    // The chosen column in view, as far left as it can be.
    const int firstShown = std::clamp(column - shown + 1, 0, std::max(Columns() - shown, 0));
    const int characters = RowLabelCharacters + shown * ColumnCharacters;
    const int left = width - characters * SmallAdvance - 4;
    // Below the overlay's first rows, above the timeline's quarter at the bottom:
    // as many rows around the current one as fit, RowsAround at most.
    int top = 4 * OverlayRowHeight;
    const int limit = aboveRow > 0 ? std::min(aboveRow, height - height / 4) : height - height / 4;
    // Three text rows are set aside for the heading, the current row and the bottom line; the rest
    // is split above and below. If 14 rows fit, (14 - 3) / 2 gives 5 on each side. Too little room
    // gives 0, which leaves the current row alone.
    const int rowsAround = std::clamp((limit - top - 3 * OverlayRowHeight) / OverlayRowHeight / 2, 0, RowsAround);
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
        // Advanced before the range test, so rows before the start or past the end leave a gap and
        // the current row stays at the same height.
        top += OverlayRowHeight;
        if (r < 0 || r > LastRow) continue;
        const bool current = r == now;
        DarkenRow(pixels, width, height, left, top, characters);
        DrawRowLevel(pixels, width, height, left, top, r);
        char label[32];
        std::snprintf(label, sizeof label, "%s%03lld:%02lld", current ? ">" : " ",
                      static_cast<long long>(PatternOfRow(r)), static_cast<long long>(RowInPattern(r)));
        text(0, label, current ? CurrentInk : (r % RowsPerBeat == 0 ? OverlayInk : EmptyInk));
        for (int c = 0; c < shown && firstShown + c < Columns(); ++c) {
            const int at = firstShown + c;
            const int x = RowLabelCharacters + c * ColumnCharacters;
            if (current && at == column && !typed.empty()) {
                // What is being typed takes the place of the cell, with an underscore as the
                // cursor. Its last eight characters are shown, so 123.456789 reads 3.456789_ and
                // the newest digit stays in view.
                text(x, typed.substr(typed.size() > ValueCharacters ? typed.size() - ValueCharacters : 0) + "_",
                     CurrentInk);
                continue;
            }
            const ZEB_KeyTrack& track = columns[at].function->Track();
            const int index = track.Find(static_cast<int>(r));
            // A row where no line reading the column's function draws: a key there changes nothing.
            const bool dimmed = !current && !RowMatters(at, r);
            // A track without keys gets dashes, so that it is not mistaken for one that holds a
            // value.
            if (track.Keys().empty()) {
                text(x, "--", current ? CurrentInk : dimmed ? DimmedInk : EmptyInk);
                continue;
            }
            // Between keys, dimmer: what the track holds at the row's start.
            if (index < 0) {
                text(x, ShownValue(track.ValueAt(static_cast<double>(r))),
                     current  ? CurrentHeldInk
                     : dimmed ? DimmedInk
                              : HeldInk);
                continue;
            }
            const ZEB_Key& key = track.Keys()[index];
            text(x, ShownValue(key.value) + " " + InterpolationName(key.interpolation),
                 current  ? CurrentInk
                 : dimmed ? DimmedInk
                          : OverlayInk);
        }
    }
    // The bottom line wraps, so that a reason is read whole.
    const std::string bottom = Columns() == 0 ? std::string("no ZEB_FnctKeys function in the script")
                               : status.empty() && !keysSource.empty() ? "the keys come from " + keysSource
                                                                       : status;
    const size_t perRow = static_cast<size_t>(characters);
    // The text is cut every perRow characters, not at words, and what goes past MostStatusRows
    // rows is left out. An empty status draws no row.
    for (size_t at = 0; at < bottom.size() && at < perRow * MostStatusRows; at += perRow) {
        top += OverlayRowHeight;
        DarkenRow(pixels, width, height, left, top, characters);
        text(0, bottom.substr(at, perRow), OverlayInk);
    }
}
