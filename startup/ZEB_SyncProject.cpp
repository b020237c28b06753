// The sync editors' project files: a writer, and a small reader of the XML they
// use (elements, attributes, the five named entities and numeric ones, comments
// and the declaration; no DTD).
#include "startup/ZEB_SyncProject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Elements open at once. ReadSyncProject keeps them in a list instead of calling itself, so this
// bounds that list, not the call stack. 64 nested elements pass and a 65th is refused; an element
// written <name/> is never put on the list and does not count.
constexpr size_t MaxDepth = 64;

// The apostrophe can stay as it is because SyncProjectText puts names between double quotes. The
// text is taken byte by byte, so UTF-8 names pass through unchanged: a<b&c becomes a&lt;b&amp;c,
// which Decode turns back.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The value is held decoded, with its entities already replaced, so names can be compared
// directly.
struct Attribute {
    std::string name;
    std::string value;
};

// The XML reader: one tag at a time, the line counted.
class Reader {
public:
    // Only a view is kept: the caller's text must outlive the reader.
    explicit Reader(std::string_view text) : text(text) {}

    // End is the end of the text, not a fault: Next returns true with it, and the caller must
    // check for elements still open.
    enum class Tag { Open, Close, End };
    // The next tag: its name and attributes, *empty for <name/>. Text between tags is
    // skipped. False with *why on a fault.
    bool Next(Tag* tag, std::string* name, std::vector<Attribute>* attributes, bool* empty, std::string* why)
    {
        for (;;) {
            while (at < text.size() && text[at] != '<') Step();
            if (at >= text.size()) {
                *tag = Tag::End;
                return true;
            }
            // Taken before the tag is read, so a fault in a tag spread over several lines, or a
            // comment that never ends, is reported at the line of its '<'.
            tagLine = line;
            if (Starts("<?")) {
                if (!SkipPast("?>", why)) return false;
                continue;
            }
            if (Starts("<!--")) {
                if (!SkipPast("-->", why)) return false;
                continue;
            }
            // Must come after the test for "<!--", since a comment begins with the same two
            // characters. With no DTD read, a document cannot define entities of its own, and
            // Decode needs only its fixed list.
            if (Starts("<!")) {
                *why = "a DTD or CDATA section, which a project does not hold";
                return false;
            }
            break;
        }
        Step(); // '<'
        *tag = Tag::Open;
        if (at < text.size() && text[at] == '/') {
            *tag = Tag::Close;
            Step();
        }
        *name = Name();
        if (name->empty()) {
            *why = "a tag without a name";
            return false;
        }
        // Next fills what the caller passes in, so leftovers of an earlier tag are dropped here.
        attributes->clear();
        *empty = false;
        for (;;) {
            SkipSpace();
            if (at >= text.size()) {
                *why = "the tag <" + *name + "> never ends";
                return false;
            }
            if (text[at] == '>') {
                Step();
                return true;
            }
            // Only an opening tag may end this way; </name/> falls through to the refusal below.
            if (*tag == Tag::Open && Starts("/>")) {
                Step();
                Step();
                *empty = true;
                return true;
            }
            // After the name and any spaces a closing tag can only hold '>', which was handled
            // above.
            if (*tag == Tag::Close) {
                *why = "</" + *name + "> holds more than its name";
                return false;
            }
            Attribute attribute;
            attribute.name = Name();
            SkipSpace();
            if (attribute.name.empty() || at >= text.size() || text[at] != '=') {
                *why = "a bad attribute in <" + *name + ">";
                return false;
            }
            Step();
            SkipSpace();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
                *why = "the value of " + attribute.name + " is not quoted";
                return false;
            }
            // The value ends at the same kind of quote that opened it, so "it's" is read whole.
            const char quote = text[at];
            Step();
            const size_t start = at;
            while (at < text.size() && text[at] != quote && text[at] != '<') Step();
            // The scan also stops at a bare '<', which XML does not allow in a value. A forgotten
            // closing quote is thus caught at the next tag rather than swallowing the tags that
            // follow.
            if (at >= text.size() || text[at] != quote) {
                *why = "the value of " + attribute.name + " never ends";
                return false;
            }
            if (!Decode(text.substr(start, at - start), &attribute.value)) {
                *why = "an unknown entity in the value of " + attribute.name;
                return false;
            }
            Step();
            attributes->push_back(std::move(attribute));
        }
    }

    int TagLine() const { return tagLine; }

