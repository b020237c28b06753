// The keys file: reading it line by line with a reason for every bad line, the
// value between keys, and the edits that write the file back as it was read.
#include "functions/ZEB_KeyTrack.h"

#include "base/ZEB_Files.h"
#include "base/ZEB_Printable.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// The order is a contract with ZEB_Interpolation: Parse casts an index of this table to the enum
// and InterpolationName casts back. A kind added or moved has to change in the enum, here and in
// InterpolationCount together.
const char* const InterpolationNames[] = {"step", "linear", "smooth", "ramp"};
constexpr int InterpolationCount = 4;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The words are views into line, not copies, so they hold only as long as the text behind them is
// left alone. A blank line gives an empty list.
std::vector<std::string_view> WordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        // Blanks at the end of a line leave start equal to i; the test keeps that from becoming an
        // empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word as messages quote it, cut to a readable length; a control character of
// the file cannot reach the terminal or cut the message short.
std::string Quoted(std::string_view word)
{
    constexpr size_t Longest = 40;
    return "'" + PrintableText(word.substr(0, Longest)) + (word.size() > Longest ? "...'" : "'");
}

// A run of decimal digits, its value capped just above limit so that it cannot
// overflow; false when the text is empty or holds anything else.
bool ReadDigits(std::string_view text, long long limit, long long* value)
{
    if (text.empty()) return false;
    long long n = 0;
    // Works on a local, so *value is untouched when a character is refused halfway.
    for (const char c : text) {
        if (!IsDigit(c)) return false;
        // With limit 64, "999" goes 9, 65 (capped from 99), 65 (capped from 659). Once above the
        // limit the number stays above it, so the caller's range test still catches it.
        n = std::min(n * 10 + (c - '0'), limit + 1);
    }
    *value = n;
    return true;
}

// A decimal number: an optional sign, digits with at most one point among or after
// them (at least one digit), an optional exponent. Hexadecimal, "inf" and "nan",
// which strtod would take, are not numbers here.
bool IsDecimalNumber(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) ++digits;
        else if (text[i] == '.' && !point) point = true;
        else break;
    }
    // Refuses a sign or a point standing alone, such as "-" or ".".
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (i == exponentStart) return false;
    }
    // Whatever stopped the scan early, such as the x of "0x10" or a second point, leaves i short
    // of the end.
    return i == text.size();
}

} // namespace

const char* InterpolationName(ZEB_Interpolation interpolation)
{
    return InterpolationNames[static_cast<int>(interpolation)];
}

// Goes round in the order of the names table: ramp is followed by step again.
ZEB_Interpolation NextInterpolation(ZEB_Interpolation interpolation)
{
    return static_cast<ZEB_Interpolation>((static_cast<int>(interpolation) + 1) % InterpolationCount);
}

