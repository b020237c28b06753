// zebmathcheck: compares the math calls a web build made (zebrender.js
// --math-log) with SLEEF's results, which the native programs use, and names the
// calls whose results differ: the function, the argument, both results and the
// first frame that made the call (-1: while the demo was set up). A frame of the
// web build that differs from the native one comes from these calls.
#include "base/ZEB_Math.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr const char* Usage =
    "usage: zebmathcheck LOG [--list N]\n"
    "\n"
    "Reads LOG, written by zebrender.js --math-log (lines \"frame function x y result\",\n"
    "the numbers as the hexadecimal bits of doubles), evaluates each call with SLEEF\n"
    "as the native build does, counts the calls whose results differ and lists the\n"
    "first N of them (default 20). Exit status 0 when none differ, 1 when some do,\n"
    "2 for a bad command line or log.\n";

double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// SLEEF's result of a logged call; false for an unknown function.
bool Evaluate(const std::string& function, double x, double y, double* result)
{
    if (function == "sin") *result = ZebSin(x);
    else if (function == "cos") *result = ZebCos(x);
    else if (function == "atan2") *result = ZebAtan2(x, y);
    else if (function == "acos") *result = ZebAcos(x);
    else if (function == "exp") *result = ZebExp(x);
    else return false;
    return true;
}

// Units in the last place between two finite doubles of the same sign.
int64_t UlpDistance(uint64_t a, uint64_t b)
{
    const int64_t difference = static_cast<int64_t>(a - b);
    return difference < 0 ? -difference : difference;
}

struct Tally {
    int64_t calls = 0;
    int64_t differing = 0;
};

} // namespace

int main(int argc, char** argv)
{
    long list = 20;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[2], "--list") == 0) {
        char* end = nullptr;
        list = std::strtol(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0' || list < 0) argc = 0;
    }
    if (argc != 2 && argc != 4) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "r");
    if (log == nullptr) {
        std::fprintf(stderr, "zebmathcheck: cannot read %s\n", argv[1]);
        return 2;
    }
    std::map<std::string, Tally> tallies;
    char line[256];
    for (long number = 1; std::fgets(line, sizeof line, log) != nullptr; ++number) {
        long long frame = 0;
        char function[16] = "";
        uint64_t x = 0, y = 0, logged = 0;
        double native = 0.0;
        if (std::sscanf(line, "%lld %15s %" SCNx64 " %" SCNx64 " %" SCNx64, &frame, function, &x, &y, &logged) != 5 ||
            !Evaluate(function, FromBits(x), FromBits(y), &native)) {
            line[std::strcspn(line, "\n")] = '\0';
            std::fprintf(stderr, "zebmathcheck: %s:%ld: not a logged call: %s\n", argv[1], number, line);
            std::fclose(log);
            return 2;
        }
        Tally& tally = tallies[function];
        ++tally.calls;
        uint64_t nativeBits;
        std::memcpy(&nativeBits, &native, sizeof nativeBits);
        if (nativeBits == logged) continue;
        ++tally.differing;
        if (list > 0) {
            --list;
            char arguments[64];
            if (std::strcmp(function, "atan2") == 0)
                std::snprintf(arguments, sizeof arguments, "%.17g, %.17g", FromBits(x), FromBits(y));
            else
                std::snprintf(arguments, sizeof arguments, "%.17g", FromBits(x));
            std::printf("frame %lld: %s(%s) = %.17g in the web build, %.17g with SLEEF (%lld ulp)\n", frame, function,
                        arguments, FromBits(logged), native, static_cast<long long>(UlpDistance(logged, nativeBits)));
        }
    }
    std::fclose(log);
    int64_t calls = 0, differing = 0;
    for (const auto& [function, tally] : tallies) {
        std::printf("%-5s %9" PRId64 " distinct calls, %7" PRId64 " differ (%.3f%%)\n", function.c_str(), tally.calls,
                    tally.differing, tally.calls ? 100.0 * tally.differing / tally.calls : 0.0);
        calls += tally.calls;
        differing += tally.differing;
    }
    std::printf("all   %9" PRId64 " distinct calls, %7" PRId64 " differ (%.3f%%)\n", calls, differing,
                calls ? 100.0 * differing / calls : 0.0);
    return differing == 0 ? 0 : 1;
}
