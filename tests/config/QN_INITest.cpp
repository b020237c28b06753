// The INI reader: line format, lookups, typed getters, over-long text, and the
// two ways a file is refused. Files are written into a temporary folder.
#include "config/QN_INI.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each test works in a new folder of its own: it writes a file through Write, builds a QN_INI from
// the returned path and checks what the reader kept. SetUp must succeed before Write is called,
// because Write builds its path from folder.
class QN_INITest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's inside the string itself, so folder holds the real name
        // afterwards. It needs writable characters, hence data().
        folder = testing::TempDir() + "qn_ini_XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only empty folders. A test that never calls
        // Write has no file to remove, and that failed removal is ignored.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    // Writes text as the file to read (binary, so "\r\n" stays as written).
    const char* Write(const std::string& text)
    {
        // The name is the same on each call, so a later Write truncates and replaces the earlier
        // file. The returned pointer belongs to path and holds only until path changes.
        path = folder + "/Engine.ini";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path.c_str();
    }
    std::string folder, path;
};

struct LookupCase {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    // 0 when the key was found, even with an empty value; 1 when the section or the key is
    // missing.
    int result;
    const char* value; // what GetString leaves in a buffer holding "unchanged"
};

// The expected values pin down the splitting rules. An equal sign counts as a blank even between
// quotes, so "a=b" gives "a b", and alpha=beta=gamma is three words of which the second is the
// value. With a section given twice, only the later one is searched: "old" in the first [A] is not
// found, although it was read.
TEST_F(QN_INITest, LineFormatAndLookups)
{
    const LookupCase cases[] = {
        {"equal sign", "[OPTIONS]\nStartImage=start.jpg\n", "[OPTIONS]", "StartImage", 0, "start.jpg"},
        {"equal sign with blanks", "[OPTIONS]\nStartImage = start.jpg\n", "[OPTIONS]", "StartImage", 0, "start.jpg"},
        {"blanks alone", "[OPTIONS]\n\tStartImage \t start.jpg\n", "[OPTIONS]", "StartImage", 0, "start.jpg"},
        {"no line feed at the end", "[OPTIONS]\nStartImage=start.jpg", "[OPTIONS]", "StartImage", 0, "start.jpg"},
        {"quoted value keeps spaces", "[A]\nName = \"Zebrane by night\" after\n", "[A]", "Name", 0, "Zebrane by night"},
        {"unquoted value is cut", "[A]\nName = Zebrane by night\n", "[A]", "Name", 0, "Zebrane"},
        {"open quote runs to the line end", "[A]\nName \"two words\n", "[A]", "Name", 0, "two words\n"},
        {"equal sign inside quotes", "[A]\nName \"a=b\"\n", "[A]", "Name", 0, "a b"},
        {"line starting with a quote is plain", "[A]\n\"Name\" \"x y\"\n", "[A]", "\"Name\"", 0, "\"x"},
        {"two equal signs, three words", "[A]\nalpha=beta=gamma\n", "[A]", "alpha", 0, "beta"},
        {"key given twice", "[A]\nk first\nk second\n", "[A]", "k", 0, "second"},
        {"section given twice", "[A]\nk first\n[A]\nk second\n", "[A]", "k", 0, "second"},
        {"key only in the hidden section", "[A]\nold 1\n[A]\nk 2\n", "[A]", "old", 1, "unchanged"},
        {"semicolon line is a key", "[A]\n; a note\nk v\n", "[A]", ";", 0, "a"},
        {"semicolon line does no harm", "[A]\n; a note\nk v\n", "[A]", "k", 0, "v"},
        {"carriage return line ends", "[ZEB_ZIK]\r\nFileName=zik.mp3\r\n\r\nBPM 125\r\n", "[ZEB_ZIK]", "BPM", 0, "125"},
        {"words after the header", "[OPTIONS] trailing words\nk v\n", "[OPTIONS]", "k", 0, "v"},
        {"text before the first header", "junk [OPTIONS]\nk v\n", "[OPTIONS]", "k", 0, "v"},
        {"text before a later header is a key", "[A]\nabc [B]\nk v\n", "[A]", "abc", 0, "[B]"},
        {"... and opens no section", "[A]\nabc [B]\nk v\n", "[B]", "k", 1, "unchanged"},
        {"indented header", "[A]\nk 1\n   [B]\nk 2\n", "[B]", "k", 0, "2"},
        {"header after blank lines", "\n  \t\n[A]\n\n \n[B]\n\nk v\n", "[B]", "k", 0, "v"},
        {"section without brackets", "[OPTIONS]\nk v\n", "OPTIONS", "k", 1, "unchanged"},
        {"missing section", "[OPTIONS]\nk v\n", "[ZEB_ZIK]", "k", 1, "unchanged"},
        {"missing key", "[OPTIONS]\nk v\n", "[OPTIONS]", "K", 1, "unchanged"},
        {"key without value", "[A]\nlonely\n", "[A]", "lonely", 0, ""},
        {"key with a bare equal sign", "[A]\nlonely =\n", "[A]", "lonely", 0, ""},
        {"empty section", "[A]\n[B]\nk v\n", "[A]", "k", 1, "unchanged"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        QN_INI ini(Write(c.text));
        // The preset text tells two outcomes apart: a missing key leaves "unchanged", while a key
        // without a value stores an empty string.
        char out[256] = "unchanged";
        EXPECT_EQ(ini.GetString(c.section, c.key, out), c.result);
        EXPECT_STREQ(out, c.value);
    }
}

// New entries go to the front of both lists. A search from the front therefore meets the latest
// duplicate first, which agrees with the "given twice" lookups above.
TEST_F(QN_INITest, SectionsAndElementsAreListedNewestFirst)
{
    QN_INI ini(Write("[A]\na 1\nb 2\n[B]\n"));
    ASSERT_NE(ini.sections, nullptr);
    EXPECT_STREQ(ini.sections->name, "[B]");
    // A header with no keys under it still makes a section, with a null element list.
    EXPECT_EQ(ini.sections->elements, nullptr);
    QN_INISection* a = ini.sections->next;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "[A]");
    EXPECT_EQ(a->next, nullptr);
    ASSERT_NE(a->elements, nullptr);
    EXPECT_STREQ(a->elements->key, "b");
    ASSERT_NE(a->elements->next, nullptr);
    EXPECT_STREQ(a->elements->next->key, "a");
    EXPECT_STREQ(ini.fileName, path.c_str());
}

