// Keys files: the value between keys at engine time, the reader's reasons with
// their lines, the edits that write the file back with its comments, and the
// function's loading with its fatal errors.
#include "base/ZEB_BeatClock.h"
#include "functions/ZEB_FnctKeys.h"
#include "functions/ZEB_KeyTrack.h"
#include "music/Mp3Fixture.h"
#include "support/ExpectFatal.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <limits>
#include <malloc.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A keys function over text, read as its file would be.
ZEB_FnctKeys KeysOf(const std::string& text)
{
    // The track is read apart and then handed to the function through a shared pointer, so no file
    // is touched and no fatal path is entered.
    ZEB_FnctKeys keys;
    auto track = std::make_shared<ZEB_KeyTrack>();
    std::vector<ZEB_KeysProblem> problems;
    // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this helper returns
    // one. The guard keeps problems[0] from being read when a failed read names no reason.
    EXPECT_TRUE(track->Read(text, &problems)) << (problems.empty() ? "" : problems[0].reason);
    keys.SetTrack(track);
    return keys;
}

// One value of a keys function at engine time t.
struct ValueCase {
    // Names the case in the failure trace.
    const char* what;
    const char* keys;
    double bpm;
    // Engine time in seconds, turned into a row position by the tempo in bpm.
    float time;
    // Compared exactly, so it must be the very float that the function gives.
    float want;
};

TEST(KeysValues, EachInterpolationBetweenKeysAndTheEnds)
{
    // At 120 BPM a second is 16 rows: p = 16 t.
    const char* const track = "# every kind in turn\n"
                              "0:0 0 linear\n"
                              "0:16 8 smooth\n"
                              "1:0 0 ramp\n"
                              "1:32 4\n"
                              "2:0 1 linear\n";
    // A pattern is 64 rows, so the keys of track stand at rows 0, 16, 64, 96 and 128, which at 120
    // BPM are 0, 1, 4, 6 and 8 s. Smooth at 1.75 s: p = 28, u = (28 - 16) / 48 = 0.25, and 8 + (0
    // - 8) x 0.15625 = 6.75. Ramp at 4.5 s: p = 72, u = 8 / 32 = 0.25, and 4 x 0.0625 = 0.25. The
    // key at 1:32 names no interpolation and therefore steps.
    const ValueCase cases[] = {
        {"linear, half-way", track, 120, 0.5f, 4.0f},
        {"linear, at its first key", track, 120, 0.0f, 0.0f},
        {"smooth, a quarter in: u^2 (3 - 2u) = 0.15625", track, 120, 1.75f, 6.75f},
        {"smooth, half-way", track, 120, 2.5f, 4.0f},
        {"smooth, at the next key", track, 120, 4.0f, 0.0f},
        {"ramp, a quarter in: u^2", track, 120, 4.5f, 0.25f},
        {"ramp, half-way", track, 120, 5.0f, 1.0f},
        {"step holds to the next key", track, 120, 6.25f, 4.0f},
        {"step just before the next key", track, 120, 7.99f, 4.0f},
        {"at the last key, its value, whatever its interpolation", track, 120, 8.0f, 1.0f},
        {"after the last key", track, 120, 1000.0f, 1.0f},
        {"before the first key, the first value", "1:0 5 linear\n2:0 7\n", 120, 2.0f, 5.0f},
        {"before the first key, at time 0", "1:0 5 linear\n2:0 7\n", 120, 0.0f, 5.0f},
        {"between them", "1:0 5 linear\n2:0 7\n", 120, 6.0f, 6.0f},
        {"one key, before it", "3:10 -2.5 smooth\n", 120, 1.0f, -2.5f},
        {"one key, after it", "3:10 -2.5 smooth\n", 120, 100.0f, -2.5f},
        {"no keys", "", 120, 3.0f, 0.0f},
        {"only comments and blank lines", "# none yet\n\n   \n\t# still none\n", 120, 3.0f, 0.0f},
        // In double 0.1 + (0.3 - 0.1) x 0.5 rounds to the float 0.2; the same steps
        // in float end one unit above it.
        {"computed in double, rounded once", "0:0 0.1 linear\n0:8 0.3\n", 120, 0.25f, 0.2f},
        // p = t x BPM / 7.5 at 133 BPM: 1.5 s is row 26.6.
        {"the tempo sets the rows", "0:0 0 linear\n100:0 6400\n", 133, 1.5f, 26.6f},
        {"a second is 8 rows at 60 BPM", "0:0 0 linear\n0:8 1\n", 60, 0.5f, 0.5f},
    };
    // MusicTempo is a global that other tests share. It is put back after the loop, which is
    // reached even when a case fails because EXPECT does not return.
    const double tempo = MusicTempo;
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZEB_FnctKeys keys = KeysOf(c.keys);
        // Set after the keys are read and before Update: rows are fixed in the file, and the tempo
        // that counts is the one in force when the time is turned into a position.
        MusicTempo = c.bpm;
        keys.Update(c.time);
        // EXPECT_EQ on floats is exact equality. A tolerance would hide the one-unit difference
        // that the case computed in double is there to show.
        EXPECT_EQ(keys.GetValue(), c.want);
    }
    MusicTempo = tempo;
}