private:
    // Moves one byte on and is the only place that counts lines, so every advance goes through it.
    // The caller must have checked that at is inside the text.
    void Step()
    {
        if (text[at] == '\n') ++line;
        ++at;
    }
    bool Starts(std::string_view prefix) const { return text.substr(at, prefix.size()) == prefix; }
    bool SkipPast(std::string_view end, std::string* why)
    {
        // The end is searched for first and then walked to with Step, not jumped to, so that
        // newlines inside a comment still count.
        const size_t found = text.find(end, at);
        if (found == std::string_view::npos) {
            *why = "a comment or declaration that never ends";
            return false;
        }
        while (at < found + end.size()) Step();
        return true;
    }
    void SkipSpace()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            Step();
    }
    // Returns "" and does not move when the next character cannot be in a name; Next treats that
    // as a fault. Bytes from 0x80 up are accepted, which lets UTF-8 letters through without
    // decoding them.
    std::string Name()
    {
        const size_t start = at;
        while (at < text.size()) {
            const char c = text[at];
            // The cast is needed: isalnum is undefined for the negative values a plain char may
            // have.
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
                  static_cast<unsigned char>(c) >= 0x80))
                break;
            Step();
        }
        return std::string(text.substr(start, at - start));
    }
    // Replaces the entities of one attribute value. An '&' that starts no known entity fails the
    // whole value instead of being kept as text.
    static bool Decode(std::string_view raw, std::string* out)
    {
        out->clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                *out += raw[i];
                continue;
            }
            const size_t end = raw.find(';', i);
            // At most 9 characters may stand between '&' and ';', enough for #x10FFFF. It also
            // keeps the number below to 8 decimal or 7 hexadecimal digits, which fit in a long.
            if (end == std::string_view::npos || end - i > 10) return false;
            const std::string_view entity = raw.substr(i + 1, end - i - 1);
            const std::pair<std::string_view, char> named[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            bool found = false;
            for (const auto& [word, c] : named) {
                if (entity != word) continue;
                *out += c;
                found = true;
            }
            if (!found && entity.size() >= 2 && entity[0] == '#') {
                const std::string digits(entity.substr(entity[1] == 'x' ? 2 : 1));
                char* stop = nullptr;
                const long code = std::strtol(digits.c_str(), &stop, entity[1] == 'x' ? 16 : 10);
                // Refuses "&#;" and "&#x;" (no digits), trailing characters that are not digits,
                // zero, and numbers past the last Unicode code point. For example &#233; is 0xE9
                // and becomes the two bytes 0xC3 0xA9.
                if (digits.empty() || *stop != '\0' || code <= 0 || code > 0x10FFFF) return false;
                // As UTF-8.
                if (code < 0x80) {
                    *out += static_cast<char>(code);
                } else if (code < 0x800) {
                    *out += static_cast<char>(0xC0 | code >> 6);
                    *out += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    *out += static_cast<char>(0xE0 | code >> 12);
                    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                    *out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    *out += static_cast<char>(0xF0 | code >> 18);
                    *out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
                    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
                    *out += static_cast<char>(0x80 | (code & 0x3F));
                }
                found = true;
            }
            if (!found) return false;
            // Moves to the ';', and the loop's own increment then passes it.
            i = end;
        }
        return true;
    }

    std::string_view text;
    size_t at = 0;
    int line = 1;
    int tagLine = 1;
};

// Null when the attribute is absent, which differs from present but empty. The pointer is into
// attributes and lasts only as long as they do.
const std::string* Find(const std::vector<Attribute>& attributes, const char* name)
{
    for (const Attribute& attribute : attributes)
        if (attribute.name == name) return &attribute.value;
    return nullptr;
}

// A whole decimal number from 0 to most.
bool ReadWhole(const std::string& text, long long most, long long* value)
{
    // Twelve digits fit in a long long, so strtoll cannot overflow. Checking the characters first
    // also refuses the signs and leading spaces strtoll would accept.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return *value <= most;
}

// A <key>'s attributes as a key; "" or why not.
std::string ReadKey(const std::vector<Attribute>& attributes, ZEB_Key* key)
{
    const std::string* row = Find(attributes, "row");
    const std::string* value = Find(attributes, "value");
    const std::string* interpolation = Find(attributes, "interpolation");
    if (row == nullptr || value == nullptr) return "a <key> without a row or a value";
    long long number = 0;
    if (!ReadWhole(*row, ZEB_KeyTrack::LastRow, &number))
        return "row \"" + *row + "\" is no row from 0 to " + std::to_string(ZEB_KeyTrack::LastRow);
    key->row = static_cast<int>(number);
    if (const std::string why = ReadKeyValue(*value, &key->value); !why.empty()) return why;
    // number still holds the row; without this reset a key lacking an interpolation would take its
    // row as one. A missing attribute therefore means 0.
    number = 0;
    if (interpolation != nullptr && !ReadWhole(*interpolation, 3, &number))
        return "interpolation \"" + *interpolation + "\" is none of 0, 1, 2, 3";
    key->interpolation = static_cast<ZEB_Interpolation>(number);
    return "";
}

// The keys of a track, in any order, as a track: false at a second key of a row.
bool Collect(std::vector<std::pair<ZEB_Key, int>>* keys, ZEB_KeyTrack* track, ZEB_KeysProblem* problem)
{
    std::stable_sort(keys->begin(), keys->end(),
                     [](const auto& a, const auto& b) { return a.first.row < b.first.row; });
    std::string text;
    for (size_t i = 0; i < keys->size(); ++i) {
        const auto& [key, line] = (*keys)[i];
        if (i > 0 && (*keys)[i - 1].first.row == key.row) {
            *problem = {line, "a second key at row " + std::to_string(key.row) + ", after line " +
                                  std::to_string((*keys)[i - 1].second)};
            return false;
        }
        // The keys are written out as keys-file lines and handed to the track's own reader, so the
        // track is filled by the same path as one read from text.
        text += ZEB_KeyTrack::KeyLine(key) + "\n";
    }
    keys->clear();
    std::vector<ZEB_KeysProblem> problems;
    return track->Read(text, &problems);
}

} // namespace

