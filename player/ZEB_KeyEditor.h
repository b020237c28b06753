// The author mode's key editor: a tracker view of the script's keys functions,
// one column each, over the rows around the current one, and the keys that set,
// change, remove, cycle, copy and paste keys at the current row. Each change is
// written to its keys file at once (atomically, its comments kept), is seen on the
// next frame without a reload, and prints one line on standard error. The editor
// never writes over bytes it has not read: each change reads the file first, and
// when another program changed it, the change is made to what is there, or, when
// that does not read as keys, refused with the reasons.
#pragma once

#include "display/ZEB_Display.h"
#include "engine/ZEB_Timeline.h"
#include "functions/ZEB_KeyTrack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZEB_DemoEngine;
class ZEB_FnctKeys;
class ZEB_Transport;

class ZEB_KeyEditor {
public:
    // Most changes Control Z takes back, in order, whichever column they were made
    // in; Control Y makes them again.
    static constexpr size_t MaxUndoSteps = 200;
    // Longest number typed before Enter.
    static constexpr int MaxTyped = 24;
    // Rows shown above and below the current one, at most: fewer on a picture too
    // low for them.
    static constexpr int RowsAround = 8;
    static constexpr uint32_t CurrentInk = 0xFFE060;
    static constexpr uint32_t EmptyInk = 0x808080;
    // What the track holds between keys, dimmer than a key.
    static constexpr uint32_t HeldInk = 0x9090A0;
    static constexpr uint32_t CurrentHeldInk = 0xA89850;

    // Rows the bottom line may take when its words do not fit in one.
    static constexpr int MostStatusRows = 6;

    explicit ZEB_KeyEditor(ZEB_DemoEngine* engine) { SetEngine(engine); }
    // The columns of engine's keys functions; after a reload the chosen column
    // stays the one of the same name, if any. The keys files the editor has
    // written are read again for engine: a reload that read one before a change
    // loses no key set meanwhile.
    void SetEngine(ZEB_DemoEngine* engine);

    // While source is not empty the keys come from there (a sync editor): the view
    // says so and its own edits are off.
    void SetKeysSource(std::string source) { keysSource = std::move(source); }

    bool Open() const { return open; }
    // Opens on the column of function name once an engine given later has it (the
    // reload of a script that N has just given a keys function).
    void OpenOnColumn(const std::string& name) { openOn = name; }
    int Columns() const { return static_cast<int>(columns.size()); }
    int Column() const { return column; }
    const std::string& Typed() const { return typed; }
    // The last change or why a key did nothing, as the view's bottom line shows it.
    const std::string& Status() const { return status; }

    // Acts on a key; false for one it leaves to the transport. K opens and closes
    // the editor; while it is open: Left and Right choose the column; Up and Down
    // move one row, Page Up and Page Down one pattern (time follows); digits, the
    // point and the minus type a number, Backspace takes one back, Enter sets it
    // at the current row; Delete removes the key there and J cycles its
    // interpolation; Control C and V copy and paste the current pattern's keys.
    // Control Z and Y undo and redo, also while it is closed.
    bool HandleKey(DisplayKey key, bool control, ZEB_Transport& transport);

    // Escape: drops what is typed, or else closes the editor; false when it was
    // closed already (the Escape is the author mode's).
    bool Cancel();

    // N has made keysFile, holding keysText, and written script over before with
    // after (logged "zebplayer: SCRIPT: report"): a step of the same history, so
    // Control Z takes back both files at once.
    void MadeKeysTrack(const std::string& script, std::string before, std::string after, const std::string& keysFile,
                       std::string keysText, std::string report);

    using Written = ZEB_KeysWritten;
    // The keys files written since the last call, each once, as last written.
    std::vector<Written> TakeWritten();