TEST(KeysValues, PositionsThatAreNoNumberTakeTheEnds)
{
    // ValueAt takes a position in rows, not seconds, so these calls need no tempo. The keys stand
    // at rows 64 and 128.
    const ZEB_FnctKeys keys = KeysOf("1:0 5 linear\n2:0 7\n");
    // Each ordered comparison with a NaN is false, so a search for the surrounding keys could end
    // anywhere. The rule is that a NaN takes the first key's value, as a position before all keys
    // does.
    EXPECT_EQ(keys.Track().ValueAt(std::numeric_limits<double>::quiet_NaN()), 5.0);
    EXPECT_EQ(keys.Track().ValueAt(-std::numeric_limits<double>::infinity()), 5.0);
    EXPECT_EQ(keys.Track().ValueAt(std::numeric_limits<double>::infinity()), 7.0);
    // The largest values keep to the float range between them.
    ZEB_FnctKeys wide = KeysOf("0:0 -3.4028234e38 linear\n0:2 3.4028234e38\n");
    // At 120 BPM 0.0625 s is row 1, half-way between the keys at rows 0 and 2. The distance
    // between their values is about 6.8e38, which overflows a float to infinity but fits a double,
    // so the middle comes out as exactly 0.
    const double tempo = MusicTempo;
    MusicTempo = 120;
    wide.Update(0.0625f);
    EXPECT_EQ(wide.GetValue(), 0.0f);
    // 10 s is row 160, past the last key, so the largest value must come back from double to float
    // unchanged.
    wide.Update(10.0f);
    EXPECT_EQ(wide.GetValue(), 3.4028234e38f);
    MusicTempo = tempo;
}

// A file's text and the problems the reader names, each "LINE: part of the reason".
struct ProblemCase {
    const char* what;
    // A std::string rather than a char pointer, because one case holds a NUL byte and a pointer
    // would end the text there.
    std::string text;
    // In the order of the lines; an empty list means that the text must be read without a problem.
    std::vector<std::pair<int, std::string>> want;
};

