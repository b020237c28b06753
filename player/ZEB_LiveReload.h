// Live reload for the author mode: watches Engine.ini, the script it names and every
// file the script names, and when one changes runs the demo check
// (startup/ZEB_DemoCheck.h) on the new demo on a thread of its own, in this
// process, while the player goes on playing. Loading errors that end a plain run
// (a bad Engine.ini, an unknown box type) come back from it as its problems; the
// player loads the new script only after a check without errors. The check's
// problems, warnings included, are kept for the overlay until the next change.
#pragma once

#include "engine/ZEB_ScriptCheck.h"
#include "startup/ZEB_DemoCheck.h"

#include <atomic>
#include <thread>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class ZEB_LiveReload {
public:
    // Most files watched (a script naming more gets a message and the first ones
    // watched), files looked at per look (a long list is gone through over several
    // looks, so that no frame waits for thousands of stats), and most bytes of a
    // check's report kept.
    static constexpr int MaxWatched = 65536;
    static constexpr int StampsPerPoll = 2048;
    static constexpr int MaxReport = 4096;
    // Ticks (1/50 s) between two looks at the files.
    static constexpr int32_t PollTicks = 5;

    enum class Step {
        Nothing, // no change, or a check still running
        Clean,   // a change passed its check (warnings aside): load it now
        Broken   // a change failed its check: Report() says why
    };

    // soundtrack measures and tries the demo's soundtrack for the check: one of its
    // own (Mp3CheckingSoundtrack), since the check runs beside the one playing.
    explicit ZEB_LiveReload(ZEB_Soundtrack* soundtrack);
    ~ZEB_LiveReload(); // waits for a check still running
    ZEB_LiveReload(const ZEB_LiveReload&) = delete;
    ZEB_LiveReload& operator=(const ZEB_LiveReload&) = delete;

    // Takes the files to watch from the open demo's settings and its script as it
    // is now. A name watched before stays watched while the script still names it,
    // whatever stands in its place meanwhile (a folder, nothing).
    void Watch();
    // The names watched, Engine.ini first.
    std::vector<std::string> WatchedPaths() const;
    // Call once per frame. Looks at the files every PollTicks; on a change ends any
    // check under way and starts one; reports a finished check.
    Step Poll();
    // After Clean: true when the files are still those the check saw (a change in
    // between starts another check instead of loading).
    bool StillAsChecked();
    // The files seen changed since the last load, as "a.keys, script.txt", in the
    // order seen.
    std::string ChangedFiles() const;
    // After the checked files are loaded: watches the files of the new Engine.ini
    // and script, as the check saw them, so that a change made during the loading
    // is checked next.
    void WatchLoaded();

    // The player itself has just written bytes to path (the key editor): when the
    // file still holds them, its new state is the one watched, and the one a
    // running check is taken to have seen, so that the write starts no check and a
    // change checked meanwhile still loads. A file that holds anything else by now
    // was changed by another program and is checked as any change is.
    void Accept(const std::string& path, std::string_view bytes);

    // Checks the files as they are now and waits for the result (the author mode's
    // first loading): Clean or Broken.
    Step CheckNow();

    // The last check's problems, one line each ("script.txt:12: warning: ..."); the
    // same as a list.
    const std::string& Report() const { return report; }
    const std::vector<ZEB_CheckProblem>& Problems() const { return problems; }
    // Wall-clock length of the last finished check, in ms.
    double CheckMilliseconds() const { return checkMilliseconds; }
    bool Checking() const { return checker.joinable(); }

private:
    struct Stamp {
        std::string path;
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    static Stamp StampOf(const std::string& path);
    static bool Same(const Stamp& a, const Stamp& b);
    // Looks at the next StampsPerPoll watched files; true when one has changed.
    bool Changed();
    void StartCheck();
    void EndCheck(); // waits for a check under way, and forgets it
    // Clean or Broken once the running check has ended.
    Step CollectCheck();

    ZEB_Soundtrack* soundtrack;
    std::vector<Stamp> watched;
    size_t nextStamp = 0;       // where the next look at the files starts
    std::vector<Stamp> checked; // the stamps when the running check began
    std::vector<std::string> changes; // seen changed since the last load
    int32_t lastPoll = 0;
    bool polled = false;
    std::thread checker;
    std::atomic<bool> checkDone{false};
    bool checkAgain = false; // a change came while the running check read the files
    ZEB_DemoCheck result;
    std::string report;
    std::vector<ZEB_CheckProblem> problems;
    std::chrono::steady_clock::time_point checkStarted{};
    double checkMilliseconds = 0.0;
};
