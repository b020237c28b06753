// The sync editors' protocol as bytes: the demo's commands laid out as the
// editors read them, and the editor's commands read back, refused when broken,
// and waited for when only their start came.
#include "base/ZEB_SyncProtocol.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Bytes = std::vector<uint8_t>;

// The Append functions add to the end of the buffer, so two commands in a row also show that
// nothing lies between them.
TEST(SyncProtocol, TheDemosCommandsAreBigEndianAsTheEditorsReadThem)
{
    Bytes out;
    ZEB_Sync::AppendGetTrack("cam", &out);
    ZEB_Sync::AppendSetRow(0x01020304, &out);
    // Command 2 carries the name's length in four bytes, then its letters without a closing zero.
    // Command 3 follows at once with its row, highest byte first.
    EXPECT_EQ(out, (Bytes{2, 0, 0, 0, 3, 'c', 'a', 'm', 3, 1, 2, 3, 4}));
    out.clear();
    ZEB_Sync::AppendSetKey(1, 258, 0.75f, 2, &out); // 0.75f is 0x3F400000
    // Command 0, then track 1, row 258 as 1 * 256 + 2, the four bytes of the float and a single
    // byte for the interpolation.
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 1, 0, 0, 1, 2, 0x3F, 0x40, 0, 0, 2}));
    EXPECT_EQ(ZEB_Sync::DemoGreeting.size(), 19u);
    EXPECT_EQ(ZEB_Sync::EditorGreeting.size(), 12u);
}

// Six commands lie in one buffer, as a stream may deliver them, and are decoded one after the
// other.
TEST(SyncProtocol, EditorCommandsReadBackAndWaitForTheirLastByte)
{
    Bytes all;
    ZEB_Sync::AppendSetKey(1, 130, -2.5f, 3, &all);
    ZEB_Sync::AppendDeleteKey(0, 7, &all);
    ZEB_Sync::AppendSetRow(4096, &all);
    ZEB_Sync::AppendPause(true, &all);
    ZEB_Sync::AppendPause(false, &all);
    ZEB_Sync::AppendSaveTracks(&all);
    std::vector<ZEB_Sync::EditorCommand> read;
    size_t at = 0;
    while (at < all.size()) {
        // Every shorter start of the next command waits for more.
        ZEB_Sync::EditorCommand command;
        size_t used = 0;
        std::string why;
        // Grows the input byte by byte until the decoder stops asking for more, which gives the
        // command's exact length.
        size_t length = 1;
        while (ZEB_Sync::DecodeEditorCommand(all.data() + at, length, 2, &command, &used, &why) ==
               ZEB_Sync::Decoded::NeedMore)
            ++length;
        // Decodes again with everything that follows in view. The same number of bytes must be
        // used, or the decoder would reach into the next command. The 2 is the number of tracks
        // asked for, so tracks 0 and 1 are valid.
        ASSERT_EQ(ZEB_Sync::DecodeEditorCommand(all.data() + at, all.size() - at, 2, &command, &used, &why),
                  ZEB_Sync::Decoded::Command)
            << why;
        EXPECT_EQ(used, length);
        read.push_back(command);
        at += used;
    }
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0].command, ZEB_Sync::Command::SetKey);
    EXPECT_EQ(read[0].track, 1u);
    EXPECT_EQ(read[0].row, 130u);
    EXPECT_EQ(read[0].value, -2.5f);
    EXPECT_EQ(read[0].interpolation, 3);
    EXPECT_EQ(read[1].command, ZEB_Sync::Command::DeleteKey);
    EXPECT_EQ(read[1].row, 7u);
    EXPECT_EQ(read[2].command, ZEB_Sync::Command::SetRow);
    EXPECT_EQ(read[2].row, 4096u);
    EXPECT_TRUE(read[3].paused);
    EXPECT_FALSE(read[4].paused);
    EXPECT_EQ(read[5].command, ZEB_Sync::Command::SaveTracks);
}

TEST(SyncProtocol, BrokenEditorCommandsAreRefusedWithTheReason)
{
    // Builds a whole key command at row 0, so that a case differs from a valid one in a single
    // field.
    const auto key = [](uint32_t track, float value, uint8_t interpolation) {
        Bytes out;
        ZEB_Sync::AppendSetKey(track, 0, value, interpolation, &out);
        return out;
    };
    // With two tracks asked, track 2 is the first one out of range. Interpolation 4 is likewise
    // the first beyond the 3 accepted above.
    const struct {
        Bytes bytes;
        const char* why;
    } cases[] = {
        {{9}, "unknown command 9"},
        {{2, 0xFF, 0xFF, 0xFF, 0xFF}, "GET_TRACK comes from the demo"}, // a name of 4 GB, never read
        {key(2, 1.0f, 0), "track 2 was never asked for (2 tracks asked)"},
        {Bytes{1, 0, 0, 0, 5, 0, 0, 0, 0}, "track 5 was never asked for"},
        {key(0, std::numeric_limits<float>::quiet_NaN(), 0), "no finite number"},
        {key(0, std::numeric_limits<float>::infinity(), 0), "no finite number"},
        {key(0, 1.0f, 4), "unknown interpolation 4"},
        {{4, 2}, "PAUSE is neither 0 nor 1 but 2"},
    };
    for (const auto& c : cases) {
        ZEB_Sync::EditorCommand command;
        size_t used = 0;
        std::string why;
        EXPECT_EQ(ZEB_Sync::DecodeEditorCommand(c.bytes.data(), c.bytes.size(), 2, &command, &used, &why),
                  ZEB_Sync::Decoded::Bad)
            << c.why;
        // Only a part of the message has to match, so it may say more than the case lists.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(SyncProtocol, TheEditorsGreetingIsKnownFromItsFirstWrongByte)
{
    // "hello, de" may still become the greeting and is accepted as incomplete. "HELLO" is just as
    // short but is refused at once, without waiting for twelve bytes.
    const std::string answers[] = {"hello, demo!", "hello, de", "hello, demo?", "HELLO"};
    const bool reads[] = {true, true, false, false};
    const bool complete[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        bool whole = false;
        EXPECT_EQ(ZEB_Sync::ReadsAsEditorGreeting(reinterpret_cast<const uint8_t*>(answers[i].data()),
                                                  answers[i].size(), &whole),
                  reads[i])
            << answers[i];
        // Whether the greeting is complete is compared only for answers that read as one.
        if (reads[i]) {
            EXPECT_EQ(whole, complete[i]) << answers[i];
        }
    }
}

TEST(SyncProtocol, AValueIsTheShortestDecimalOfTheFloatAsAFileReadsIt)
{
    // Widening 0.1f directly would give about 0.10000000149, which is not the double 0.1.
    EXPECT_EQ(ZEB_Sync::KeyValueOf(0.1f), 0.1);
    EXPECT_EQ(ZEB_Sync::KeyValueOf(0.75f), 0.75);
    EXPECT_EQ(ZEB_Sync::KeyValueOf(-3.0e-7f), -3.0e-7);
    // A float has 24 bits of precision, so 16777217 is already rounded to 16777216 in the literal.
    EXPECT_EQ(ZEB_Sync::KeyValueOf(16777217.0f), 16777216.0);
    EXPECT_EQ(static_cast<float>(ZEB_Sync::KeyValueOf(0.3f)), 0.3f);
    // Eight digits are needed here: 0.3333333 would read back as a different float.
    EXPECT_EQ(ZEB_Sync::KeyValueOf(1.0f / 3.0f), 0.33333334);
}

} // namespace