// Blank lines before any header are skipped, so a file with nothing else gives a null section list
// and the constructor returns normally. A line holding only a carriage return is not blank in this
// sense; InvalidSectionNamesEndWithStatusOne covers it.
TEST_F(QN_INITest, FilesWithoutSectionsAreValid)
{
    for (const char* text : {"", "\n \t\n\n"}) {
        QN_INI ini(Write(text));
        EXPECT_EQ(ini.sections, nullptr);
    }
}

TEST_F(QN_INITest, TypedGetters)
{
    QN_INI ini(Write("[ZEB_ZIK]\nBPM=125.5\nCount -42\nWord abc\nHex 0x10\nEmpty\n"));

    int i = 7;
    double d = 7.0;
    float f = 7.0f;
    EXPECT_EQ(ini.GetInt("[ZEB_ZIK]", "Count", &i), 0);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(ini.GetInt("[ZEB_ZIK]", "BPM", &i), 0); // "%d" stops at the point
    EXPECT_EQ(i, 125);
    // "%d" reads decimal digits only, so "0x10" gives the 0 before the x. Since i held 125, the 0
    // also shows that a value was stored.
    EXPECT_EQ(ini.GetInt("[ZEB_ZIK]", "Hex", &i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(ini.GetDouble("[ZEB_ZIK]", "BPM", &d), 0);
    // 125.5 has an exact binary form in both float and double, so comparing with EXPECT_EQ needs
    // no tolerance.
    EXPECT_EQ(d, 125.5);
    EXPECT_EQ(ini.GetFloat("[ZEB_ZIK]", "BPM", &f), 0);
    EXPECT_EQ(f, 125.5f);
    EXPECT_EQ(ini.GetDouble("[ZEB_ZIK]", "Count", &d), 0);
    EXPECT_EQ(d, -42.0);

    // Found but not a number: result 0, output untouched.
    i = 7, d = 7.0, f = 7.0f;
    // Result 0 means only that the key exists. A caller that must notice unreadable numbers has to
    // preset the output and compare it afterwards.
    for (const char* key : {"Word", "Empty"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ini.GetInt("[ZEB_ZIK]", key, &i), 0);
        EXPECT_EQ(ini.GetDouble("[ZEB_ZIK]", key, &d), 0);
        EXPECT_EQ(ini.GetFloat("[ZEB_ZIK]", key, &f), 0);
    }
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(f, 7.0f);

    // Missing: result 1, the caller's default stays.
    d = 140.0;
    // The three calls miss in different ways: an absent key, an absent section, and a key that
    // differs only in case, since "bpm" does not match "BPM".
    EXPECT_EQ(ini.GetDouble("[ZEB_ZIK]", "Tempo", &d), 1);
    EXPECT_EQ(ini.GetInt("[OPTIONS]", "Count", &i), 1);
    EXPECT_EQ(ini.GetFloat("[ZEB_ZIK]", "bpm", &f), 1);
    EXPECT_EQ(d, 140.0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 7.0f);
}

TEST_F(QN_INITest, OverlongTextIsCutNeverOverrun)
{
    const std::string longWord(300, 'w');
    const std::string longName = "[" + std::string(300, 'S') + "]";
    // A 600-character line is read as a 511-character line and the rest.
    const std::string longLine = "Key " + std::string(596, 'x');
    // Only longLine exceeds one read. Its first 511 characters are "Key " and 507 x's, which
    // leaves 596 - 507 = 89 x's for the next read. The other long lines hold little more than 300
    // characters and arrive whole.
    QN_INI ini(Write(longName + "\n[A]\n" + longWord + " v\n" + longLine + "\n"
                     + "Quoted \"" + longWord + "\"\n"));

    char out[256];
    const std::string cutWord(255, 'w');
    // Keys are stored with at most 255 characters, so the 300-character word is found under its
    // first 255.
    EXPECT_EQ(ini.GetString("[A]", cutWord.c_str(), out), 0);
    EXPECT_STREQ(out, "v");
    // The name asked for is not shortened to match: all 300 characters are compared with the
    // stored 255, and the lookup misses.
    EXPECT_EQ(ini.GetString("[A]", longWord.c_str(), out), 1);

    EXPECT_EQ(ini.GetString("[A]", "Key", out), 0);
    EXPECT_EQ(std::string(out), std::string(255, 'x'));
    // The line's remaining 89 x's and its line feed come back as a line of their own.
    EXPECT_EQ(ini.GetString("[A]", std::string(89, 'x').c_str(), out), 0);
    EXPECT_STREQ(out, "");

    EXPECT_EQ(ini.GetString("[A]", "Quoted", out), 0);
    EXPECT_EQ(std::string(out), cutWord);

    ASSERT_NE(ini.sections->next, nullptr);
    // The stored name is "[" and 254 S's, without its "]". The section is accepted all the same,
    // so the bracket check cannot depend on the shortened name.
    EXPECT_EQ(std::string(ini.sections->next->name), longName.substr(0, 255));
}

// Death tests: the message goes to standard output, so the child sends its
// standard output to standard error, where the matcher looks. The exit handler
// shows that the process ends through exit(), not _exit().
void SayExitHandlerRan()
{
    std::fputs("exit handler ran\n", stderr);
}

void ReadWithStdoutOnStderr(const char* fileName)
{
    // Text still buffered from before must leave through the old standard output. Flushed after
    // dup2, it would land in front of the message and break the patterns anchored with "^".
    std::fflush(stdout);
    dup2(2, 1);
    // exit() runs the handlers before it flushes the streams. Without buffering, the reader's
    // message comes out before the handler's line, the order the patterns expect.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::atexit(SayExitHandlerRan);
    // The constructor is expected to end the process here. If it returned, the death test would
    // fail because the child did not exit.
    QN_INI ini(fileName);
}

// Each key knows the file's line it was read from, for messages that name it.
TEST_F(QN_INITest, KeysKnowTheirLine)
{
    const std::string longLine = "Long = " + std::string(600, 'x') + "\n"; // read in two pieces
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        const char* key; // null: the section's own line
        // Counted from 1, blank lines included. A missing key falls back to its section's line,
        // and 0 means that the section is missing too.
        int line;
    };
    const Case cases[] = {
        {"first key", "[OPTIONS]\nStartImage = s.jpg\n", "[OPTIONS]", "StartImage", 2},
        {"after blank lines", "\n\n[OPTIONS]\n\n \t\nStartImage = s.jpg\n", "[OPTIONS]", "StartImage", 6},
        {"a header after blank lines, read again",
         "[A]\nx = 1\n\n\n[ZEB_ZIK]\n\nBPM = 0\n", "[ZEB_ZIK]", "BPM", 7},
        {"the header's line", "[A]\nx = 1\n\n[ZEB_ZIK]\nBPM = 0\n", "[ZEB_ZIK]", nullptr, 4},
        {"a missing key names the section's line", "[A]\n[B]\nx = 1\n", "[B]", "y", 2},
        {"a missing section", "[A]\nx = 1\n", "[B]", "x", 0},
        {"a key given twice: the one read", "[A]\nx = 1\nx = 2\n", "[A]", "x", 3},
        {"after a line longer than a read", "[A]\n" + longLine + "y = 2\n", "[A]", "y", 3},
        {"carriage returns", "[A]\r\nx = 1\r\n\r\ny = 2\r\n", "[A]", "y", 4},
    };
    for (const Case& c : cases) {
        QN_INI ini(Write(c.text));
        EXPECT_EQ(ini.LineOf(c.section, c.key), c.line) << c.what;
    }
    QN_INI ini(Write("[OPTIONS]\n\nDuration = 0\n"));
    EXPECT_EQ(ini.PlaceOf("[OPTIONS]", "Duration"), path + ":3: [OPTIONS] Duration");
    // With no line to name, the number and its colon are left out rather than printed as 0.
    EXPECT_EQ(ini.PlaceOf("[ZEB_ZIK]", "BPM"), path + ": [ZEB_ZIK] BPM");
}

TEST_F(QN_INITest, MissingFileEndsWithStatusOne)
{
    const std::string missing = folder + "/Absent.ini";
    // The pattern is anchored at both ends, so the message and the handler's line must be the
    // whole output. A missing file gives no extra diagnostic line.
    EXPECT_EXIT(ReadWithStdoutOnStderr(missing.c_str()), testing::ExitedWithCode(1),
                "^Fichier " + missing + " introuvable!!\nexit handler ran\n$");
}

// Text matched as it is by a death test's pattern.
std::string Literally(const std::string& text)
{
    std::string pattern;
    for (const char c : text) {
        // Brackets, dots and parentheses occur in the paths and messages and would otherwise act
        // as pattern operators: "[A]" becomes "\[A\]" instead of a set matching one letter.
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// The player's message stays as it always was on standard output; the line and
// the reason go to standard error before it.
TEST_F(QN_INITest, InvalidSectionNamesEndWithStatusOne)
{
    const char* const beforeHeader = "a line before the first [SECTION] header (Engine.ini has no comment lines: "
                                     "each line is a [SECTION] header or a KEY = VALUE line under one)";
    const char* const unclosed = "a section header without its closing ']'";
    // The reason depends on whether the refused line contains a "[". Without one it is a line
    // before the first header; with one, a "]" must follow it, so "]OPTIONS[" counts as unclosed.
    // The quoted line loses its line feed, shows a carriage return as \r, and is cut after 60
    // characters with "..." added, as the 70 #'s show.
    const struct {
        const char* what;
        std::string text;
        std::string diagnostic; // after "FILE:"
    } cases[] = {
        {"key line before the first header", "StartImage=start.jpg\n[OPTIONS]\n",
         std::string("1: \"StartImage=start.jpg\": ") + beforeHeader},
        {"semicolon line before the first header", "\n; settings\n[OPTIONS]\n",
         std::string("2: \"; settings\": ") + beforeHeader},
        {"first header without its bracket", "[OPTIONS\nk v\n", std::string("1: \"[OPTIONS\": ") + unclosed},
        {"later header without its bracket", "[OPTIONS]\nk v\n\n[ZEB_ZIK\n",
         std::string("4: \"[ZEB_ZIK\": ") + unclosed},
        {"closing bracket before the opening one", "]OPTIONS[\n", std::string("1: \"]OPTIONS[\": ") + unclosed},
        {"carriage return line before the first header", "\r\n[OPTIONS]\r\n",
         std::string("1: \"\\r\": ") + beforeHeader},
        {"a long line, cut", std::string(70, '#') + "\n[OPTIONS]\n",
         "1: \"" + std::string(60, '#') + "...\": " + beforeHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* fileName = Write(c.text);
        // Both messages are matched in order as the complete output: the diagnostic with file and
        // line, then the player's message, then the handler's line.
        EXPECT_EXIT(ReadWithStdoutOnStderr(fileName), testing::ExitedWithCode(1),
                    "^" + Literally(std::string(fileName) + ":" + c.diagnostic + "\n") + "Fichier " +
                        Literally(fileName) + " non valide!! vérifier les noms de section\nexit handler ran\n$");
    }
}

} // namespace
