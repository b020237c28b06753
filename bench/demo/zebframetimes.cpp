// zebframetimes: renders a demo in this process at 50 frames a second of demo time,
// writing nothing, and reports what each frame cost in wall time: the median, the
// 99th percentile, the worst frame, the costliest seconds, the whole run and its
// processor time, and on demand the mean of each scene the script marks.
#include "DemoRun.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Services.h"
#include "base/ZEB_Workers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

const char* const Usage = "usage: zebframetimes [--demo DIR] [--threads N] [--runs N] [--worst N] [--scenes]\n"
                          "       zebframetimes --help\n"
                          "\n"
                          "Renders the demo in the current folder (or in DIR) frame by frame, as zebrender\n"
                          "does without --out, and prints the cost of its frames in milliseconds of wall\n"
                          "time: p50, p99, the worst frame, the N costliest seconds (default 3) and the total,\n"
                          "then the processor time of a run (user and system, every thread).\n"
                          "With --runs N the demo is rendered N times (default 1) and each frame counts its\n"
                          "cheapest run, which leaves out most of what other programs on the machine cost.\n"
                          "--threads N sets the worker threads of the boxes (default: the cores, at most 8).\n"
                          "--scenes adds the mean frame of each scene, from the script's comment lines\n"
                          "\"; NAME: patterns A to B, from S s to E s\" (or \"to the end\").\n"
                          "--loops adds, for each call site of the boxes' loops, their mean estimated and\n"
                          "measured cost and the threads they used, costliest first.\n";

struct Options {
    std::string demo = ".";
    int runs = 1;
    int threads = 0; // 0: the default
    int worstSeconds = 3;
    bool scenes = false;
    bool loops = false;
};

// A whole number from min to max, or false after a line on standard error.
bool ReadCount(const char* option, const char* text, long min, long max, int* value)
{
    // An end equal to text means no digit was read, and a character left at end means trailing
    // text, as in "12x". A number too large for long comes back as LONG_MAX or LONG_MIN, which the
    // range test refuses.
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < min || n > max) {
        std::fprintf(stderr, "zebframetimes: %s takes %ld to %ld, not %s\n", option, min, max, text);
        return false;
    }
    *value = static_cast<int>(n);
    return true;
}

// 0 to go on, else the exit status.
int Parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(Usage, stdout);
            return -1;
        } else if (arg == "--demo" && hasValue) {
            options->demo = argv[++i];
        } else if (arg == "--threads" && hasValue) {
            if (!ReadCount("--threads", argv[++i], 1, MaxWorkerThreads, &options->threads)) return 2;
        } else if (arg == "--runs" && hasValue) {
            if (!ReadCount("--runs", argv[++i], 1, 100, &options->runs)) return 2;
        } else if (arg == "--scenes") {
            options->scenes = true;
        } else if (arg == "--loops") {
            options->loops = true;
        } else if (arg == "--worst" && hasValue) {
            if (!ReadCount("--worst", argv[++i], 0, 300, &options->worstSeconds)) return 2;
        } else {
            std::fprintf(stderr, "zebframetimes: unknown or incomplete argument %s\n%s", arg.c_str(), Usage);
            return 2;
        }
    }
    return 0;
}

int64_t Nanoseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
}

double Milliseconds(int64_t ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The value at fraction q of the sorted costs (nearest rank).
int64_t Percentile(const std::vector<int64_t>& sorted, double q)
{
    // Adding 0.5 before the cast rounds to the nearest rank, counted from 1. With 200 costs, q =
    // 0.99 gives rank 198, which is sorted[197]. The next line keeps the index inside the vector,
    // which must not be empty.
    const size_t rank = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.5);
    return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The processor time this process has used so far, every thread, user and system.
int64_t ProcessorNanoseconds(int64_t* userNs)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_usec * 1000; };
    *userNs = ns(usage.ru_utime);
    return *userNs + ns(usage.ru_stime);
}

// A stretch of the demo the script marks with a comment line before its wiring.
struct Scene {
    std::string name;
    int32_t first = 0;       // its first frame's tick
    int32_t end = INT32_MAX; // the tick after its last frame; INT32_MAX: to the demo's end
    std::string seconds;     // "S-E s" as written
};

int32_t SecondsToTicks(double seconds)
{
    return static_cast<int32_t>(seconds * TicksPerSecond + 0.5);
}

// A line "; NAME: patterns A to B, from S s to E s" (B and E may be "the end").
bool ReadScene(const std::string& line, Scene* scene)
{
    char name[64];
    double from = 0.0;
    int rest = 0;
    if (std::sscanf(line.c_str(), "; %63[^:]: patterns %*d to %*[^,], from %lf s to %n", name, &from, &rest) != 2 ||
        rest == 0)
        return false;
    const char* tail = line.c_str() + rest;
    double to = 0.0;
    char unit = 0;
    if (std::strncmp(tail, "the end", 7) == 0)
        scene->end = INT32_MAX;
    else if (std::sscanf(tail, "%lf %c", &to, &unit) == 2 && unit == 's')
        scene->end = SecondsToTicks(to);
    else
        return false;
    scene->name = name;
    std::replace(scene->name.begin(), scene->name.end(), ' ', '_'); // one word a column
    scene->first = SecondsToTicks(from);
    char seconds[64];
    if (scene->end == INT32_MAX)
        std::snprintf(seconds, sizeof seconds, "%g s-end", from);
    else
        std::snprintf(seconds, sizeof seconds, "%g-%g s", from, to);
    scene->seconds = seconds;
    return true;
}