TEST(KeysReader, EveryBadLineIsNamedWithItsReason)
{
    const ProblemCase cases[] = {
        {"out of order", "# a comment\n1:0 1\n0:63 2\n", {{3, "key 0:63 comes after 1:0 of line 2"}}},
        {"a second key at a row", "2:5 1\n\n2:5 3\n", {{3, "a second key at 2:5, after the one of line 1"}}},
        {"an unknown interpolation", "0:0 1 cubic\n", {{1, "unknown interpolation 'cubic'"}}},
        {"interpolations are lower case", "0:0 1 Linear\n", {{1, "unknown interpolation 'Linear'"}}},
        {"a row past 63", "0:64 1\n", {{1, "row 64 is past 63"}}},
        {"a very long row", "0:99999999999999999999 1\n", {{1, "row 99999999999999999999 is past 63"}}},
        {"a pattern past the limit", "1000001:0 1\n", {{1, "pattern 1000001 is past 1000000"}}},
        {"the last pattern", "1000000:63 1\n", {}},
        {"a value that is no number", "0:0 abc\n", {{1, "'abc' is no number"}}},
        {"inf", "0:0 inf\n", {{1, "'inf' is no number"}}},
        {"nan", "0:0 nan\n", {{1, "'nan' is no number"}}},
        {"hexadecimal", "0:0 0x10\n", {{1, "'0x10' is no number"}}},
        {"a comma for the point", "0:0 0,5\n", {{1, "'0,5' is no number"}}},
        {"two points", "0:0 1.2.3\n", {{1, "'1.2.3' is no number"}}},
        {"beyond the float range", "0:0 1e39\n", {{1, "1e39 is out of range"}}},
        {"beyond the double range", "0:0 -1e400\n", {{1, "-1e400 is out of range"}}},
        {"no value", "0:0\n", {{1, "no value after 0:0"}}},
        {"no position", "0.5 linear\n", {{1, "'0.5' is no PATTERN:ROW"}}},
        {"a sign in the position", "-1:0 1\n", {{1, "'-1:0' is no PATTERN:ROW"}}},
        {"an empty row", "3: 1\n", {{1, "'3:' is no PATTERN:ROW"}}},
        {"a comment after the key", "0:0 1 linear # fade\n", {{1, "'#' after the key"}}},
        {"several, each at its line, counted across CR LF",
         "# header\r\n0:0 1\r\n\r\n0:70 2\r\n1:0 x\r\n0:32 1\r\n1:1 1 warp\r\n",
         {{4, "row 70 is past 63"}, {5, "'x' is no number"}, {7, "unknown interpolation 'warp'"}}},
        {"a lone CR ends a line too", "0:0 1\r0:1 q\r", {{2, "'q' is no number"}}},
        {"control characters quoted as escapes",
         "0:0 \x1B[2J\n0:1 1 \x7Fstep\n",
         {{1, "'\\x1B[2J' is no number"}, {2, "unknown interpolation '\\x7Fstep'"}}},
        {"a NUL does not cut the reason short",
         std::string("0:0 1\n\0:4 2\n", 12),
         {{2, "'\\x00:4' is no PATTERN:ROW"}}},
        {"a byte-order mark and a direction override quoted as escapes",
         "\357\273\2770:0 1\n0:1 1 \xE2\x80\xAEraenil\n", // octal escapes end after three digits
         {{1, "'\\uFEFF0:0' is no PATTERN:ROW"}, {2, "unknown interpolation '\\u202Eraenil'"}}},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZEB_KeyTrack track;
        std::vector<ZEB_KeysProblem> problems;
        // Read succeeds exactly when it has nothing to report.
        EXPECT_EQ(track.Read(c.text, &problems), c.want.empty());
        // The loop below indexes both lists with one counter, so unequal lengths must end the test
        // here. It also catches a second reason given for one line.
        ASSERT_EQ(problems.size(), c.want.size());
        for (size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, c.want[i].first);
            // Part of the reason is enough, so its wording around the quoted piece may change
            // without touching the table.
            EXPECT_NE(problems[i].reason.find(c.want[i].second), std::string::npos) << problems[i].reason;
        }
        if (!c.want.empty()) {
            // Reading is all or nothing: one bad line leaves the track without keys, even though
            // the out-of-order text also holds the good key 1:0.
            EXPECT_TRUE(track.Keys().empty());
        }
    }
}

TEST(KeysReader, ValidFormsAndAListOfProblemsThatEnds)
{
    ZEB_KeyTrack track;
    std::vector<ZEB_KeysProblem> problems;
    // Tabs, runs of spaces, an indented comment, leading zeros, a plus sign, a bare point at
    // either end of a number and a last line without its line end are all accepted.
    ASSERT_TRUE(track.Read("  0:0\t-1.5e1   step  \n\t# indented comment\n01:007 +.25 ramp\n2:0 5.", &problems));
    // The checks that follow index three keys, so a wrong count has to stop the test.
    ASSERT_EQ(track.Keys().size(), 3u);
    EXPECT_EQ(track.Keys()[0].value, -15.0);
    // 01:007 is pattern 1, row 7: 64 + 7 = 71. Leading zeros do not make the number octal.
    EXPECT_EQ(track.Keys()[1].row, 71);
    EXPECT_EQ(track.Keys()[1].value, 0.25);
    EXPECT_EQ(track.Keys()[1].interpolation, ZEB_Interpolation::Ramp);
    EXPECT_EQ(track.Keys()[2].row, 128);

    // A file of nothing but bad lines lists MaxProblems of them and counts the rest.
    std::string bad;
    // Each of the 100 lines is bad, so the n-th problem must carry line n.
    for (int i = 0; i < 100; ++i) bad += "x\n";
    problems.clear();
    EXPECT_FALSE(track.Read(bad, &problems));
    // One entry more than the limit: the last one holds the count of what was left out. With 80 of
    // 100 left out, the limit is 20.
    ASSERT_EQ(problems.size(), static_cast<size_t>(ZEB_KeyTrack::MaxProblems) + 1);
    EXPECT_EQ(problems[ZEB_KeyTrack::MaxProblems - 1].line, ZEB_KeyTrack::MaxProblems);
    // Lines count from 1, so 0 marks an entry that belongs to no line of the file.
    EXPECT_EQ(problems.back().line, 0);
    EXPECT_EQ(problems.back().reason, "80 more problems not listed");
}

