// The table of media generators and the run over it in family-name order.
#include "tools/assets/ZEB_MediaRegistry.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Entry {
    std::string family;
    ZEB_MediaMaker make;
};

// A function-local table, so registrations from other files' static objects never
// run before it exists.
std::vector<Entry>& Table()
{
    static std::vector<Entry> table;
    return table;
}
} // namespace

ZEB_MediaGenerator::ZEB_MediaGenerator(const char* family, ZEB_MediaMaker make)
{
    Table().push_back({family, make});
}

int MakeAllMedia(const std::string& folder)
{
    std::vector<Entry> entries = Table();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.family < b.family; });
    for (const Entry& entry : entries) {
        if (entry.make(folder) != 0) {
            std::fprintf(stderr, "zebassets: media generator %s failed\n", entry.family.c_str());
            return 1;
        }
    }
    return 0;
}
