// The sync editors' project files: the layout written, both layouts read back
// (keys in row order whatever the file's), and malformed files refused at their
// line with the reason.
#include "startup/ZEB_SyncProject.h"

#include <gtest/gtest.h>

namespace {

// Flattens a track's keys into one string, in the order the track holds them, so a single
// comparison covers count, order, position, value and interpolation. Each key ends in ";", the
// last one too, and a track without keys gives "". The two reading tests below compare projects
// through it, while the refusal test needs only the reported problem.
std::string Keys(const ZEB_KeyTrack& track)
{
    std::string text;
    for (const ZEB_Key& key : track.Keys()) text += ZEB_KeyTrack::KeyLine(key) + ";";
    return text;
}

TEST(SyncProject, WrittenAndReadBack)
{
    ZEB_KeyTrack level;
    std::vector<ZEB_KeysProblem> problems;
    // The track comes from its text form, where a position is two numbers and the interpolation
    // word may be left out, as on the second key.
    ASSERT_TRUE(level.Read("# dark\n0:0 0 linear\n2:0 0.75\n", &problems));
    const std::vector<ZEB_ProjectTrack> tracks = {{"level", level, 0}, {"a<b & \"c\"", ZEB_KeyTrack(), 0}};
    const std::string text = SyncProjectText(4529, tracks);
    // The whole text is compared, so line breaks and attribute order count too. Position 2:0
    // becomes row 2 x 64 + 0 = 128; "linear" is written as 1 and a key without a word as 0. A
    // track without keys still gets its opening and closing tags.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"4529\">\n<tracks>\n"
                    "<track name=\"level\">\n<key row=\"0\" value=\"0\" interpolation=\"1\"/>\n"
                    "<key row=\"128\" value=\"0.75\" interpolation=\"0\"/>\n</track>\n"
                    "<track name=\"a&lt;b &amp; &quot;c&quot;\">\n</track>\n</tracks>\n</sync>\n");
    std::vector<ZEB_ProjectTrack> read;
    ZEB_KeysProblem problem;
    ASSERT_TRUE(ReadSyncProject(text, &read, &problem)) << problem.line << ": " << problem.reason;
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "level");
    EXPECT_EQ(Keys(read[0].keys), "0:0 0 linear;2:0 0.75;");
    EXPECT_EQ(read[1].name, "a<b & \"c\"");
    EXPECT_TRUE(read[1].keys.Keys().empty());
}

TEST(SyncProject, TheGroupedLayoutWithSixDecimalsAndKeysInAnyOrder)
{
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<!-- saved by an editor -->\n"
                             "<rootElement rows=\"10000\" startRow=\"0\" endRow=\"10000\" highlightRowStep=\"8\">\n"
                             "  <tracks>\n"
                             "    <group name=\"camera\">\n"
                             "      <track name=\"camera:height\" folded=\"0\" muteKeyCount=\"0\" color=\"ff00ff\">\n"
                             "        <key row='70' value=\"-1.500000\" interpolation=\"3\"/>\n"
                             "        <key row=\"4\" value=\"0.250000\" interpolation=\"2\" />\n"
                             "      </track>\n"
                             "    </group>\n"
                             "    <track name=\"fade&#33;\"/>\n"
                             "  </tracks>\n"
                             "  <bookmarks><bookmark row=\"64\"/></bookmarks>\n"
                             "</rootElement>\n";
    std::vector<ZEB_ProjectTrack> read;
    ZEB_KeysProblem problem;
    ASSERT_TRUE(ReadSyncProject(text, &read, &problem)) << problem.line << ": " << problem.reason;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "camera:height");
    EXPECT_EQ(read[0].line, 6);
    // Row 70 is 64 + 6, hence 1:6, and comes second although the file lists it first.
    // Interpolation 2 reads as smooth and 3 as ramp, and the trailing zeros of the values are
    // gone.
    EXPECT_EQ(Keys(read[0].keys), "0:4 0.25 smooth;1:6 -1.5 ramp;");
    // The character reference &#33; is "!", and a self-closed track counts as a track.
    EXPECT_EQ(read[1].name, "fade!");
}

TEST(SyncProject, MalformedFilesAreRefusedAtTheirLine)
{
    const auto project = [](const std::string& inside) {
        return "<sync rows=\"10\">\n<tracks>\n<track name=\"t\">\n" + inside + "</track>\n</tracks>\n</sync>\n";
    };
    // Lines count from 1. An element left open is reported where it opened, not at the end of the
    // text, and a repeated key or track at its second occurrence, with the first one's line in the
    // reason.
    const struct {
        std::string text;
        int line;
        const char* why;
    } cases[] = {
        {project("<key row=\"1\" value=\"2\" interpolation=\"4\"/>\n"), 4, "interpolation \"4\" is none of 0, 1, 2, 3"},
        {project("<key row=\"-1\" value=\"2\"/>\n"), 4, "row \"-1\" is no row"},
        {project("<key row=\"1\" value=\"two\"/>\n"), 4, "'two' is no number"},
        {project("<key row=\"1\"/>\n"), 4, "a <key> without a row or a value"},
        {project("<key row=\"1\" value=\"1\"/>\n<key row=\"1\" value=\"2\"/>\n"), 5,
         "a second key at row 1, after line 4"},
        {project("<track name=\"u\">\n"), 4, "a <track> inside a <track>"},
        {project("<key row=\"1\" value=\"1\">\n"), 5, "</track> closes <key> of line 4"},
        {"<sync>\n<key row=\"1\" value=\"1\"/>\n</sync>\n", 2, "a <key> outside a <track>"},
        {"<sync>\n<tracks>\n<track>\n</track>\n</tracks>\n</sync>\n", 3, "a <track> without a name"},
        {"<sync>\n<track name=\"a\"/>\n<track name=\"a\"/>\n</sync>\n", 3, "track \"a\" again, after line 2"},
        {"<sync>\n<tracks>\n", 2, "<tracks> is never closed"},
        {"<sync rows=\"10>\n</sync>\n", 1, "the value of rows never ends"},
        {"<!DOCTYPE sync>\n<sync/>\n", 1, "a DTD or CDATA section"},
        {"<sync>\n<track name=\"&bogus;\"/>\n</sync>\n", 2, "an unknown entity in the value of name"},
        {"just words\n", 1, "no XML in the file"},
    };
    for (const auto& c : cases) {
        std::vector<ZEB_ProjectTrack> read;
        ZEB_KeysProblem problem;
        EXPECT_FALSE(ReadSyncProject(c.text, &read, &problem)) << c.why;
        EXPECT_EQ(problem.line, c.line) << c.why;
        // A substring match: the reason may say more than the expected words.
        EXPECT_NE(problem.reason.find(c.why), std::string::npos) << problem.reason;
        // Holds even where a good track came before the error, as with the repeated track "a": a
        // refused file hands over no tracks.
        EXPECT_TRUE(read.empty());
    }
}

} // namespace