std::string FormatKeyValue(double value)
{
    // Negative zero compares equal too, so it is written without its sign.
    if (value == 0.0) return "0";
    char text[40] = "";
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    // "1e+20" and "1e-05" as "1e20" and "1e-5".
    std::string shown = text;
    const size_t e = shown.find('e');
    if (e == std::string::npos) return shown;
    std::string exponent = shown.substr(e + 1);
    const bool negative = exponent[0] == '-';
    if (exponent[0] == '+' || exponent[0] == '-') exponent.erase(0, 1);
    // Drops leading zeros but keeps the last digit: "05" becomes "5". The bound also covers an
    // exponent of zeros only, where the search finds nothing.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return shown.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

std::string KeyPosition(int row)
{
    return std::to_string(PatternOfRow(row)) + ":" + std::to_string(RowInPattern(row));
}

// Returns "" and sets *value on success; otherwise returns the reason and leaves *value as it was.
std::string ReadKeyValue(std::string_view text, double* value)
{
    if (!IsDecimalNumber(text)) return Quoted(text) + " is no number";
    // The copy gives strtod the terminating zero that a view into the file's text lacks. A number
    // too large for a double comes back infinite and fails the range test that follows.
    const double read = std::strtod(std::string(text).c_str(), nullptr);
    // A value must also survive the float every function yields.
    if (!(std::fabs(read) <= FLT_MAX))
        return std::string(text.substr(0, 40)) + " is out of range: values lie within 3.4e38 either way of 0";
    *value = read;
    return "";
}

// Leaves out "step" because Parse assumes it when there is no third word; a line written here
// therefore reads back as the same key.
std::string ZEB_KeyTrack::KeyLine(const ZEB_Key& key)
{
    std::string line = KeyPosition(key.row) + " " + FormatKeyValue(key.value);
    if (key.interpolation != ZEB_Interpolation::Step) line += std::string(" ") + InterpolationName(key.interpolation);
    return line;
}

// Keeps its own copy of the bytes, since the edits work on that text. After a failure the track is
// empty, not half read.
bool ZEB_KeyTrack::Read(std::string_view bytes, std::vector<ZEB_KeysProblem>* problems)
{
    text.assign(bytes);
    return Parse(problems);
}

void ZEB_KeyTrack::Clear()
{
    text.clear();
    keys.clear();
    places.clear();
}

// Fills keys and places side by side: places[i] is the start and length in text, without the line
// end, of the line that keys[i] came from. The edits rely on this pairing. A bad line does not
// stop the reading, so one pass reports them all, but a single one empties the track at the end.
bool ZEB_KeyTrack::Parse(std::vector<ZEB_KeysProblem>* problems)
{
    keys.clear();
    places.clear();
    // Stands for a text that has no line end at all; Set ends the lines it inserts with it.
    lineEnd = "\n";
    bool lineEndSeen = false;
    int unlisted = 0;
    // The limit counts the entries already in the caller's list too. Problems beyond it are only
    // counted, for the closing "more problems" entry.
    const auto problem = [&](int line, std::string reason) {
        if (static_cast<int>(problems->size()) < MaxProblems) problems->push_back({line, std::move(reason)});
        else ++unlisted;
    };
    // The caller's list may hold problems from elsewhere, so success is judged by whether this
    // call added to it.
    const size_t problemsBefore = problems->size();
    int lastKeyLine = 0;
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        // LF, CR LF and a lone CR each end a line; the first one met is the file's.
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        const size_t lineStart = at;
        if (end < text.size()) {
            // Two for CR LF, which keeps the pair from counting as two lines and putting the
            // reported numbers off.
            const size_t ending = LineEndAt(end);
            if (!lineEndSeen) lineEnd = text.substr(end, ending);
            lineEndSeen = true;
            at = end + ending;
        } else {
            at = end;
        }

        const std::vector<std::string_view> words = WordsOf(line);
        // Leading blanks are already gone, so an indented # starts a remark as well. A # further
        // along the line is an ordinary word and is read as part of the key.
        if (words.empty() || words[0][0] == '#') continue;
        const std::string_view place = words[0];
        const size_t colon = place.find(':');
        long long pattern = 0, row = 0;
        // The limits passed are caps, not tests: a number past them still reads, and gets its own
        // message below. A second colon, as in "1:2:3", fails here because the row part is no
        // longer all digits.
        if (colon == std::string_view::npos || !ReadDigits(place.substr(0, colon), MaxPattern, &pattern) ||
            !ReadDigits(place.substr(colon + 1), RowsPerPattern, &row)) {
            problem(number, Quoted(place) + " is no PATTERN:ROW (two whole numbers, as in 2:16)");
            continue;
        }
        if (pattern > MaxPattern) {
            // Quotes the digits from the file, because the value in pattern may have been capped.
            problem(number, "pattern " + std::string(place.substr(0, colon)) + " is past " + std::to_string(MaxPattern) +
                                ", the last a key may name");
            continue;
        }
        if (row >= RowsPerPattern) {
            problem(number,
                    "row " + std::string(place.substr(colon + 1)) + " is past " + std::to_string(LastRowOfPattern));
            continue;
        }
        if (words.size() < 2) {
            problem(number, "no value after " + std::string(place));
            continue;
        }
        double value = 0.0;
        if (std::string why = ReadKeyValue(words[1], &value); !why.empty()) {
            problem(number, std::move(why));
            continue;
        }
        ZEB_Interpolation interpolation = ZEB_Interpolation::Step;
        if (words.size() >= 3) {
            int kind = 0;
            while (kind < InterpolationCount && words[2] != InterpolationNames[kind]) ++kind;
            if (kind == InterpolationCount) {
                problem(number, "unknown interpolation " + Quoted(words[2]) + " (step, linear, smooth or ramp)");
                continue;
            }
            interpolation = static_cast<ZEB_Interpolation>(kind);
        }
        if (words.size() > 3) {
            problem(number, Quoted(words[3]) + " after the key: a key line is PATTERN:ROW VALUE [INTERPOLATION]");
            continue;
        }
        // Keys are held by absolute row: with 64 rows a pattern, 2:16 becomes 2 x 64 + 16 = 144.
        const ZEB_Key key{static_cast<int>(pattern * RowsPerPattern + row), value, interpolation};
        // Strictly increasing rows are what the binary searches in ValueAt, Find and Set need, and
        // they keep the span that ValueAt divides by from being zero. The comparison is with the
        // last accepted key; refused lines do not count.
        if (!keys.empty() && key.row <= keys.back().row) {
            const std::string before = KeyPosition(keys.back().row) + " of line " + std::to_string(lastKeyLine);
            problem(number, key.row == keys.back().row
                                ? "a second key at " + KeyPosition(key.row) + ", after the one of line " +
                                      std::to_string(lastKeyLine)
                                : "key " + KeyPosition(key.row) + " comes after " + before +
                                      ": keys stand in increasing order");
            continue;
        }
        keys.push_back(key);
        // Offsets into text rather than views: an edit may move the text in memory, which would
        // leave views dangling.
        places.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(line.size())});
        lastKeyLine = number;
    }
    if (unlisted > 0)
        problems->push_back({0, std::to_string(unlisted) + " more problem" + (unlisted == 1 ? "" : "s") + " not listed"});
    if (problems->size() == problemsBefore) return true;
    Clear();
    return false;
}

