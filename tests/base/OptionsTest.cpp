// The command-line reader over a small table with every kind of value: what each
// accepts and stores, the message of each refusal, exclusive options, and the
// synopsis and help written from the table.
#include "base/ZEB_Options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The numeric defaults lie outside what the options accept: -1 is below the least --count, --big
// and --start, and 0 is no width. A field that still holds its default was therefore not written
// by the reader.
struct Settings {
    bool loud = false;
    std::string folder = "here";
    std::string note = "unset";
    int count = -1;
    int64_t big = -1;
    std::vector<int64_t> frames;
    int32_t startTicks = -1;
    std::string speed = "slow";
    int width = 0;
    bool fromBar = false;
};

// "W" or "Wpx", W from 1 to 9.
bool ReadWidth(const char* text, Settings* settings)
{
    // The text must not be null, since a std::string is built from it.
    const std::string value = text;
    // "7" passes on its digit alone, and the size check keeps its empty rest from being compared
    // with "px". "7px" passes with the unit, while "0", "7em" and "12" are refused, the last
    // because its rest "2" is not "px".
    if (value.empty() || value[0] < '1' || value[0] > '9' || (value.size() > 1 && value.substr(1) != "px"))
        return false;
    // A refused text has returned before this, so the field changes only for a digit from 1 to 9.
    settings->width = value[0] - '0';
    return true;
}

// Takes whatever value follows --bar and ignores it. The flag it sets is the only trace that the
// reader called it, which is what the exclusion test looks at.
bool ReadBar(const char*, Settings* settings)
{
    settings->fromBar = true;
    return true;
}

// The table is built on the first call and shared by all the tests here, so the expected synopsis,
// help and refusals depend on its rows and their order. A new or moved row changes the texts in
// HelpIsWrittenFromTheTable.
const ZEB_OptionTable<Settings>& Table()
{
    using S = Settings;
    // The first group frames the output: the program's name, the text above the option list and
    // the text below it. In the help of a row {bounds} becomes "1 to 64" and {words} "slow, fast
    // or faster", both taken from the limits and words given here. The bound of --big is above
    // 4294967296, so a 32-bit field could not hold it.
    static const ZEB_OptionTable<S> table(
        {"tool", "tool", "Does things.\n", "The end.\n"},
        {
            {"--loud", OptionSwitch(&S::loud), "say more"},
            {"--folder", OptionText(&S::folder, "DIR", "a folder"), "work in DIR"},
            {"--note", OptionText(&S::note, "TEXT"), "any text, even none"},
            {"--count", OptionCount(&S::count, "N", 1, 64, "a count"), "how many, {bounds}"},
            {"--big", OptionCount(&S::big, "N", 0, 10000000000), "a number past 32 bits"},
            {"--frames", OptionCounts(&S::frames, "K,K...", 0, 99, "frame numbers"), "these frames"},
            {"--start", OptionSecondsAsTicks(&S::startTicks, "S", 0.0, 86400.0), "start at second S"},
            {"--speed", OptionWord(&S::speed, "W", {"slow", "fast", "faster"}), "one of {words}"},
            {"--width", OptionCustom(ReadWidth, "W", "a width from 1 to 9"), "the width"},
            {"--bar", OptionCustom(ReadBar, "B", "a bar"), "start at bar B"},
        },
        {{"--start", "--bar"}});
    return table;
}

// What one run of the reader leaves behind: status 0 for accepted arguments or 2 for refused ones,
// everything written to stderr, and the settings, which start from their defaults for each run.
struct ReadResult {
    int status;
    std::string errors;
    Settings settings;
};

// Runs the table as a main function would and catches its messages. The arguments are taken by
// value because the program's name is put in front, in the place of argv[0]; callers pass only
// what follows it.
ReadResult Read(std::vector<const char*> args)
{
    args.insert(args.begin(), "tool");
    ReadResult result;
    // Googletest allows one stderr capture at a time, so it is closed again right after the read,
    // before a caller can start another.
    testing::internal::CaptureStderr();
    result.status = Table().Read(static_cast<int>(args.size()), args.data(), &result.settings);
    result.errors = testing::internal::GetCapturedStderr();
    return result;
}

