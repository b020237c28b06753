// zebwebpack: packs a demo folder for the web player (scripts/web.sh). Every file
// is copied as it is but the JPEG pictures, which are decoded here by the player's
// own decoder and written, under their own names, as binary PPM files: the web
// module has no JPEG decoder, and its surfaces then equal the player's bit for
// bit. files.txt lists the files, one "size name" line each, for the page to fetch
// one by one; the same files also go, gzip-compressed, into one file beside the
// folder (OUT_DIR.pack), which the page fetches instead when it is there: a web
// site needs only one of the two.
#include "surface/ZEB_Surface.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>
#include <zlib.h> // through libpng, which the tools link

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage =
    "usage: zebwebpack DEMO_DIR OUT_DIR\n"
    "\n"
    "Packs the demo in DEMO_DIR (the folder with Engine.ini) for the web player into\n"
    "OUT_DIR, replacing it: JPEG pictures decoded to PPM under their own names, other\n"
    "files copied, and OUT_DIR/files.txt listing them. Files and folders whose names\n"
    "start with a dot are left out.\n";

// What a demo folder may hold: the page fetches every file into memory.
constexpr size_t MaxFiles = 10000;
constexpr uintmax_t MaxTotalBytes = uintmax_t{1} << 30;

bool IsJpeg(const fs::path& file)
{
    unsigned char head[3] = {};
    std::ifstream input(file, std::ios::binary);
    input.read(reinterpret_cast<char*>(head), 3);
    return input.gcount() == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// The picture as the player decodes it, as a binary PPM; false when it does not decode.
bool WriteDecodedJpeg(const fs::path& from, const fs::path& to)
{
    int width = 0, height = 0;
    unsigned char* rgb = DecodeJpegFile(from.string().c_str(), &width, &height);
    if (rgb == nullptr) return false;
    std::ofstream output(to, std::ios::binary);
    output << "P6\n" << width << ' ' << height << "\n255\n";
    output.write(reinterpret_cast<const char*>(rgb), static_cast<std::streamsize>(width) * height * 3);
    delete[] rgb;
    return static_cast<bool>(output.flush());
}

int Fail(const std::string& why)
{
    std::fprintf(stderr, "zebwebpack: %s\n", why.c_str());
    return 1;
}

// The pack: "ZEBPACK 1\n", then per file a "size name\n" line and its bytes,
// compressed as one gzip stream.
bool WritePack(const fs::path& folder, const std::vector<std::string>& listing, const fs::path& pack)
{
    gzFile output = gzopen(pack.string().c_str(), "wb9");
    if (output == nullptr) return false;
    bool written = gzputs(output, "ZEBPACK 1\n") > 0;
    std::vector<char> bytes;
    for (size_t i = 0; written && i < listing.size(); ++i) {
        const std::string& line = listing[i];
        const size_t space = line.find(' ');
        std::ifstream input(folder / line.substr(space + 1), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        const std::string header = line + "\n";
        written = !input.bad() && std::to_string(bytes.size()) == line.substr(0, space) &&
                  gzwrite(output, header.data(), static_cast<unsigned>(header.size())) == static_cast<int>(header.size());
        if (written && !bytes.empty())
            written = gzwrite(output, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
    }
    return gzclose(output) == Z_OK && written;
}

bool Hidden(const fs::path& relative)
{
    for (const fs::path& part : relative)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const fs::path demo = argv[1];
    const fs::path out = argv[2];
    std::error_code error;
    if (!fs::is_regular_file(demo / "Engine.ini", error)) return Fail(demo.string() + " holds no Engine.ini");

    // Packed beside the destination and moved in place at the end, so that a
    // failure leaves no half-packed demo that looks finished.
    fs::path partial = out;
    partial += ".partial";
    fs::remove_all(partial, error);
    if (!fs::create_directories(partial, error)) return Fail("cannot create " + partial.string() + ": " + error.message());

    std::vector<std::string> listing;
    uintmax_t total = 0;
    for (fs::recursive_directory_iterator entry(demo, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(demo);
        if (Hidden(relative)) {
            if (entry->is_directory()) entry.disable_recursion_pending();
            continue;
        }
        const fs::path target = partial / relative;
        if (entry->is_directory()) {
            fs::create_directories(target, error);
            if (error) break;
            continue;
        }
        if (!entry->is_regular_file()) continue;
        if (listing.size() == MaxFiles) return Fail(demo.string() + " holds more than 10000 files");
        if (IsJpeg(entry->path())) {
            if (!WriteDecodedJpeg(entry->path(), target)) return Fail("cannot decode " + entry->path().string());
        } else if (!fs::copy_file(entry->path(), target, fs::copy_options::overwrite_existing, error)) {
            return Fail("cannot copy " + entry->path().string() + ": " + error.message());
        }
        const uintmax_t size = fs::file_size(target, error);
        if (error) break;
        total += size;
        if (total > MaxTotalBytes) return Fail(demo.string() + " packs to more than 1 GiB");
        listing.push_back(std::to_string(size) + " " + relative.generic_string());
    }
    if (error) return Fail("cannot read " + demo.string() + ": " + error.message());

    std::sort(listing.begin(), listing.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.find(' ')) < b.substr(b.find(' '));
    });
    std::ofstream list(partial / "files.txt", std::ios::binary);
    for (const std::string& line : listing) list << line << '\n';
    if (!list.flush()) return Fail("cannot write " + (partial / "files.txt").string());
    list.close();

    fs::path pack = out;
    pack += ".pack";
    fs::path partialPack = pack;
    partialPack += ".partial";
    if (!WritePack(partial, listing, partialPack)) {
        fs::remove(partialPack, error);
        return Fail("cannot write " + partialPack.string());
    }

    fs::remove_all(out, error);
    fs::rename(partial, out, error);
    if (!error) fs::rename(partialPack, pack, error);
    if (error) return Fail("cannot move the packed demo to " + out.string() + ": " + error.message());
    std::printf("zebwebpack: %zu files, %ju bytes in %s; %ju bytes in %s\n", listing.size(), total,
                out.string().c_str(), static_cast<uintmax_t>(fs::file_size(pack, error)), pack.string().c_str());
    return 0;
}