TEST(KeysValues, ShortestDecimalThatReadsBack)
{
    // The shortest text is the one with the fewest digits that still reads back as the same
    // double: 0.30000000000000004 needs 17 digits because 0.3 is its neighbour. The exponent form
    // appears where it is shorter, as in 1e20, while 123456789012 stays plain. The value near
    // 3.4e38 is the largest float, which the reader still accepts although it refuses 1e39.
    const std::pair<double, const char*> cases[] = {
        {0.75, "0.75"}, {0.1, "0.1"}, {-2.0, "-2"}, {0.0, "0"}, {-0.0, "0"}, {1.0 / 3.0, "0.3333333333333333"},
        {1e-7, "1e-7"}, {1e20, "1e20"}, {123456789012.0, "123456789012"}, {3.4028234663852886e38, "3.4028234663852886e38"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [value, want] : cases) {
        EXPECT_EQ(FormatKeyValue(value), want);
        // Written and read again, the value is the same to the bit.
        ZEB_KeyTrack track;
        std::vector<ZEB_KeysProblem> problems;
        // KeyLine builds the whole line, here for row 5, so the number is tested in the form in
        // which a saved file holds it.
        ASSERT_TRUE(track.Read(ZEB_KeyTrack::KeyLine({5, value, ZEB_Interpolation::Step}), &problems)) << want;
        EXPECT_EQ(track.Keys()[0].value, value) << want;
    }
}

// The edits, through the text they leave: comments, blank lines, untouched keys
// as written, and the file's line ends.
TEST(KeysEditing, EditsKeepTheRestOfTheFile)
{
    // The uneven spaces, the 1.50 and the trailing blanks of the first key are there on purpose:
    // they show whether an edit rewrites a line it did not have to touch. The keys stand at rows 8
    // and 128.
    const std::string file = "# camera height\n"
                             "0:8   1.50   linear   \n"
                             "\n"
                             "# the drop\n"
                             "2:0 3\n"
                             "# end\n";
    struct Edit {
        const char* what;
        // Takes the freshly read track and edits it in place; it may hold checks of its own on
        // what the edit calls return.
        std::function<void(ZEB_KeyTrack&)> apply;
        std::string want;
    };
    // Rows given to the edits are absolute: 64 + 8 is written 1:8, and 200 = 3 x 64 + 8 is written
    // 3:8. A key whose value or interpolation changes gets its line written anew in plain form, so
    // 1.50 becomes 1.5 and the extra blanks go. Step is the default and is written without its
    // word.
    const Edit edits[] = {
        {"a new key between goes after the key before it, above the next one's comment",
         [](ZEB_KeyTrack& t) { t.Set(64 + 8, 0.75); },
         "# camera height\n0:8   1.50   linear   \n1:8 0.75\n\n# the drop\n2:0 3\n# end\n"},
        {"a new first key goes before the first key, below the header",
         [](ZEB_KeyTrack& t) { t.Set(0, 2); },
         "# camera height\n0:0 2\n0:8   1.50   linear   \n\n# the drop\n2:0 3\n# end\n"},
        {"a new last key goes after the last key",
         [](ZEB_KeyTrack& t) { t.Set(200, -1); },
         "# camera height\n0:8   1.50   linear   \n\n# the drop\n2:0 3\n3:8 -1\n# end\n"},
        {"a changed value keeps the key's interpolation and place",
         [](ZEB_KeyTrack& t) { t.Set(8, 0.5); },
         "# camera height\n0:8 0.5 linear\n\n# the drop\n2:0 3\n# end\n"},
        {"removing a key leaves the comments",
         [](ZEB_KeyTrack& t) {
             EXPECT_TRUE(t.Remove(128));
             // The key is already gone; removing at a row without a key reports false and changes
             // nothing.
             EXPECT_FALSE(t.Remove(128));
         },
         "# camera height\n0:8   1.50   linear   \n\n# the drop\n# end\n"},
        {"cycling goes step, linear, smooth, ramp, step",
         [](ZEB_KeyTrack& t) {
             EXPECT_TRUE(t.CycleInterpolation(128));
             // Row 129 has no key, so nothing may change there, not even the key one row before
             // it.
             EXPECT_FALSE(t.CycleInterpolation(129));
             // Three calls take the key at row 8 from linear through smooth and ramp to step,
             // which is why its line ends without a word.
             EXPECT_TRUE(t.CycleInterpolation(8));
             EXPECT_TRUE(t.CycleInterpolation(8));
             EXPECT_TRUE(t.CycleInterpolation(8));
         },
         "# camera height\n0:8 1.5\n\n# the drop\n2:0 3 linear\n# end\n"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        ZEB_KeyTrack track;
        std::vector<ZEB_KeysProblem> problems;
        // Each edit starts from its own reading of the file, so the cases do not build on one
        // another.
        ASSERT_TRUE(track.Read(file, &problems));
        edit.apply(track);
        EXPECT_EQ(track.Text(), edit.want);
        // What is written reads back as the keys the track holds.
        ZEB_KeyTrack again;
        // Guards against text that looks right but that the reader would refuse or take otherwise,
        // such as a key put in out of order.
        ASSERT_TRUE(again.Read(track.Text(), &problems));
        ASSERT_EQ(again.Keys().size(), track.Keys().size());
        for (size_t i = 0; i < again.Keys().size(); ++i) {
            EXPECT_EQ(again.Keys()[i].row, track.Keys()[i].row);
            EXPECT_EQ(again.Keys()[i].value, track.Keys()[i].value);
            EXPECT_EQ(again.Keys()[i].interpolation, track.Keys()[i].interpolation);
        }
    }

    // CR LF stays CR LF; a file without keys or a last line end gets them.
    ZEB_KeyTrack crlf;
    std::vector<ZEB_KeysProblem> problems;
    ASSERT_TRUE(crlf.Read("# a\r\n0:0 1\r\n", &problems));
    // The new line takes the line end that the file already uses; a bare LF here would leave the
    // file with mixed ends.
    crlf.Set(1, 2);
    EXPECT_EQ(crlf.Text(), "# a\r\n0:0 1\r\n0:1 2\r\n");
    ZEB_KeyTrack empty;
    ASSERT_TRUE(empty.Read("# nothing yet", &problems));
    // Row 130 is 2 x 64 + 2, so 2:2. There is no key to stand beside, so the new one goes to the
    // end, and the unfinished comment line first gets its line end; without it the key would
    // become part of the comment.
    empty.Set(130, 0.75);
    EXPECT_EQ(empty.Text(), "# nothing yet\n2:2 0.75\n");
    // Find gives the index in the list of keys, not the row, and -1 when no key stands at that
    // row.
    EXPECT_EQ(empty.Find(130), 0);
    EXPECT_EQ(empty.Find(131), -1);
}

// Loading from the demo folder, the current directory.
class KeysFiles : public testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next call reads it. An existing file is cut to nothing first.
    static void Write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

    // The folder's entries, "." and ".." left out.
    static std::vector<std::string> Entries(const char* folder = ".")
    {
        // In the order readdir gives them, which is unspecified: callers expecting more than one
        // name sort the list first.
        std::vector<std::string> names;
        DIR* listing = opendir(folder);
        while (const dirent* entry = readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(listing);
        return names;
    }

    // The tests use relative names, so this folder has to stay current for the whole test. The
    // fixture is built anew for each test, and a test that lists the folder expects nothing but
    // what it wrote itself.
    CurrentScratchFolder folder;
};

TEST_F(KeysFiles, SavingReplacesTheFileWholeWithItsPermissions)
{
    Write("cam.keys", "# cam\n0:0 1\n");
    // 0640 differs from the 0644 a new file gets under the usual umask and from the 0600 of a
    // temporary file made by mkstemp, so permissions that were not carried over would show.
    ASSERT_EQ(chmod("cam.keys", 0640), 0);
    ZEB_FnctKeys keys;
    // Blanks around the quoted name and the CR of a CR LF line do not belong to the name.
    ASSERT_EQ(keys.ReadParameters(" \"cam.keys\" \r"), 0);
    EXPECT_EQ(keys.fileName, "cam.keys");
    // A copy: functions that read the same file share one track, so an edit is made beside it and
    // not in it.
    ZEB_KeyTrack edited = keys.Track();
    edited.Set(128, 0.75);
    // Save returns the reason it failed, or an empty string once the file is written.
    EXPECT_EQ(edited.Save(keys.fileName), "");
    EXPECT_EQ(ReadText("cam.keys"), "# cam\n0:0 1\n2:0 0.75\n");
    struct stat status;
    ASSERT_EQ(stat("cam.keys", &status), 0);
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"cam.keys"}); // no part file left behind

    // A failed replacement leaves what was there, and no part file.
    ASSERT_EQ(mkdir("taken.keys", 0755), 0);
    EXPECT_EQ(edited.Save("taken.keys"), "it is no regular file");
    // The folder none does not exist, so the new bytes have nowhere to be written next to their
    // destination.
    EXPECT_NE(edited.Save("none/k.keys").find("cannot write beside it"), std::string::npos);
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"cam.keys", "taken.keys"}));
}