// Makes a list comparable with one literal: {0, 3, 9} becomes "0,3,9" and an empty list "". The
// order is kept, so a list that was not sorted shows.
std::string Join(const std::vector<int64_t>& numbers)
{
    std::string text;
    for (int64_t number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
    return text;
}

TEST(OptionReader, AcceptedValuesReachTheirFields)
{
    // Every option but --bar, which may not stand beside --start. The values 64 and 10000000000
    // are the upper bounds themselves, which are included, and --note takes an empty text where
    // --folder refuses one.
    const ReadResult all = Read({"--loud", "--folder", "d", "--note", "", "--count", "64", "--big", "10000000000",
                                 "--frames", "9,3,9,0", "--start", "1.23", "--speed", "faster", "--width", "7px"});
    // Stops here on a refusal and prints its reason, since the field checks below would then say
    // little.
    ASSERT_EQ(all.status, 0) << all.errors;
    EXPECT_EQ(all.errors, "");
    EXPECT_TRUE(all.settings.loud);
    EXPECT_EQ(all.settings.folder, "d");
    EXPECT_EQ(all.settings.note, "");
    EXPECT_EQ(all.settings.count, 64);
    EXPECT_EQ(all.settings.big, 10000000000);
    EXPECT_EQ(Join(all.settings.frames), "0,3,9"); // sorted, each once
    EXPECT_EQ(all.settings.startTicks, 62);        // 61.5 ticks, to the nearest
    EXPECT_EQ(all.settings.speed, "faster");
    EXPECT_EQ(all.settings.width, 7);

    // Nothing given leaves every field as it was; a list given again adds to
    // itself, a switch given again stays on.
    const ReadResult none = Read({});
    EXPECT_EQ(none.status, 0);
    EXPECT_FALSE(none.settings.loud);
    EXPECT_EQ(none.settings.folder, "here");
    EXPECT_EQ(none.settings.startTicks, -1);
    const ReadResult twice = Read({"--frames", "5", "--loud", "--frames", "4,1", "--loud", "--frames", "5"});
    EXPECT_EQ(twice.status, 0) << twice.errors;
    // The three lists merge into one before sorting: 5, then 4 and 1, then a second 5 that is
    // dropped.
    EXPECT_EQ(Join(twice.settings.frames), "1,4,5");
    EXPECT_TRUE(twice.settings.loud);

    // Seconds to the nearest tick at the bounds and at the halves.
    const struct {
        // 86400 seconds make 4320000 ticks, so a second has 50. Thus 0.01 is half a tick and goes
        // up to 1, while 0.009 is 0.45 of one and goes down to 0. An exponent is read too: 1e1 is
        // 10 seconds.
        const char* seconds;
        int32_t ticks;
    } starts[] = {{"0", 0}, {"0.01", 1}, {"0.009", 0}, {"1e1", 500}, {"86400", 4320000}};
    // No status check is needed: a refused value would leave startTicks at -1, which no row
    // expects.
    for (const auto& start : starts) EXPECT_EQ(Read({"--start", start.seconds}).settings.startTicks, start.ticks);
}

// Each case is one command line with its complete message. The exclusive pair is named in the
// table's order, whichever came first on the line. A repeated option is reported before its second
// value is judged, as with 7 and 7em, and a line break in a value is shown as \n so that the
// reason stays on one line.
TEST(OptionReader, RefusalsNameTheOptionAndWhatItTakes)
{
    const struct {
        std::vector<const char*> args;
        const char* why; // the first line after "tool: "
    } cases[] = {
        {{"--shout"}, "unknown argument --shout"},
        {{"loud"}, "unknown argument loud"},
        {{"--loud", "yes"}, "unknown argument yes"},
        {{"--count"}, "--count needs a value"},
        {{"--loud", "--folder"}, "--folder needs a value"},
        {{"--folder", ""}, "--folder needs a folder"},
        {{"--count", "0"}, "--count takes a count from 1 to 64, not 0"},
        {{"--count", "65"}, "--count takes a count from 1 to 64, not 65"},
        {{"--count", "4x"}, "--count takes a count from 1 to 64, not 4x"},
        {{"--count", ""}, "--count takes a count from 1 to 64, not "},
        {{"--count", "99999999999999999999"}, "--count takes a count from 1 to 64, not 99999999999999999999"},
        {{"--big", "-1"}, "--big takes a whole number from 0 to 10000000000, not -1"},
        {{"--frames", ""}, "--frames takes frame numbers from 0 to 99 separated by commas, not "},
        {{"--frames", "3,"}, "--frames takes frame numbers from 0 to 99 separated by commas, not 3,"},
        {{"--frames", "3,,4"}, "--frames takes frame numbers from 0 to 99 separated by commas, not 3,,4"},
        {{"--frames", "3,100"}, "--frames takes frame numbers from 0 to 99 separated by commas, not 3,100"},
        {{"--start", "-1"}, "--start takes seconds from 0 to 86400, not -1"},
        {{"--start", "86400.5"}, "--start takes seconds from 0 to 86400, not 86400.5"},
        {{"--start", "2s"}, "--start takes seconds from 0 to 86400, not 2s"},
        {{"--start", "nan"}, "--start takes seconds from 0 to 86400, not nan"},
        {{"--start", "inf"}, "--start takes seconds from 0 to 86400, not inf"},
        {{"--start", "0x10"}, "--start takes seconds from 0 to 86400, not 0x10"},
        {{"--start", ""}, "--start takes seconds from 0 to 86400, not "},
        {{"--speed", "Fast"}, "--speed takes slow, fast or faster, not Fast"},
        {{"--width", "0"}, "--width takes a width from 1 to 9, not 0"},
        {{"--width", "7em"}, "--width takes a width from 1 to 9, not 7em"},
        {{"--start", "1", "--bar", "2"}, "--start and --bar exclude each other"},
        {{"--bar", "2", "--start", "0"}, "--start and --bar exclude each other"},
        // Any other option given twice would lose its first value unseen.
        {{"--count", "1", "--count", "2"}, "--count is given twice (1 and 2): give it once"},
        {{"--folder", "a", "--loud", "--folder", "a"}, "--folder is given twice (a and a): give it once"},
        {{"--note", "", "--note", "x\ny"}, "--note is given twice ( and x\\ny): give it once"},
        {{"--width", "7", "--width", "7em"}, "--width is given twice (7 and 7em): give it once"},
        {{"--start", "1", "--start", "2"}, "--start is given twice (1 and 2): give it once"},
    };
    for (const auto& c : cases) {
        const ReadResult result = Read(c.args);
        // Status 2 marks a refusal. The comparison below covers the whole output, so a second
        // reason or a stray line would fail it as well.
        EXPECT_EQ(result.status, 2) << c.why;
        // The reason, then the synopsis and where to read more.
        EXPECT_EQ(result.errors,
                  "tool: " + std::string(c.why) + "\n" + Table().Usage() + "(tool --help describes each option)\n");
    }
    // Either of an exclusive pair alone is fine.
    EXPECT_EQ(Read({"--start", "1"}).status, 0);
    EXPECT_TRUE(Read({"--bar", "1"}).settings.fromBar);

    // The program's own refusal reads the same.
    testing::internal::CaptureStderr();
    // Refuse prints the given reason in the same frame and returns the status of a refused Read.
    EXPECT_EQ(Table().Refuse("--frames want --folder"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tool: --frames want --folder\n" + Table().Usage() + "(tool --help describes each option)\n");
}

TEST(OptionReader, HelpIsWrittenFromTheTable)
{
    // The first line ends at 71 columns because the next item, 17 characters and a space, would
    // take it past 80. The second is indented by the width of "usage: tool ". --bar moves up
    // beside --start here, though it is the last row.
    EXPECT_EQ(Table().Usage(), "usage: tool [--loud] [--folder DIR] [--note TEXT] [--count N] [--big N]\n"
                               "            [--frames K,K...] [--start S | --bar B] [--speed W] [--width W]\n");
    // The help column follows the longest option: two spaces, the 15 characters of "--frames
    // K,K..." and two more put it at 19. Here the rows keep the table's order, so --bar comes
    // last.
    EXPECT_EQ(Table().Help(), Table().Usage() + "\n"
                                                "Does things.\n"
                                                "\n"
                                                "  --loud           say more\n"
                                                "  --folder DIR     work in DIR\n"
                                                "  --note TEXT      any text, even none\n"
                                                "  --count N        how many, 1 to 64\n"
                                                "  --big N          a number past 32 bits\n"
                                                "  --frames K,K...  these frames\n"
                                                "  --start S        start at second S\n"
                                                "  --speed W        one of slow, fast or faster\n"
                                                "  --width W        the width\n"
                                                "  --bar B          start at bar B\n"
                                                "The end.\n");

    // Long help lines wrap at the help column before 80 columns; a new line keeps
    // its leading spaces, and the spaces between words stay as written.
    const ZEB_OptionTable<Settings> wordy(
        {"tool", "tool", "", nullptr},
        {{"--loud", OptionSwitch(&Settings::loud),
          "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen\n"
          "  a  b   c\n"
          "unbreakable-word-that-is-longer-than-the-room-left-on-a-line-of-the-help-itself-and-more"}});
    // The first line is 72 columns wide, and " thirteen" would make it 81. A word too long for any
    // line is left whole and runs over. The empty opening text and the null closing text add no
    // lines.
    EXPECT_EQ(wordy.Help(),
              "usage: tool [--loud]\n"
              "\n"
              "  --loud  one two three four five six seven eight nine ten eleven twelve\n"
              "          thirteen fourteen fifteen sixteen\n"
              "            a  b   c\n"
              "          unbreakable-word-that-is-longer-than-the-room-left-on-a-line-of-the-help-itself-and-more\n");
}

} // namespace