// Only names are escaped; the other values are numbers. Interpolation is written as its enum
// number, the form ReadKey takes back.
std::string SyncProjectText(int64_t rows, const std::vector<ZEB_ProjectTrack>& tracks)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"" + std::to_string(rows) +
                       "\">\n<tracks>\n";
    for (const ZEB_ProjectTrack& track : tracks) {
        text += "<track name=\"" + Escaped(track.name) + "\">\n";
        for (const ZEB_Key& key : track.keys.Keys())
            text += "<key row=\"" + std::to_string(key.row) + "\" value=\"" + FormatKeyValue(key.value) +
                    "\" interpolation=\"" + std::to_string(static_cast<int>(key.interpolation)) + "\"/>\n";
        text += "</track>\n";
    }
    return text + "</tracks>\n</sync>\n";
}

bool ReadSyncProject(std::string_view text, std::vector<ZEB_ProjectTrack>* tracks, ZEB_KeysProblem* problem)
{
    tracks->clear();
    Reader reader(text);
    std::vector<std::pair<std::string, int>> open; // element names and their lines
    std::vector<std::pair<ZEB_Key, int>> keys;     // of the track open, with their lines
    // Each failure empties tracks, so a caller never sees half a project.
    const auto fail = [&](int line, const std::string& why) {
        tracks->clear();
        *problem = {line, why};
        return false;
    };
    for (;;) {
        Reader::Tag tag;
        std::string name, why;
        std::vector<Attribute> attributes;
        bool empty = false;
        if (!reader.Next(&tag, &name, &attributes, &empty, &why)) return fail(reader.TagLine(), why);
        const int line = reader.TagLine();
        if (tag == Reader::Tag::End) break;
        if (tag == Reader::Tag::Close) {
            if (open.empty()) return fail(line, "</" + name + "> closes nothing");
            if (open.back().first != name)
                return fail(line, "</" + name + "> closes <" + open.back().first + "> of line " +
                                      std::to_string(open.back().second));
            // Keys are gathered until the track closes because they may come in any order, and a
            // repeated row shows only once all are there. The name check above ensures that this
            // tag closes the innermost open element.
            if (name == "track" && !Collect(&keys, &tracks->back().keys, problem)) {
                tracks->clear();
                return false;
            }
            open.pop_back();
            continue;
        }
        // Looks at the direct parent only, so a <key> must stand immediately inside its <track>.
        const bool inTrack = !open.empty() && open.back().first == "track";
        // Elements with other names are checked for nesting and otherwise ignored, which is how
        // both layouts are read by the same code. Groups add nothing to a track's name: the same
        // name in two groups is a repeat.
        if (name == "track") {
            if (inTrack) return fail(line, "a <track> inside a <track>");
            const std::string* trackName = Find(attributes, "name");
            if (trackName == nullptr || trackName->empty()) return fail(line, "a <track> without a name");
            for (const ZEB_ProjectTrack& other : *tracks)
                if (other.name == *trackName)
                    return fail(line, "track \"" + *trackName + "\" again, after line " + std::to_string(other.line));
            if (tracks->size() >= MaxProjectTracks)
                return fail(line, "more than " + std::to_string(MaxProjectTracks) + " tracks");
            tracks->push_back({*trackName, ZEB_KeyTrack(), line});
            keys.clear();
        } else if (name == "key") {
            if (!inTrack) return fail(line, "a <key> outside a <track>");
            ZEB_Key key;
            if (const std::string wrong = ReadKey(attributes, &key); !wrong.empty()) return fail(line, wrong);
            if (keys.size() >= ZEB_KeyTrack::MaxKeys)
                return fail(line, "track \"" + tracks->back().name + "\" holds more than " +
                                      std::to_string(ZEB_KeyTrack::MaxKeys) + " keys");
            keys.emplace_back(key, line);
        }
        // No closing tag will follow, so the element must not go on the open list. A <track/>
        // stays in the result with no keys.
        if (empty) {
            if (name == "track") keys.clear();
            continue;
        }
        if (open.size() >= MaxDepth)
            return fail(line, "elements nested more than " + std::to_string(MaxDepth) + " deep");
        open.emplace_back(name, line);
    }
    // Names the innermost element left open, the last on the list.
    if (!open.empty()) return fail(open.back().second, "<" + open.back().first + "> is never closed");
    // A document with elements but no tracks is a valid, empty project; only text without a single
    // '<', an empty file included, is refused.
    if (tracks->empty() && text.find('<') == std::string_view::npos) return fail(1, "no XML in the file");
    return true;
}
