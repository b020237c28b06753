// The one door through which a demo's files are read, sizes of files read whole or
// checked against what they claim to hold, and why a file named by a demo cannot be
// opened.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The byte size of an open regular file, or -1 when it is none (a directory, a
// pipe, a device) or its size cannot be told. Directories open for reading on
// Linux, and seeking to their end answers LONG_MAX: the size must come from here.
long long RegularFileSize(std::FILE* file);

// The name of a file beside path whose name differs from path's last part only in
// case ("Demo.txt" for "demo.txt"), with path's folder; empty when there is none or
// path itself exists.
std::string NameInOtherCase(const char* path);

// Why path did not open for reading, error being the errno of the failed open: the
// system's reason ("no such file"), and for a missing file the one that differs only
// in case, if any ("no such file (there is Demo.txt: names are case-sensitive)").
std::string WhyNotOpened(const char* path, int error);

// Why a demo's file did not open: it cannot be opened (missing, no permission),
// or it is no regular file (a folder, a FIFO, a device), which is refused before
// it is opened, since opening a FIFO waits for a writer that may never come.
enum class ZEB_Unopened { Unreadable, NotRegular };
struct ZEB_OpenFailure {
    ZEB_Unopened kind = ZEB_Unopened::Unreadable;
    std::string why; // "no such file ...", "permission denied", "not a regular file"
};

// How a program reads a demo's files: every reader (Engine.ini, the script,
// pictures, palettes, objects, keys, the soundtrack) opens them through
// OpenDemoFile, which asks the installed service (base/ZEB_Services.h). The plain
// one opens the file itself; the web packer's records what the check reads.
class ZEB_FileService {
public:
    virtual ~ZEB_FileService() = default;
    // path open for reading in binary, positioned at its start, on a regular file
    // (a link to one counts as one); or null with *failure said.
    virtual std::FILE* Open(const char* path, ZEB_OpenFailure* failure) = 0;
};

// The plain door: the file itself, refused unless it is a regular file.
std::FILE* OpenRegularFileForReading(const char* path, ZEB_OpenFailure* failure);

// path through the installed file service (the plain door when none is).
std::FILE* OpenDemoFile(const char* path, ZEB_OpenFailure* failure);

// Empty when path opens for reading as a regular file, else why not ("cannot be
// read: no such file", "cannot be read: not a regular file").
std::string WhyNotReadable(const char* path);

// Why a write failed, error being its errno, for a message: "no space left on the
// device" for a full disk or an exhausted quota, else the system's reason.
std::string WhyNotWritten(int error);

// Replaces the file at path by bytes in one step: they are written to a hidden
// file beside it (".NAME.XXXXXX"), flushed to the disk and given path's
// permissions, then renamed over path, so that a reader sees the old file or the
// new one whole, and a failure leaves path as it was. "" when done, else why not.
std::string ReplaceFile(const std::string& path, std::string_view bytes);
// As ReplaceFile, but only while path still holds holding: compared once the new
// bytes are on the disk, just before the rename, so that what another program
// saved meanwhile is not written over. When it was, nothing is written, the hidden
// file is removed, *changed is set and the reason says so.
std::string ReplaceFileHolding(const std::string& path, std::string_view bytes, std::string_view holding,
                               bool* changed);