// Starts by emptying the track, so a failure at any step leaves no keys of an earlier file behind.
bool ZEB_KeyTrack::Load(const std::string& path, std::vector<ZEB_KeysProblem>* problems)
{
    Clear();
    ZEB_OpenFailure failure;
    std::FILE* file = OpenDemoFile(path.c_str(), &failure);
    if (file == nullptr) {
        problems->push_back({0, "cannot read the keys file: " + failure.why});
        return false;
    }
    const long long size = RegularFileSize(file);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size < 0 || size > MaxFileBytes) {
        std::fclose(file);
        problems->push_back({0, size < 0 ? std::string("cannot read the keys file: not a regular file")
                                         : "a keys file of " + std::to_string(size) + " bytes is over the limit of " +
                                               std::to_string(MaxFileBytes)});
        return false;
    }
    std::string text(static_cast<size_t>(size), '\0');
    // An empty file skips the read and goes on to Parse, which accepts it as a track without keys.
    const size_t read = size > 0 ? std::fread(text.data(), 1, text.size(), file) : 0;
    std::fclose(file);
    if (read != text.size()) {
        problems->push_back({0, "cannot read the keys file: " + std::to_string(read) + " of its " +
                                    std::to_string(size) + " bytes read"});
        return false;
    }
    this->text = std::move(text);
    return Parse(problems);
}

// Reads the file on every call, but hands out the track already in use when the bytes are the
// same, so functions naming one file share one object. Returns nullptr when the file has problems.
std::shared_ptr<const ZEB_KeyTrack> ZEB_KeyTrack::LoadShared(const std::string& path,
                                                             std::vector<ZEB_KeysProblem>* problems)
{
    // Per thread: a reload loads on a thread of its own while the player plays.
    thread_local std::unordered_map<std::string, std::weak_ptr<const ZEB_KeyTrack>> loaded;
    auto fresh = std::make_shared<ZEB_KeyTrack>();
    if (!fresh->Load(path, problems)) return nullptr;
    // Forgets tracks nobody holds any more, so the table does not grow with every file ever
    // loaded.
    for (auto known = loaded.begin(); known != loaded.end();)
        known = known->second.expired() ? loaded.erase(known) : std::next(known);
    // The table holds weak pointers and keeps no track alive itself. A path seen for the first
    // time gets an empty one, whose lock gives null.
    std::weak_ptr<const ZEB_KeyTrack>& known = loaded[path];
    if (std::shared_ptr<const ZEB_KeyTrack> same = known.lock(); same != nullptr && same->text == fresh->text)
        return same;
    // A file whose text changed gets a new track; holders of the earlier one keep theirs
    // unchanged.
    known = fresh;
    return fresh;
}

