// The sync editor's link against the fake editor: an absent editor said once and
// tried every second, the greeting, a flood taken in steps, and a table of hostile
// peers, each dropped with one line saying why while Poll never waits.
#include "player/ZEB_SyncLink.h"

#include "player/FakeSyncEditor.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Written(std::FILE* file)
{
    return WrittenTo(file);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class SyncLinkTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(log, nullptr); }
    void TearDown() override { std::fclose(log); }

    // Polls the link a tick apart, stepping the editor between, until done() or
    // polls run out; the commands read are kept. True when done() came.
    bool PollUntil(ZEB_SyncLink& link, FakeSyncEditor* editor, const std::function<bool()>& done, int polls,
                   bool answer = true)
    {
        for (int i = 0; i < polls; ++i) {
            ++now;
            events.push_back(link.Poll(now, &commands));
            read.insert(read.end(), commands.begin(), commands.end());
            if (editor != nullptr) {
                editor->Accept();
                editor->Step(answer);
            }
            if (done()) return true;
        }
        return false;
    }

    std::FILE* log = std::tmpfile();
    int32_t now = 1000;
    std::vector<ZEB_Sync::EditorCommand> commands;
    std::vector<ZEB_Sync::EditorCommand> read;
    std::vector<ZEB_SyncLink::Event> events;
};