std::vector<Scene> ReadScenes(const std::string& script)
{
    std::vector<Scene> scenes;
    std::ifstream file(script);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Scene scene;
        if (ReadScene(line, &scene)) scenes.push_back(scene);
    }
    return scenes;
}

// One line a scene, in the script's order: its frames and their mean cost.
void PrintScenes(const std::vector<Scene>& scenes, const std::vector<int64_t>& costs, const std::string& script)
{
    if (scenes.empty()) std::printf("no scene lines in %s\n", script.c_str());
    for (const Scene& scene : scenes) {
        const size_t first = std::min(costs.size(), static_cast<size_t>(std::max(scene.first, 0)));
        const size_t end = std::max(first, std::min(costs.size(), static_cast<size_t>(scene.end)));
        int64_t sum = 0;
        for (size_t k = first; k < end; ++k) sum += costs[k];
        const double mean = end > first ? Milliseconds(sum) / static_cast<double>(end - first) : 0.0;
        std::printf("scene %-14s %-12s %6zu frames %8.3f ms a frame\n", scene.name.c_str(), scene.seconds.c_str(),
                    end - first, mean);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = Parse(argc, argv, &options);
    if (parsed != 0) return parsed < 0 ? 0 : parsed;

    char* folder = realpath(options.demo.c_str(), nullptr); // each run enters it anew
    if (folder == nullptr) {
        std::fprintf(stderr, "zebframetimes: cannot find %s\n", options.demo.c_str());
        return 1;
    }
    InstallServices({.workerThreads = options.threads});
    SetLoopTiming(options.loops);
    std::vector<int64_t> costs; // wall ns of frame k (tick k), the cheapest run's
    int64_t loadNs = INT64_MAX, cpuNs = 0, userNs = 0;
    std::string script;
    for (int r = 0; r < options.runs; ++r) {
        const auto loadStart = std::chrono::steady_clock::now();
        DemoRun run(folder);
        loadNs = std::min(loadNs, Nanoseconds(loadStart, std::chrono::steady_clock::now()));
        script = run.ScriptPath();
        int64_t userBefore = 0;
        const int64_t cpuBefore = ProcessorNanoseconds(&userBefore);
        for (int32_t ticks = 0;; ++ticks) {
            const auto start = std::chrono::steady_clock::now();
            if (!run.RenderAt(ticks)) break;
            const int64_t cost = Nanoseconds(start, std::chrono::steady_clock::now());
            const size_t k = static_cast<size_t>(ticks);
            if (k == costs.size()) costs.push_back(cost); // the first run
            costs[k] = std::min(costs[k], cost);
        }
        int64_t userAfter = 0;
        cpuNs += ProcessorNanoseconds(&userAfter) - cpuBefore;
        userNs += userAfter - userBefore;
    }
    std::free(folder);
    if (costs.empty()) return 0;

    int64_t total = 0;
    for (int64_t cost : costs) total += cost;
    const size_t worst = static_cast<size_t>(std::max_element(costs.begin(), costs.end()) - costs.begin());
    std::vector<int64_t> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%d worker thread%s\n", WorkerThreads(), WorkerThreads() == 1 ? "" : "s");
    std::printf("load %.0f ms; %zu frames in %.2f s, %.3f ms a frame\n", Milliseconds(loadNs), costs.size(), Milliseconds(total) / 1000.0, Milliseconds(total) / static_cast<double>(costs.size()));
    std::printf("p50 %.3f ms, p99 %.3f ms, worst %.3f ms (frame %zu, %.2f s)\n", Milliseconds(Percentile(sorted, 0.5)),
                Milliseconds(Percentile(sorted, 0.99)), Milliseconds(costs[worst]), worst,
                static_cast<double>(worst) / TicksPerSecond);

    // Whole demo seconds (a frame a tick), costliest first.
    constexpr size_t perSecond = TicksPerSecond;
    std::vector<std::pair<int64_t, int>> seconds;
    for (size_t first = 0; first + perSecond <= costs.size(); first += perSecond) {
        int64_t sum = 0;
        for (size_t k = first; k < first + perSecond; ++k) sum += costs[k];
        seconds.emplace_back(sum, static_cast<int>(first / perSecond));
    }
    std::sort(seconds.rbegin(), seconds.rend());
    for (int i = 0; i < options.worstSeconds && i < static_cast<int>(seconds.size()); ++i)
        std::printf("second %d: %.3f ms a frame\n", seconds[i].second, Milliseconds(seconds[i].first) / TicksPerSecond);
    std::printf("cpu %.2f s a run (user %.2f, system %.2f)\n", Milliseconds(cpuNs) / 1000.0 / options.runs,
                Milliseconds(userNs) / 1000.0 / options.runs, Milliseconds(cpuNs - userNs) / 1000.0 / options.runs);
    if (options.scenes) PrintScenes(ReadScenes(script), costs, script);
    if (options.loops) std::fputs(LoopTimes().c_str(), stdout);
    return 0;
}
