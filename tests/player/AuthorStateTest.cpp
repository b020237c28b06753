// The author mode's state file: bookmarks and loop written in one step and read
// back, what is not understood left out, a missing file an empty state.
#include "player/ZEB_AuthorState.h"

#include "music/Mp3Fixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(AuthorState, WrittenInOneStepAndReadBack)
{
    CurrentScratchFolder folder;
    EXPECT_EQ(ReadAuthorState(AuthorStateFile), ZEB_AuthorState{}) << "no file yet";
    const ZEB_AuthorState state{{32, 96, 64000064}, 40, 900, true};
    ASSERT_EQ(WriteAuthorState(AuthorStateFile, state), "");
    EXPECT_EQ(ReadText(AuthorStateFile), "# zebplayer --edit: this demo's bookmarks (rows) and loop (ticks)\n"
                                         "bookmark 32\nbookmark 96\nbookmark 64000064\nloop 40 900 on\n");
    EXPECT_EQ(ReadAuthorState(AuthorStateFile), state);
    // Edited by hand: lines out of order, twice, damaged or unknown are mended or left out.
    std::ofstream(AuthorStateFile) << "bookmark 96\r\nbookmark 7\nbookmark 7\nbookmark -3\nbookmark 5 6\n"
                                      "loop 900 40 on\nbookmark\nwhat is this\n";
    const ZEB_AuthorState mended = ReadAuthorState(AuthorStateFile);
    EXPECT_EQ(mended.bookmarks, (std::vector<int64_t>{7, 96}));
    EXPECT_EQ(mended.loopIn, 900);
    EXPECT_EQ(mended.loopOut, 40);
    EXPECT_FALSE(mended.looping) << "in after out is no loop";
    // A file over the limit is not read.
    std::ofstream(AuthorStateFile) << std::string(MaxAuthorStateBytes, '#') << "\nbookmark 1\n";
    EXPECT_EQ(ReadAuthorState(AuthorStateFile), ZEB_AuthorState{});
}