TEST(SyncAddress, HostAndPortAsWrittenOrTheLoopbackDefault)
{
    const struct {
        const char* text;
        const char* host;
        uint16_t port;
        const char* why;
    } cases[] = {
        {"", "127.0.0.1", 1338, ""},
        {"192.168.1.20:1400", "192.168.1.20", 1400, ""},
        {"studio", "studio", 1338, ""},
        {"[::1]:1339", "::1", 1339, ""},
        {"127.0.0.1:0", "", 0, "is no port"},
        {"127.0.0.1:70000", "", 0, "is no port"},
        {"127.0.0.1:12ab", "", 0, "is no port"},
        {":1338", "", 0, "names no host"},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        const std::string why = ZEB_SyncLink::ReadAddress(c.text, &host, &port);
        if (*c.why == '\0') {
            EXPECT_EQ(why, "") << c.text;
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
}

TEST_F(SyncLinkTest, NoEditorIsSaidOnceTriedEverySecondAndTakenWhenItComes)
{
    uint16_t port = 0;
    {
        FakeSyncEditor reserved; // a port nobody listens on once it closes
        port = reserved.Port();
    }
    ZEB_SyncLink link("127.0.0.1", port, log);
    ASSERT_EQ(link.Resolve(), "");
    const std::string absent = "zebplayer: sync: no editor at 127.0.0.1:" + std::to_string(port) +
                               "; trying again every second\n";
    EXPECT_FALSE(PollUntil(
        link, nullptr, [&] { return link.Connected(); }, 3 * ZEB_SyncLink::RetryTicks));
    EXPECT_EQ(Count(Written(log), absent), 1u) << Written(log);

    auto listening = std::make_unique<FakeSyncEditor>(port);
    FakeSyncEditor& editor = *listening;
    ASSERT_TRUE(editor.Listening());
    const int32_t since = now;
    ASSERT_TRUE(PollUntil(
        link, &editor, [&] { return link.Connected(); }, 4 * ZEB_SyncLink::RetryTicks));
    EXPECT_LE(now - since, ZEB_SyncLink::RetryTicks + 2) << "tries come a second apart";
    EXPECT_EQ(events.back(), ZEB_SyncLink::Event::Connected);
    EXPECT_NE(Written(log).find("zebplayer: sync: connected to the editor at 127.0.0.1:" + std::to_string(port)),
              std::string::npos);

    // Tracks asked and rows sent reach the editor in order.
    link.AskTrack("cam");
    link.AskTrack("glow");
    link.SendRow(130);
    ASSERT_TRUE(PollUntil(
        link, &editor, [&] { return editor.rows.size() == 1; }, 100));
    EXPECT_EQ(editor.tracks, (std::vector<std::string>{"cam", "glow"}));
    EXPECT_EQ(editor.rows, std::vector<uint32_t>{130});
    EXPECT_EQ(link.TracksAsked(), 2u);

    // The editor goes: said, and said absent again, once.
    listening.reset();
    ASSERT_TRUE(PollUntil(
        link, nullptr, [&] { return !link.Connected(); }, 100));
    EXPECT_EQ(events.back(), ZEB_SyncLink::Event::Lost);
    EXPECT_NE(Written(log).find("the editor at 127.0.0.1:" + std::to_string(port) + " closed the link\n"),
              std::string::npos);
    PollUntil(
        link, nullptr, [] { return false; }, 3 * ZEB_SyncLink::RetryTicks);
    EXPECT_EQ(Count(Written(log), absent), 2u) << Written(log);
}

// Each peer breaks the protocol its own way; each is dropped with its reason and
// the link tries again, and a good editor after them is taken.
TEST_F(SyncLinkTest, HostilePeersAreDroppedWithTheReason)
{
    const auto key = [](uint32_t track, float value) {
        Bytes out;
        ZEB_Sync::AppendSetKey(track, 0, value, 0, &out);
        return out;
    };
    const Bytes greeting(ZEB_Sync::EditorGreeting.begin(), ZEB_Sync::EditorGreeting.end());
    const auto greeted = [&](Bytes then) {
        Bytes out = greeting;
        out.insert(out.end(), then.begin(), then.end());
        return out;
    };
    const struct {
        const char* peer;
        Bytes sent;  // in place of the fake's own greeting
        bool closes; // then closes the link
        const char* why;
    } cases[] = {
        {"another greeting",
         {'h', 'e', 'l', 'l', 'o', ',', ' ', 'd', 'm'},
         false,
         "its greeting is not \"hello, demo!\""},
        {"silent", {}, false, "it did not answer the greeting within 5 seconds"},
        {"garbage", greeted({0xFF, 0x13, 0x37}), false, "unknown command 255"},
        {"a name of 4 GB", greeted({2, 0xFF, 0xFF, 0xFF, 0xFF}), false,
         "GET_TRACK comes from the demo, never from the editor"},
        {"a track never asked for", greeted(key(1, 1.0f)), false, "track 1 was never asked for (1 tracks asked)"},
        {"a NaN", greeted(key(0, std::numeric_limits<float>::quiet_NaN())), false,
         "the value of a key is no finite number"},
        {"half a command", greeted({0, 0, 0, 0}), true, "it closed the link in the middle of a command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer);
        FakeSyncEditor editor;
        ZEB_SyncLink link("127.0.0.1", editor.Port(), log);
        ASSERT_EQ(link.Resolve(), "");
        ASSERT_TRUE(PollUntil(
            link, &editor, [&] { return editor.greeted; }, 100, false));
        editor.Send(c.sent);
        if (c.closes) editor.Close();
        // The link asks for one track once greeted, as the player does.
        const std::string drop = "zebplayer: sync: dropped the editor at " + link.Address() + ": " + c.why + "\n";
        ASSERT_TRUE(PollUntil(
            link, &editor,
            [&] {
                if (link.Connected() && link.TracksAsked() == 0) link.AskTrack("cam");
                return Written(log).find(drop) != std::string::npos;
            },
            ZEB_SyncLink::GreetingTicks + 100, false))
            << Written(log);
        EXPECT_FALSE(link.Connected());
        EXPECT_EQ(Count(Written(log), "dropped the editor"), 1u) << Written(log);
        // A good editor next: taken a second later.
        ASSERT_TRUE(PollUntil(
            link, &editor, [&] { return link.Connected(); }, 4 * ZEB_SyncLink::RetryTicks));
        std::rewind(log);
        ASSERT_EQ(ftruncate(fileno(log), 0), 0);
    }
}

TEST_F(SyncLinkTest, AnEditorThatReadsNothingIsDroppedAtTheLimit)
{
    FakeSyncEditor editor(0, 4096);
    ZEB_SyncLink link("127.0.0.1", editor.Port(), log);
    ASSERT_EQ(link.Resolve(), "");
    ASSERT_TRUE(PollUntil(
        link, &editor, [&] { return link.Connected(); }, 100));
    // From here the editor reads nothing; the rows pile up in the socket and then
    // in the link, which gives up past its limit.
    int rows = 0;
    const int most = 64 << 20;
    while (link.Connected() && rows < most) {
        for (int i = 0; i < 1000; ++i) link.SendRow(static_cast<uint32_t>(rows++));
        ++now;
        link.Poll(now, &commands);
    }
    EXPECT_FALSE(link.Connected());
    EXPECT_NE(Written(log).find("it reads nothing: "), std::string::npos) << Written(log);
}

TEST_F(SyncLinkTest, AFloodIsTakenInStepsAndWhole)
{
    FakeSyncEditor editor;
    ZEB_SyncLink link("127.0.0.1", editor.Port(), log);
    ASSERT_EQ(link.Resolve(), "");
    ASSERT_TRUE(PollUntil(
        link, &editor, [&] { return link.Connected(); }, 100));
    const uint32_t count = 3 * ZEB_SyncLink::MaxCommandsPerPoll + 7;
    Bytes flood;
    for (uint32_t row = 0; row < count; ++row) ZEB_Sync::AppendSetRow(row, &flood);
    editor.Send(flood);
    size_t most = 0;
    ASSERT_TRUE(PollUntil(
        link, &editor,
        [&] {
            most = std::max(most, commands.size());
            return read.size() >= count;
        },
        1000));
    EXPECT_EQ(most, ZEB_SyncLink::MaxCommandsPerPoll);
    ASSERT_EQ(read.size(), count);
    for (uint32_t row = 0; row < count; ++row) ASSERT_EQ(read[row].row, row);
}

} // namespace