// Saving never replaces a link, nor a file its permissions make read-only: a
// link in the demo folder is written through to its target, one leading out of
// the folder is refused.
TEST_F(KeysFiles, SavingWritesThroughLinksAndLeavesReadOnlyFilesAlone)
{
    // A second folder that is not the current one, to have a target outside the demo folder.
    ScratchFolder elsewhere;
    Write(elsewhere / "out.keys", "0:0 1\n");
    ASSERT_EQ(mkdir("store", 0755), 0);
    Write("store/cam.keys", "0:0 1\n");
    Write("locked.keys", "0:0 1\n");
    // Renaming a file over another asks for write permission on the folder and not on the file
    // replaced, so a read-only file is spared only if its mode is looked at.
    ASSERT_EQ(chmod("locked.keys", 0444), 0);
    ASSERT_EQ(symlink("store/cam.keys", "cam.keys"), 0);
    ASSERT_EQ(symlink((elsewhere / "out.keys").c_str(), "out.keys"), 0);
    ZEB_KeyTrack track;
    std::vector<ZEB_KeysProblem> problems;
    ASSERT_TRUE(track.Read("0:0 2\n", &problems));
    struct Case {
        const char* name;
        std::string why;     // "" when saved
        // A null pointer where the file lies outside the folder; its bytes are checked after the
        // loop.
        const char* written; // the file that holds the bytes after
    };
    const Case cases[] = {
        {"cam.keys", "", "store/cam.keys"},
        {"locked.keys", "it is read-only", "locked.keys"},
        {"out.keys", "outside the demo folder", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = track.Save(c.name);
        // Needed beside the search below, because an empty string is found in any text: without
        // this line an unexpected failure of the first case would pass.
        EXPECT_EQ(why.empty(), c.why.empty()) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (c.written != nullptr) {
            EXPECT_EQ(ReadText(c.written), c.why.empty() ? "0:0 2\n" : "0:0 1\n");
        }
    }
    struct stat status;
    // lstat looks at the link itself, where stat would follow it to the target. A save that
    // renamed its new file over the link would leave a regular file here.
    ASSERT_EQ(lstat("cam.keys", &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadText(elsewhere / "out.keys"), "0:0 1\n");
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"cam.keys", "locked.keys", "out.keys", "store"}));
}