    // The soundtrack's peak each tick, drawn as a narrow column of each row's level
    // left of the rows; null: none. Borrowed.
    void SetSoundPeaks(const std::vector<float>* peaks) { soundPeaks = peaks; }
    // Where each function matters, by function index (ZEB_TimelineView::MatterSpans):
    // the rows of a column where its function does not are dimmed. Borrowed until
    // the next call or SetEngine; null: none dimmed.
    void SetMatterSpans(const std::vector<std::vector<ZEB_OpenSpan>>* spans) { matter = spans; }
    static constexpr uint32_t DimmedInk = 0x4A4A4A;
    static constexpr int LevelColumnWidth = 14;
    static constexpr uint32_t LevelInk = 0x6A9CD8;

    // Draws the view over pixels (width x height, row stride width), at ticks; with
    // aboveRow above 0, all of it above that row (the overlay's last line, when the
    // timeline is up).
    void Draw(uint32_t* pixels, int width, int height, int32_t ticks, int aboveRow = 0) const;

    // The current row at ticks of engine time: the beat clock's, as the overlay
    // shows it, and the row the keys are read at. The cursor's moves go to the
    // row's first tick (FirstTickOfRow), where a key set at it is in force.
    static int64_t CursorRowAt(int32_t ticks);

private:
    struct KeysColumn {
        std::string name;
        ZEB_FnctKeys* function;
    };
    // A change made to a track: "" with the stderr lines it adds (after
    // "zebplayer: FILE: ") when it changed something, else why it did nothing.
    using Change = std::function<std::string(ZEB_KeyTrack& track, std::vector<std::string>* reports)>;
    // Makes change to the current column's file as it is on disk, read again just
    // before: written first, and only once the file holds it does every function
    // reading that file take it. A file saved elsewhere while the change was being
    // written is read again and the change made once more, when again.
    void Commit(const Change& change, ZEB_Transport& transport, bool again = true);
    // Every function reading file takes keys.
    void Share(const std::string& file, const std::shared_ptr<const ZEB_KeyTrack>& keys);
    void Enter(int row, ZEB_Transport& transport);
    void Paste(int row, ZEB_Transport& transport);
    void MoveTo(int64_t row, ZEB_Transport& transport);

    // The level column of row r whose text row starts at top, right-aligned to left.
    void DrawRowLevel(uint32_t* pixels, int width, int height, int left, int top, int64_t r) const;
    // Some line reading column at's function draws during row r (true when unknown).
    bool RowMatters(int at, int64_t r) const;

    // One change as written: the file's whole text before and after, and the lines
    // it was logged with. N's step (script not empty) made file, holding after, and
    // wrote the script from scriptBefore to scriptAfter; its one report follows
    // "zebplayer: SCRIPT: ".
    struct Step {
        std::string file;
        std::string before, after;
        std::vector<std::string> reports;
        std::string script, scriptBefore, scriptAfter;
    };
    // Undo of N's step: both files put back as they were, when both are still as
    // the step left them; else nothing written and their history starts anew.
    void UndoTrack(const Step& step, bool redo);
    // Control Z (redo false) or Control Y: the last step taken back, or made again,
    // as a change of its own written as Commit writes.
    void Undo(bool redo, ZEB_Transport& transport);
    // A file changed from outside: its steps are forgotten.
    void ForgetSteps(const std::string& file);

    std::vector<Step> undoSteps, redoSteps;
    enum class Recording { Edit, Undo, Redo } recording = Recording::Edit;
    Step replayed; // the step Undo writes

    ZEB_DemoEngine* engine = nullptr;
    const std::vector<float>* soundPeaks = nullptr;
    const std::vector<std::vector<ZEB_OpenSpan>>* matter = nullptr;
    std::vector<KeysColumn> columns;
    std::vector<int> columnFunctions; // each column's function index
    std::string openOn;               // OpenOnColumn's name, until an engine has it
    int column = 0;
    bool open = false;
    std::string typed;
    std::string status;
    bool copied = false;
    std::vector<ZEB_Key> clipboard; // rows within the pattern, 0 to 63
    std::vector<Written> written;
    std::vector<std::string> everWritten; // files written since the editor began
    std::string keysSource;
};
