// Reading the script text: words, lines, the peeked rest of a line, and the limits
// that cut long words and lines without writing past the caller's buffer.
#include "engine/ZEB_ScriptText.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Reads texts held in memory through ZEB_ScriptText and checks the returned length, the copied
// characters and the position left behind. ReadWord and ReadLine move the position on, while
// PeekRestOfLine copies from it and leaves it alone. The position rests on the blank or line break
// after what was read, so the next call can tell whether a name ended its line. Each test keeps
// its text in a variable for as long as the reader is used.
ZEB_ScriptText Over(const std::string& s)
{
    return ZEB_ScriptText(s.data(), static_cast<int>(s.size()));
}

} // namespace

TEST(ScriptText, ReadWordSplitsOnEveryBlankAndStopsOnIt)
{
    const std::string text = "  alpha\tbeta\r\n\r\ngamma;x \n";
    ZEB_ScriptText script = Over(text);
    char word[256];
    struct Step { const char* word; int endsAt; };
    // alpha fills 2 to 6, so reading stops on the tab at 7; gamma;x fills 16 to 22 and stops at
    // 23, as ';' is no blank. At the end of the 25 characters, further reads give an empty word
    // and stay there.
    const Step steps[] = {{"alpha", 7}, {"beta", 12}, {"gamma;x", 23}, {"", 25}, {"", 25}};
    for (const Step& s : steps) {
        const int length = script.ReadWord(word, sizeof word);
        EXPECT_STREQ(word, s.word);
        EXPECT_EQ(length, static_cast<int>(std::strlen(s.word)));
        EXPECT_EQ(script.position, s.endsAt) << s.word;
    }
}

TEST(ScriptText, ReadWordCutsALongWordToTheBufferButPassesAllOfIt)
{
    const std::string longWord(300, 'n');
    const std::string text = longWord + " next";
    ZEB_ScriptText script = Over(text);
    char word[260];
    // The buffer is four bytes longer than the capacity passed below, so a write past it would
    // change a '#'.
    std::memset(word, '#', sizeof word);
    // The length returned is that of the whole word, not of the 255 characters kept, so a result
    // of 256 or more means the word was cut.
    EXPECT_EQ(script.ReadWord(word, 256), 300);
    EXPECT_EQ(std::string(word), longWord.substr(0, 255));
    EXPECT_EQ(word[256], '#') << "wrote past the given capacity";
    // The 45 characters that did not fit are gone; they do not come back as a word of their own.
    EXPECT_EQ(script.ReadWord(word, 256), 4);
    EXPECT_STREQ(word, "next");
}

TEST(ScriptText, ReadWordStopsAtTheTextSizeNotAtTrailingBytes)
{
    const std::string bytes = "one two";
    ZEB_ScriptText script(bytes.data(), 5); // "one t"
    char word[16];
    script.ReadWord(word, sizeof word);
    // The word ends at the given size although "wo" follows in memory.
    EXPECT_EQ(script.ReadWord(word, sizeof word), 1);
    EXPECT_STREQ(word, "t");
    EXPECT_EQ(script.ReadWord(word, sizeof word), 0);
}

TEST(ScriptText, ReadLineSkipsBlankLinesAndEndsOnTheBreak)
{
    struct Case { const char* text; int start; std::vector<std::string> lines; };
    const Case cases[] = {
        {"first line\nsecond\n", 0, {"first line", "second", ""}},
        {"first line\r\n\r\n  \t second \r\n", 0, {"first line", "second ", ""}},
        {"\n\n\nafter empties\rcr only", 0, {"after empties", "cr only", ""}},
        {"name\n 640 480\n", 4, {"640 480", ""}}, // a name ending its line takes the next one
        {"name 1 2 3\nnext", 4, {"1 2 3", "next", ""}},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        ZEB_ScriptText script = Over(text);
        // Puts the reader where it would stand after a name of four letters: on the line break or
        // on the space behind it.
        script.position = c.start;
        char line[ZEB_ScriptText::MaxLine + 1];
        for (const std::string& want : c.lines) {
            const int length = script.ReadLine(line, sizeof line);
            // Leading blanks are dropped but trailing ones stay, as in "second ". An empty result
            // means that no line is left.
            EXPECT_EQ(std::string(line), want) << c.text;
            EXPECT_EQ(length, static_cast<int>(want.size()));
            if (!want.empty()) {
                EXPECT_TRUE(script.position == script.size || text[script.position] == '\r' || text[script.position] == '\n')
                    << "position " << script.position << " is not on a line break in: " << c.text;
            }
        }
    }
}

TEST(ScriptText, ReadLineCutsAt2560AndReadsTheRemainderNext)
{
    const std::string longLine = std::string(2560, 'a') + std::string(40, 'b');
    const std::string text = longLine + "\nlast";
    ZEB_ScriptText script = Over(text);
    static char line[ZEB_ScriptText::MaxLine + 8];
    std::memset(line, '#', sizeof line);
    // The buffer has room for more, so the cut at 2560 comes from MaxLine and not from the
    // capacity.
    EXPECT_EQ(script.ReadLine(line, sizeof line), 2560);
    EXPECT_EQ(std::string(line), std::string(2560, 'a'));
    // The terminator is at 2560, so 2561 is the first byte that must stay untouched.
    EXPECT_EQ(line[2561], '#');
    // Unlike a long word, a long line loses nothing: the position stops at the cut and the 40 b's
    // come next as a line.
    EXPECT_EQ(script.position, 2560);
    EXPECT_EQ(script.ReadLine(line, sizeof line), 40);
    EXPECT_EQ(std::string(line), std::string(40, 'b'));
    EXPECT_EQ(script.ReadLine(line, sizeof line), 4);

    // A smaller buffer cuts earlier, never past its end.
    ZEB_ScriptText again = Over(text);
    char small[8];
    // Eight bytes hold seven characters and the terminator.
    EXPECT_EQ(again.ReadLine(small, sizeof small), 7);
    EXPECT_STREQ(small, "aaaaaaa");
}

TEST(ScriptText, PeekRestOfLineSkipsSpacesAndTabsOnlyAndNeverMoves)
{
    struct Case { const char* text; const char* rest; };
    const Case cases[] = {
        {" \t sub with words \r\nnext", "sub with words "},
        {"\nnext line", ""}, // the name ended its line: the text is empty
        {"\r\nnext line", ""},
        {"", ""},
        {"   ", ""},
        {"ZEB_BoxCopier c2", "ZEB_BoxCopier c2"},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        ZEB_ScriptText script = Over(text);
        char rest[ZEB_ScriptText::MaxLine + 1];
        script.PeekRestOfLine(rest, sizeof rest);
        // A break straight after the position gives an empty text, where ReadLine would go on to
        // the next line.
        EXPECT_STREQ(rest, c.rest) << '"' << c.text << '"';
        // Since the position stays, ReadWord can still find the peeked words afterwards, such as a
        // second declaration on the same line.
        EXPECT_EQ(script.position, 0);
    }

    const std::string longRest = std::string(3000, 'p');
    ZEB_ScriptText script = Over(longRest);
    static char rest[ZEB_ScriptText::MaxLine + 1];
    // The peek has the same 2560 limit as ReadLine.
    EXPECT_EQ(script.PeekRestOfLine(rest, sizeof rest), 2560);
    EXPECT_EQ(std::strlen(rest), 2560u);
}