// A save over bytes that are no longer the file's (another program saved it while
// the new ones were written) writes nothing and leaves no part file; through a
// link the target is compared.
TEST_F(KeysFiles, ASaveOverBytesChangedMeanwhileWritesNothing)
{
    ASSERT_EQ(mkdir("store", 0755), 0);
    // The link is relative, so it leads to a file inside the demo folder, which saving allows.
    ASSERT_EQ(symlink("store/cam.keys", "cam.keys"), 0);
    ZEB_KeyTrack track;
    std::vector<ZEB_KeysProblem> problems;
    ASSERT_TRUE(track.Read("0:0 2\n", &problems));
    struct Case {
        const char* what;
        // onDisk is what the file holds when the save starts; holding is what the caller believes
        // it holds.
        std::string onDisk, holding;
        std::string why; // "" when saved
    };
    // The longer and the shorter file share all the bytes that both texts have, so comparing just
    // a common length would take them for unchanged.
    const Case cases[] = {
        {"the same bytes", "0:0 1\n", "0:0 1\n", ""},
        {"other bytes", "0:0 1\n1:0 5\n", "0:0 1\n", "it changed on disk meanwhile"},
        {"a longer file that starts alike", "0:0 1\n\n", "0:0 1\n", "it changed on disk meanwhile"},
        {"a shorter one", "0:0 1", "0:0 1\n", "it changed on disk meanwhile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each case, since a case that saves leaves the new bytes behind.
        Write("store/cam.keys", c.onDisk);
        bool changed = !c.why.empty();
        EXPECT_EQ(track.SaveOver("cam.keys", c.holding, &changed), c.why);
        EXPECT_EQ(changed, !c.why.empty());
        EXPECT_EQ(ReadText("store/cam.keys"), c.why.empty() ? "0:0 2\n" : c.onDisk);
        std::vector<std::string> entries = Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"cam.keys", "store"}));
        // The target's folder is listed as well as the link's, because a part file could be left
        // in either.
        EXPECT_EQ(Entries("store"), std::vector<std::string>{"cam.keys"}); // no part file left behind
    }
}

