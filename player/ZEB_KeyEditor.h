// The author mode's key editor: a tracker view of the script's keys functions,
// one column each, over the rows around the current one, and the keys that set,
// change, remove, cycle, copy and paste keys at the current row. Each change is
// written to its keys file at once (atomically, its comments kept), is seen on the
// next frame without a reload, and prints one line on standard error.
#pragma once

#include "display/ZEB_Display.h"
#include "functions/ZEB_KeyTrack.h"

#include <cstdint>
#include <string>
#include <vector>

class ZEB_DemoEngine;
class ZEB_FnctKeys;
class ZEB_Transport;

class ZEB_KeyEditor {
public:
    // Longest number typed before Enter.
    static constexpr int MaxTyped = 24;
    // Rows shown above and below the current one, at most: fewer on a picture too
    // low for them.
    static constexpr int RowsAround = 8;
    static constexpr uint32_t CurrentInk = 0xFFE060;
    static constexpr uint32_t EmptyInk = 0x808080;

    explicit ZEB_KeyEditor(ZEB_DemoEngine* engine) { SetEngine(engine); }
    // The columns of engine's keys functions; after a reload the chosen column
    // stays the one of the same name, if any.
    void SetEngine(ZEB_DemoEngine* engine);

    bool Open() const { return open; }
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
    bool HandleKey(DisplayKey key, bool control, ZEB_Transport& transport);

    // The keys files written since the last call, each once.
    std::vector<std::string> TakeWritten();

    // Draws the view over pixels (width x height, row stride width), at ticks.
    void Draw(uint32_t* pixels, int width, int height, int32_t ticks) const;

    // The current row at ticks of engine time: the beat clock's, as the overlay
    // shows it, and the row the keys are read at. The cursor's moves go to the
    // row's first tick (FirstTickOfRow), where a key set at it is in force.
    static int64_t CursorRowAt(int32_t ticks);

private:
    struct KeysColumn {
        std::string name;
        ZEB_FnctKeys* function;
    };
    // A change to the current column's track: written first, and only once the
    // file holds it does every function reading that file take it; reports are
    // the stderr lines, after "zebplayer: FILE: ".
    void Commit(const ZEB_KeyTrack& edited, const std::vector<std::string>& reports, ZEB_Transport& transport);
    void Enter(int row, ZEB_Transport& transport);
    void Paste(int row, ZEB_Transport& transport);
    void MoveTo(int64_t row, ZEB_Transport& transport);

    ZEB_DemoEngine* engine = nullptr;
    std::vector<KeysColumn> columns;
    int column = 0;
    bool open = false;
    std::string typed;
    std::string status;
    bool copied = false;
    std::vector<ZEB_Key> clipboard; // rows within the pattern, 0 to 63
    std::vector<std::string> written;
};
