// The timeline's files, written as the gates are evaluated. The table lists each
// line's spans together, in script order, while the evaluation finds them in time
// order: spans are kept in memory up to a chunk, and a longer timeline sorts each
// chunk by line into an unnamed scratch file beside the table, read back line by
// line at the end. The picture keeps, per lane, only the spans its columns tell
// apart.
#include "render/ZEB_TimelineOutput.h"

#include "engine/ZEB_Timeline.h"
#include "surface/ZEB_PngFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Spans held before a chunk goes to the scratch file: 8 bytes each, twice over
// while a chunk is sorted.
constexpr size_t ChunkSpans = size_t{1} << 19;

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// An unnamed file in folder (gone with the process however it ends), or in the
// temporary folder where the file system has none; null with errno set.
std::FILE* ScratchFile(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (std::FILE* file = fdopen(fd, "w+b")) return file;
        close(fd);
    }
    return std::tmpfile();
}

struct FoundSpan {
    int lane;
    ZEB_OpenSpan span;
};

// The spans of the table's lanes in script order, whatever order they are found in.
class SpansByLane {
public:
    SpansByLane(const std::string& folder, size_t lanes) : folder(folder), lanes(lanes) {}
    ~SpansByLane()
    {
        if (scratch != nullptr) std::fclose(scratch);
    }

    // False when the scratch file cannot be written (errno says why).
    bool Add(int lane, ZEB_OpenSpan span)
    {
        found.push_back({lane, span});
        return found.size() < ChunkSpans || Spill();
    }

    // Calls row(lane, span) for every span, lane by lane, each lane's in time order.
    // False when the scratch file fails (errno says why) or row returns false.
    template <class Row>
    bool Each(Row row)
    {
        if (scratch == nullptr) {
            SortFound();
            for (size_t lane = 0; lane < lanes; ++lane)
                for (uint64_t i = starts[lane]; i < starts[lane + 1]; ++i)
                    if (!row(static_cast<int>(lane), sorted[i])) return false;
            return true;
        }
        if (!found.empty() && !Spill()) return false;
        if (std::fflush(scratch) != 0) return false;
        found = {};
        sorted.resize(ChunkSpans);
        for (size_t lane = 0; lane < lanes; ++lane) {
            for (size_t chunk = 0; chunk < chunkStarts.size(); ++chunk) {
                const std::vector<uint64_t>& at = chunkStarts[chunk];
                uint64_t next = chunkBase[chunk] + at[lane];
                uint64_t left = at[lane + 1] - at[lane];
                while (left > 0) {
                    const size_t count = static_cast<size_t>(std::min<uint64_t>(left, sorted.size()));
                    if (fseeko(scratch, static_cast<off_t>(next * sizeof(ZEB_OpenSpan)), SEEK_SET) != 0 ||
                        std::fread(sorted.data(), sizeof(ZEB_OpenSpan), count, scratch) != count) {
                        if (errno == 0) errno = EIO;
                        return false;
                    }
                    for (size_t i = 0; i < count; ++i)
                        if (!row(static_cast<int>(lane), sorted[i])) return false;
                    next += count;
                    left -= count;
                }
            }
        }
        return true;
    }

private:
    // found into sorted, by lane and then in the order found; starts[lane] is
    // where each lane's spans begin.
    void SortFound()
    {
        starts.assign(lanes + 1, 0);
        for (const FoundSpan& f : found) ++starts[static_cast<size_t>(f.lane) + 1];
        for (size_t lane = 0; lane < lanes; ++lane) starts[lane + 1] += starts[lane];
        std::vector<uint64_t> next(starts.begin(), starts.end() - 1);
        sorted.resize(found.size());
        for (const FoundSpan& f : found) sorted[next[static_cast<size_t>(f.lane)]++] = f.span;
    }

    bool Spill()
    {
        errno = 0;
        if (scratch == nullptr && (scratch = ScratchFile(folder)) == nullptr) return false;
        SortFound();
        chunkBase.push_back(spilled);
        chunkStarts.push_back(starts);
        if (std::fwrite(sorted.data(), sizeof(ZEB_OpenSpan), sorted.size(), scratch) != sorted.size()) {
            if (errno == 0) errno = EIO;
            return false;
        }
        spilled += sorted.size();
        found.clear();
        return true;
    }