TEST_F(KeysFiles, SubfoldersAndQuotedNamesWithSpaces)
{
    ASSERT_EQ(mkdir("keys", 0755), 0);
    Write("keys/my cam.keys", "0:0 2\n");
    ZEB_FnctKeys keys;
    ASSERT_EQ(keys.ReadParameters("\"keys/my cam.keys\""), 0);
    // With a single key any time gives its value, so the tempo need not be set.
    keys.Update(100.0f);
    EXPECT_EQ(keys.GetValue(), 2.0f);
}

// A keys file costs its bytes, once: blank and comment lines nothing more, and
// every function reading the file shares one track of it.
TEST_F(KeysFiles, AFileIsHeldOnceAndItsBlankLinesCostOnlyTheirBytes)
{
    // The largest size that loads; the death test below uses one byte more.
    const size_t bytes = static_cast<size_t>(ZEB_KeyTrack::MaxFileBytes);
    std::string blank(bytes, '\n');
    // The last 11 bytes are 6 for the key line and 5 for a comment without a line end. All lines
    // before them are blank, one byte each, which makes about four million lines, the worst case
    // for anything stored per line.
    std::copy_n("0:0 1\n# end", 11, blank.end() - 11);
    Write("blank.keys", blank);
    // Large blocks are mapped apart from the heap's arena.
    const auto heapInUse = [] {
        // uordblks counts the bytes in use inside the arenas, hblkhd those in blocks mapped on
        // their own. A block of this size may land in either, so the two are added.
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    // Made before the first measurement, so that the function objects themselves are not counted
    // as part of the file's cost.
    std::vector<ZEB_FnctKeys> functions(40);
    const size_t before = heapInUse();
    for (ZEB_FnctKeys& keys : functions) ASSERT_EQ(keys.ReadParameters("\"blank.keys\""), 0);
    const size_t held = heapInUse() - before;
    // The file's bytes and a little: 2 x would be a second copy.
    EXPECT_LT(held, bytes + bytes / 4) << "bytes held for 40 functions reading one file of " << bytes;
    // Addresses are compared, not contents: equal copies would not do.
    for (const ZEB_FnctKeys& keys : functions) EXPECT_EQ(&keys.Track(), &functions[0].Track());
    EXPECT_EQ(functions[0].Track().Keys().size(), 1u);
    EXPECT_EQ(functions[0].Track().Text(), blank);

    // Changed on disk, the file is read anew, not taken for the track in use.
    Write("blank.keys", "0:0 2\n");
    ZEB_FnctKeys changed;
    ASSERT_EQ(changed.ReadParameters("\"blank.keys\""), 0);
    // The earlier functions are still alive and hold the old track, so its address cannot have
    // been reused for the new one.
    EXPECT_NE(&changed.Track(), &functions[0].Track());
    changed.Update(0.0f);
    EXPECT_EQ(changed.GetValue(), 2.0f);
}

using KeysFilesDeathTest = KeysFiles;

TEST_F(KeysFilesDeathTest, BadNamesAndFilesEndTheLoadNamingThem)
{
    // In this style the child process runs the test again from its start up to the statement that
    // should die, so the set-up below also runs in each child.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Write("bad.keys", "# header\n1:0 1\n0:0 2\n0:64 1\n0:1 zero\n");
    Write("Cam.keys", "0:0 1\n");
    Write("big.keys", "");
    // Extends the file to one byte over the limit without writing four megabytes.
    ASSERT_EQ(truncate("big.keys", ZEB_KeyTrack::MaxFileBytes + 1), 0);
    std::remove("pipe.keys");
    // Opening a FIFO for reading blocks until someone opens it for writing. The kind of file
    // therefore has to be known before a plain open, or the load would hang instead of ending.
    ASSERT_EQ(mkfifo("pipe.keys", 0600), 0);
    ScratchFolder elsewhere;
    Write(elsewhere / "x.keys", "0:0 1\n");
    ASSERT_EQ(symlink((elsewhere / "x.keys").c_str(), "out.keys"), 0);
    // Here a folder on the way is the link, so looking at the last part of the path alone would
    // not show that it leads outside.
    ASSERT_EQ(symlink(elsewhere.path.c_str(), "out"), 0);
    struct Case {
        const char* what;
        const char* text;
        // A regular expression, hence the escaped brackets and points; it is matched against what
        // the dying process prints to stderr.
        const char* pattern;
    };
    // The first case also shows that a line gives one reason: 0:1 zero stands after 1:0 as well,
    // yet its value alone is named. A file whose folder does not exist ends the load, unlike one
    // that is merely absent from an existing folder.
    const Case cases[] = {
        {"every bad line, then the summary", "\"bad.keys\"",
         "bad.keys:3: key 0:0 comes after 1:0 of line 2.*\nbad.keys:4: row 64 is past 63\n"
         "bad.keys:5: 'zero' is no number\nthe keys file bad.keys does not load, for the reasons above\n"
         "Error:\\[ZEB_Fonction\\] : keys file not valid: bad.keys\n"},
        {"a missing file in a missing folder", "\"none/x.keys\"",
         "none/x.keys: cannot read the keys file: no such file, nor its folder none\n"},
        {"a name in the wrong case", "\"cam.keys\"", "no such file \\(there is Cam.keys"},
        {"a folder", "\".\"", ".: cannot read the keys file: not a regular file"},
        {"a FIFO, which would wait for a writer", "\"pipe.keys\"",
         "pipe.keys: cannot read the keys file: not a regular file"},
        {"a file over the limit", "\"big.keys\"",
         "big.keys: a keys file of 4194305 bytes is over the limit of 4194304"},
        {"no quotes", "cam.keys", "must stand in double quotes"},
        {"no closing quote", "\"cam.keys", "must stand in double quotes"},
        {"text after the name", "\"Cam.keys\" 2", "nothing may follow"},
        {"an empty name", "\"\"", "the keys file's name is empty"},
        {"an absolute path", "\"/etc/passwd\"", "must lie inside the demo folder, not at an absolute path"},
        {"a path going up", "\"keys/../../x.keys\"", "its path may not go up with \\.\\."},
        {"a path starting up", "\"../x.keys\"", "its path may not go up"},
        {"a link out of the demo folder", "\"out.keys\"",
         "the keys file out.keys leads to .*, outside the demo folder"},
        {"a folder linked out of it", "\"out/x.keys\"",
         "the keys file out/x.keys leads to .*, outside the demo folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FATAL_DIAGNOSED(ZEB_FnctKeys().ReadParameters(c.text), c.pattern);
    }
    // A file that does not exist yet starts a track without keys.
    ZEB_FnctKeys fresh;
    EXPECT_EQ(fresh.ReadParameters("\"none.keys\""), 0);
    // Lets a caller tell a file still to be made from one that exists without keys; both give the
    // value 0.
    EXPECT_TRUE(fresh.FileMissing());
    EXPECT_TRUE(fresh.Track().Keys().empty());
    fresh.Update(3.0f);
    EXPECT_EQ(fresh.GetValue(), 0.0f);
    // ".." only as a whole part of the path; a link inside the folder is read through.
    Write("..a.keys", "0:0 1\n");
    // The name begins with two points but is not a step up, so a search for them anywhere in the
    // path would refuse it wrongly.
    EXPECT_EQ(ZEB_FnctKeys().ReadParameters("\"..a.keys\""), 0);
    ASSERT_EQ(symlink("..a.keys", "in.keys"), 0);
    EXPECT_EQ(ZEB_FnctKeys().ReadParameters("\"in.keys\""), 0);
}

} // namespace