double ZEB_KeyTrack::ValueAt(double position) const
{
    if (keys.empty()) return 0.0;
    // Not "position < first": a position that is no number takes the first value too.
    if (!(position >= keys.front().row)) return keys.front().value;
    // Also takes the position exactly on the last key, so the last key's interpolation has no
    // effect.
    if (position >= keys.back().row) return keys.back().value;
    // The first key after position; the one before it starts the span.
    const auto after = std::upper_bound(keys.begin(), keys.end(), position,
                                        [](double p, const ZEB_Key& key) { return p < key.row; });
    const ZEB_Key& from = *(after - 1);
    const ZEB_Key& to = *after;
    // The share of the span covered, from 0 to just under 1. For keys 0 at row 0 and 2 at row 16,
    // row 4 gives u = 0.25: linear yields 0.5, smooth 0.3125 and ramp 0.125.
    const double u = (position - from.row) / (to.row - from.row);
    double weight = u;
    switch (from.interpolation) {
    case ZEB_Interpolation::Step:
        return from.value;
    case ZEB_Interpolation::Linear:
        break;
    case ZEB_Interpolation::Smooth:
        // Level at both ends, so the curve leaves and reaches the keys without a kink of its own.
        weight = u * u * (3.0 - 2.0 * u);
        break;
    case ZEB_Interpolation::Ramp:
        // Starts level and is steepest on arrival at the next key.
        weight = u * u;
        break;
    }
    return from.value + (to.value - from.value) * weight;
}

// The index of the key exactly at row, or -1.
int ZEB_KeyTrack::Find(int row) const
{
    const auto at = std::lower_bound(keys.begin(), keys.end(), row,
                                     [](const ZEB_Key& key, int r) { return key.row < r; });
    return at != keys.end() && at->row == row ? static_cast<int>(at - keys.begin()) : -1;
}

// The length of the line end at a position: 2 for CR LF, 1 for any other, 0 at the end of the
// text, where the last line may have none.
size_t ZEB_KeyTrack::LineEndAt(size_t at) const
{
    if (at >= text.size()) return 0;
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// Replaces bytes of text and shifts the places from index on, which must be those of the lines
// after the change. Call it while places still has its old entries; the caller then updates keys
// and the edited line's own place.
void ZEB_KeyTrack::Splice(size_t start, size_t length, std::string_view bytes, size_t index)
{
    text.replace(start, length, bytes);
    // Going from 8 bytes to 3 gives 4294967291; adding that to a start of 20 wraps round to 15.
    const uint32_t grown = static_cast<uint32_t>(bytes.size()) - static_cast<uint32_t>(length); // wraps when shorter
    for (size_t i = index; i < places.size(); ++i) places[i].start += grown;
}

// A new value for an existing key keeps its interpolation; a new key starts as step.
void ZEB_KeyTrack::Set(int row, double value)
{
    const int existing = Find(row);
    Set({row, value, existing >= 0 ? keys[existing].interpolation : ZEB_Interpolation::Step});
}

void ZEB_KeyTrack::Set(const ZEB_Key& key)
{
    const std::string line = KeyLine(key);
    const size_t index = static_cast<size_t>(
        std::lower_bound(keys.begin(), keys.end(), key.row, [](const ZEB_Key& k, int r) { return k.row < r; }) -
        keys.begin());
    if (index < keys.size() && keys[index].row == key.row) {
        const Place place = places[index];
        // Rewrites the whole line, so its own spacing goes, but not its line end. The line's start
        // stays put, hence index + 1.
        Splice(place.start, place.length, line, index + 1);
        places[index].length = static_cast<uint32_t>(line.size());
        keys[index] = key;
        return;
    }
    // After the key before it, so that a comment above the next key stays with
    // that key; before the first key when there is none before; else at the end.
    size_t at = text.size();
    if (index > 0)
        at = places[index - 1].start + places[index - 1].length +
             LineEndAt(places[index - 1].start + places[index - 1].length);
    else if (!keys.empty())
        at = places[0].start;
    // A last line without its line end gets one before the new line.
    const bool endFirst = at == text.size() && !text.empty() && text.back() != '\n' && text.back() != '\r';
    // For the text "0:0 1" without a line end, adding 2 at 0:8 inserts a line end, "0:8 2" and
    // another line end at offset 5. The new place then starts at 6, past the first of them.
    const std::string inserted = (endFirst ? lineEnd : "") + line + lineEnd;
    // Has to come before the new place is inserted, or that place would be shifted as well.
    Splice(at, 0, inserted, index);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(index), key);
    places.insert(places.begin() + static_cast<std::ptrdiff_t>(index),
                  {static_cast<uint32_t>(at + (endFirst ? lineEnd.size() : 0)), static_cast<uint32_t>(line.size())});
}