    std::string folder;
    size_t lanes;
    std::vector<FoundSpan> found;
    std::vector<ZEB_OpenSpan> sorted;
    std::vector<uint64_t> starts;
    std::FILE* scratch = nullptr;
    uint64_t spilled = 0;
    std::vector<uint64_t> chunkBase;                // the first span of each chunk in the scratch file
    std::vector<std::vector<uint64_t>> chunkStarts; // per chunk, where each lane's spans begin in it
};

} // namespace

ZEB_TimelineOutput::ZEB_TimelineOutput(std::string fileName)
    : fileName(std::move(fileName)), partName(this->fileName + PartialFileSuffix),
      picture(this->fileName.size() >= 4 && this->fileName.compare(this->fileName.size() - 4, 4, ".png") == 0)
{
    part = std::fopen(partName.c_str(), "wb");
    if (part == nullptr) {
        Failed(std::strerror(errno));
        return;
    }
    GuardSink(this);
}

ZEB_TimelineOutput::~ZEB_TimelineOutput()
{
    UnguardSink(this);
    if (part != nullptr) std::fclose(part);
    Abandon();
}

int ZEB_TimelineOutput::Write(ZEB_DemoEngine& engine, const ZEB_Timeline& lanes, const std::vector<double>& heat,
                              std::vector<float> soundPeaks)
{
    return picture ? WritePicture(engine, lanes, heat, std::move(soundPeaks)) : WriteTable(engine, lanes);
}

int ZEB_TimelineOutput::WriteTable(ZEB_DemoEngine& engine, const ZEB_Timeline& lanes)
{
    SpansByLane spans(FolderOf(fileName), lanes.lanes.size());
    bool kept = true;
    EvaluateTimelineSpans(engine, lanes, [&](int lane, ZEB_OpenSpan span) {
        if (!lanes.lanes[static_cast<size_t>(lane)].runs) return true;
        kept = spans.Add(lane, span);
        return kept;
    });
    if (!kept) return Failed(std::strerror(errno));
    WriteTimelineTsvHeader(part);
    const bool read = spans.Each([&](int lane, ZEB_OpenSpan span) {
        WriteTimelineTsvRow(part, lanes, lanes.lanes[static_cast<size_t>(lane)], span);
        return std::ferror(part) == 0;
    });
    if (!read && std::ferror(part) == 0) return Failed(std::strerror(errno));
    const bool written = std::ferror(part) == 0;
    const int closed = std::fclose(part);
    part = nullptr;
    if (!written || closed != 0) return Failed(std::strerror(errno));
    return Rename();
}

int ZEB_TimelineOutput::WritePicture(ZEB_DemoEngine& engine, const ZEB_Timeline& lanes, const std::vector<double>& heat,
                                     std::vector<float> soundPeaks)
{
    ZEB_TimelinePicture drawn(lanes, heat, std::move(soundPeaks));
    EvaluateTimelineSpans(engine, lanes, [&](int lane, ZEB_OpenSpan span) {
        drawn.Add(lane, span);
        return true;
    });
    // The picture's writer makes the same temporary file again and names it.
    std::fclose(part);
    part = nullptr;
    if (!gate.Enter()) return 1;
    const int status = drawn.Write(fileName.c_str());
    finished = status == 0;
    gate.Leave();
    return status;
}

int ZEB_TimelineOutput::Rename()
{
    if (!gate.Enter()) return 1;
    finished = std::rename(partName.c_str(), fileName.c_str()) == 0;
    const int error = errno;
    gate.Leave();
    if (!finished) return Failed(std::strerror(error));
    return 0;
}

int ZEB_TimelineOutput::Failed(const char* why)
{
    std::fprintf(stderr, "%s: cannot write the timeline: %s\n", fileName.c_str(), why);
    return 1;
}

void ZEB_TimelineOutput::Abandon()
{
    gate.Close();
    if (!finished) std::remove(partName.c_str());
    finished = true;
}
