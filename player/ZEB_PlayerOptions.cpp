// zebplayer's options: its table, from which the command line is read and --help
// written.
#include "player/ZEB_Player.h"

#include "base/ZEB_BeatGrid.h"
#include "base/ZEB_DemoOptions.h"
#include "base/ZEB_Options.h"
#include "player/ZEB_SyncLink.h"

#include <cstdio>
#include <string>

namespace {

// The highest --pattern number.
constexpr int MaxStartPattern = 100000;

// P or P:R.
bool ReadPattern(const char* text, ZEB_PlayerOptions* options)
{
    int pattern = 0, row = 0, used = 0;
    // Each %n stores how many characters were consumed so far and does not count in sscanf's
    // result. "12" gives read 1 and used 2; "12:5" gives read 2 and used 4. For "12:" or "12:x"
    // the second number fails, so used stays at 2, on the colon.
    const int read = std::sscanf(text, "%d%n:%d%n", &pattern, &used, &row, &used);
    // read is tested first, since used means nothing until a number was read; empty text ends here
    // too. Then text[used] must be the terminator, which refuses "12:x" and "12abc". The fields
    // are written only after all tests pass, so a refused value leaves options as it was.
    if (read < 1 || text[used] != '\0' || pattern < 0 || pattern > MaxStartPattern || row < 0 || row > LastRowOfPattern)
        return false;
    options->fromPattern = true;
    options->pattern = pattern;
    // A pattern given alone starts at its first row: "12" stores pattern 12, row 0.
    options->row = read >= 2 ? row : 0;
    return true;
}

// HOST:PORT, or nothing for the editor on this machine.
bool ReadSync(const char* text, ZEB_PlayerOptions* options)
{
    // ReadAddress returns an empty string on success and a reason on failure. The reason is
    // dropped here; the option's own description of its value, set in SyncValue, is a fixed text.
    // Empty text succeeds and leaves the default host and port.
    if (!ZEB_SyncLink::ReadAddress(text, &options->syncHost, &options->syncPort).empty()) return false;
    options->sync = true;
    // The switch is turned on here so that --sync alone is enough to get the author mode, whether
    // or not --edit is given too.
    options->edit = true;
    return true;
}

// OptionCustom returns a complete value description; only its rule is changed afterwards, so that
// --sync may stand without an address.
ZEB_OptionValueOf<ZEB_PlayerOptions> SyncValue()
{
    ZEB_OptionValueOf<ZEB_PlayerOptions> value = OptionCustom(ReadSync, "[HOST:PORT]",
                                                              "HOST:PORT (a port from 1 to 65535)");
    value.rule.optional = true;
    return value;
}

} // namespace

const ZEB_OptionTable<ZEB_PlayerOptions>& PlayerOptionTable()
{
    using O = ZEB_PlayerOptions;
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid. The rows hold pointers to members, not to an options object: one table can fill
    // whichever ZEB_PlayerOptions is passed to Read. A new option needs its field in that struct
    // and a row here, and a key's description in the text above the rows must be kept in step by
    // hand.
    static const ZEB_OptionTable<O> table(
        {"zebplayer", "zebplayer",
         "Plays the demo in the current folder (or in DIR): Engine.ini names the start\n"
         "picture, the script and the MP3 soundtrack. F or Space switch between full\n"
         "screen and a window; Escape ends the run, as do a left click in full screen and\n"
         "the window's close button.\n",
         "\n"
         "Keys in author mode:\n"
         "  P               pause and resume picture and sound\n"
         "  Left, Right     one second back, forward\n"
         "  Page Up, Down   to the start of the pattern before, after\n"
         "  Home            to the start\n"
         "  Up, Down        one row back, forward (while paused)\n"
         "  I, O            the loop's in and out points at the current time\n"
         "  L               the loop on and off\n"
         "  Tab             show or hide the overlay\n"
         "  K               show or hide the key editor; while it shows:\n"
         "    Left, Right     the keys function (column)\n"
         "    Up, Down        one row back, forward; Page Up, Down one pattern\n"
         "    0-9 . - Enter   type a value and set a key at the row (Backspace undoes a\n"
         "                    character)\n"
         "    Delete, J       remove the key at the row, cycle its interpolation\n"
         "    Ctrl+C, Ctrl+V  copy, paste the pattern's keys in the column\n"
         "    Escape          drop the value typed, or close the editor\n"
         "  T               show or hide the timeline: a lane per wiring line; a click\n"
         "                  seeks, a drag scrubs, a click on a lane selects its line\n"
         "  Ctrl+Up, Down   scroll the lanes (the mouse wheel over them too)\n"
         "  [, ]            select the line before, after\n"
         "  M, S            mute, solo the selected line (never written to the script)\n"
         "  F12             save the frame, without overlay, as shot-TICK.png in the\n"
         "                  demo folder\n"
         "  F1 or ?         show or hide the card of all these keys\n"
         "  Escape          twice in a row: end the run\n"
         "Every move and pause writes \"zebplayer: at S.SS s, pattern P row R\" on\n"
         "standard error.\n"},
        {
            DemoFolderOption(&O::demoFolder, "change into DIR first (it holds Engine.ini)"),
            {"--edit", OptionSwitch(&O::edit),
             "author mode: the keys below, the overlay, and the script reloaded whenever it, Engine.ini or a file "
             "it names changes (a change with an error keeps the old script playing and shows the error)"},
            {"--sync", SyncValue(),
             "author mode with the keys of a sync editor: connects to it at HOST:PORT (default 127.0.0.1:1338), "
             "again every second while none answers"},
            FromOption(&O::fromTicks, "start at demo second S"),
            {"--pattern", OptionCustom(ReadPattern, "P[:R]", "P or P:R (P from 0, R from 0 to 63)"),
             "start at pattern P, row R (at the soundtrack's tempo)"},
            {"--no-intro", OptionSwitch(&O::noIntro), "no start picture and no fade"},
            {"--window", OptionSwitch(&O::window), "start in a window instead of full screen"},
            MuteOption(&O::mute, "skip the wiring lines on these script lines, as though they were not written"),
            SoloOption(&O::solo, "run only the wiring lines on these script lines"),
            ThreadsOption(&O::threads, "draw the pictures on N threads, {bounds} (default: ZEB_THREADS, else the "
                                       "cores available, at most 8); the pictures are the same at any N"),
            HelpOption(&O::help),
            VersionOption(&O::version),
        },
        {{"--from", "--pattern"}});
    return table;
}

int ParsePlayerArguments(int argc, const char* const* argv, ZEB_PlayerOptions* options)
{
    return PlayerOptionTable().Read(argc, argv, options);
}

const char* PlayerHelp()
{
    // The text is kept in a static string because the caller receives only a pointer into it; a
    // local string would be gone on return. It is composed once, on the first call.
    static const std::string help = PlayerOptionTable().Help();
    return help.c_str();
}