bool ZEB_KeyTrack::Remove(int row)
{
    const int index = Find(row);
    if (index < 0) return false;
    const Place place = places[index];
    // Takes the line end along, so no blank line stays behind; remarks around the key remain.
    Splice(place.start, place.length + LineEndAt(place.start + place.length), "", static_cast<size_t>(index) + 1);
    keys.erase(keys.begin() + index);
    places.erase(places.begin() + index);
    return true;
}

bool ZEB_KeyTrack::CycleInterpolation(int row)
{
    const int index = Find(row);
    if (index < 0) return false;
    ZEB_Key key = keys[index];
    key.interpolation = NextInterpolation(key.interpolation);
    // Goes through Set so that the line in the text changes together with the key.
    Set(key);
    return true;
}

// Two outcomes return "": resolved holds the real path, or it is empty because the path does not
// resolve, as for a file not there yet. Callers have to look at resolved to tell them apart.
std::string ZEB_KeyTrack::ResolveInFolder(const std::string& path, std::string* resolved)
{
    resolved->clear();
    char* found = realpath(path.c_str(), nullptr);
    if (found == nullptr) return "";
    const std::string leadsTo = found;
    std::free(found);
    char* here = realpath(".", nullptr);
    std::string folder = here != nullptr ? here : "";
    std::free(here);
    // The closing slash makes the comparison stop at a whole folder name: /demo must not match
    // /demo2/keys.
    if (folder.empty() || folder.back() != '/') folder += '/';
    if ((leadsTo + "/").compare(0, folder.size(), folder) != 0)
        return "the keys file " + path + " leads to " + leadsTo + ", outside the demo folder";
    *resolved = leadsTo;
    return "";
}

std::string ZEB_KeyTrack::WriteTarget(const std::string& path, std::string* target)
{
    if (const std::string why = ResolveInFolder(path, target); !why.empty()) return why;
    struct stat status;
    // Nothing there to examine, so the name is passed on as given.
    if (target->empty() || stat(target->c_str(), &status) != 0) {
        *target = path;
        return "";
    }
    if (!S_ISREG(status.st_mode)) return "it is no regular file";
    // Read-only for everyone, also for a user whose rights would let him write it anyway.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target->c_str(), W_OK) != 0)
        return "it is read-only";
    return "";
}

// This track's text with the other's keys: remarks and line order come from here, the set of keys
// from other.
ZEB_KeyTrack ZEB_KeyTrack::WithKeys(const ZEB_KeyTrack& other) const
{
    const auto same = [](const ZEB_KeyTrack& track, const ZEB_Key& key) {
        const int at = track.Find(key.row);
        return at >= 0 && track.keys[at].value == key.value && track.keys[at].interpolation == key.interpolation;
    };
    ZEB_KeyTrack merged = *this;
    // Walks this track's own keys, because Remove changes the list in merged.
    for (const ZEB_Key& key : keys)
        if (other.Find(key.row) < 0) merged.Remove(key.row);
    // Skips keys that already agree, so their lines keep the spelling they have; "1.50" is not
    // rewritten as "1.5".
    for (const ZEB_Key& key : other.keys)
        if (!same(merged, key)) merged.Set(key);
    return merged;
}

std::string ZEB_KeyTrack::Save(const std::string& path) const
{
    std::string target;
    if (std::string why = WriteTarget(path, &target); !why.empty()) return why;
    return ReplaceFile(target, Text());
}

std::string ZEB_KeyTrack::SaveOver(const std::string& path, std::string_view holding, bool* changed) const
{
    *changed = false;
    // changed is already false here, so a refused target reports no change by the file's holder.
    std::string target;
    if (std::string why = WriteTarget(path, &target); !why.empty()) return why;
    return ReplaceFileHolding(target, Text(), holding, changed);
}

// Counts from 1 with the same line ends as Parse, so the number agrees with those in its messages.
// An index past the last key gives the line at the end of the text.
int ZEB_KeyTrack::LineOfKey(size_t index) const
{
    int line = 1;
    const size_t end = index < places.size() ? places[index].start : text.size();
    for (size_t at = 0; at < end; ++at)
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'))) ++line;
    return line;
}
