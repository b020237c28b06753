// The command-line reader: checking values against their rules, the messages of a
// bad line, and the synopsis and help written from a program's rows.
#include "base/ZEB_Options.h"

#include "base/ZEB_Clock.h"
#include "base/ZEB_Printable.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The help is laid out for a terminal this wide.
constexpr size_t HelpColumns = 80;

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string Bounds(const ZEB_OptionRule& rule)
{
    return Number(rule.low) + " to " + Number(rule.high);
}

// A whole decimal number within the rule's bounds.
bool ReadCount(const char* text, const ZEB_OptionRule& rule, int64_t* count)
{
    char* end = nullptr;
    // strtoll sets errno only when it fails and never clears it, so a value left by an earlier
    // call would make a good number look out of range.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    // Three ways to fail: no digits at all (also the empty text), something after the digits as in
    // "12x", and a number too large for long long.
    if (end == text || *end != '\0' || errno != 0) return false;
    if (static_cast<double>(parsed) < rule.low || static_cast<double>(parsed) > rule.high) return false;
    *count = parsed;
    return true;
}

// Takes "3,1,3" as the pieces "3", "1" and "3" and leaves 1, 3. On failure the pieces read so far
// stay in counts, so the result counts only when this returns true.
bool ReadCounts(const char* text, const ZEB_OptionRule& rule, std::vector<int64_t>* counts)
{
    const std::string list = text;
    counts->clear();
    for (size_t start = 0;;) {
        // Without a further comma find gives npos, which min turns into the end of the list. An
        // empty piece, as in "1,,2" or after the last comma of "1,", reaches ReadCount as empty
        // text and is refused.
        const size_t comma = std::min(list.find(',', start), list.size());
        int64_t count = 0;
        if (!ReadCount(list.substr(start, comma - start).c_str(), rule, &count)) return false;
        counts->push_back(count);
        if (comma == list.size()) break;
        start = comma + 1;
    }
    std::sort(counts->begin(), counts->end());
    // unique drops only neighbours that are equal, so the sort has to come first.
    counts->erase(std::unique(counts->begin(), counts->end()), counts->end());
    return true;
}

bool ReadSeconds(const char* text, const ZEB_OptionRule& rule, double* seconds)
{
    // Plain decimals only: strtod would also take hexadecimal ("0x10" as 16 s).
    if (std::strspn(text, "0123456789.+-eE") != std::strlen(text)) return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    // The character check above lets through shapes such as "1-2", where strtod stops at the
    // second sign and *end catches it; "1e999" is caught by errno.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(parsed)) return false;
    if (parsed < rule.low || parsed > rule.high) return false;
    *seconds = parsed;
    return true;
}

// Checks text against the rule and fills the value's field for its kind; a Custom
// value is its reader's to check.
bool ReadValue(const ZEB_OptionRule& rule, const char* text, ZEB_OptionValue* value)
{
    // Set before the checks and for every kind, because Read quotes it in messages and the stores
    // of text and words copy from it. It points at the argument itself, not at a copy.
    value->text = text;
    switch (rule.kind) {
    case ZEB_OptionKind::Switch:
    case ZEB_OptionKind::Custom:
        return true;
    case ZEB_OptionKind::Text:
        return rule.what == nullptr || *text != '\0';
    case ZEB_OptionKind::Count:
        return ReadCount(text, rule, &value->count);
    case ZEB_OptionKind::Counts:
        return ReadCounts(text, rule, &value->counts);
    case ZEB_OptionKind::Seconds:
        return ReadSeconds(text, rule, &value->seconds);
    case ZEB_OptionKind::Word:
        return std::any_of(rule.words.begin(), rule.words.end(),
                           [text](const char* word) { return std::strcmp(word, text) == 0; });
    }
    return false;
}

// "a, b or c".
std::string WordList(const std::vector<const char*>& words)
{
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        // The last word gets " or ", those between get ", ": two words give "a or b", a single one
        // stands alone.
        if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
        list += words[i];
    }
    return list;
}

// Both the synopsis and the help rows use this label, and Help measures it to place the help
// column.
std::string Label(const ZEB_OptionLine& line)
{
    return line.rule.argument != nullptr ? std::string(line.name) + " " + line.rule.argument : line.name;
}

void ReplaceAll(std::string* text, const std::string& mark, const std::string& by)
{
    // The search goes on behind the inserted text, so a replacement that contains the mark itself
    // is not replaced again without end.
    for (size_t at = text->find(mark); at != std::string::npos; at = text->find(mark, at + by.size()))
        text->replace(at, mark.size(), by);
}

// The help line with "{bounds}" and "{words}" shown.
std::string HelpText(const ZEB_OptionLine& line)
{
    // The marks are filled in before the text is wrapped, so that the line widths count the words
    // really shown.
    std::string help = line.help;
    ReplaceAll(&help, "{bounds}", Bounds(line.rule));
    ReplaceAll(&help, "{words}", WordList(line.rule.words));
    return help;
}

// Appends text to out as lines that start at column and wrap before HelpColumns;
// out's last line is already at column. Each "\n" in text starts a new line that
// keeps its leading spaces, also where it wraps; spaces between words are kept.
void AppendWrapped(std::string* out, const std::string& text, size_t column)
{
    // Needs exactly column characters after out's last newline; Help pads each label to that width
    // first.
    size_t lineStart = out->size() - column;
    size_t start = 0;
    while (true) {
        const size_t newline = std::min(text.find('\n', start), text.size());
        const std::string segment = text.substr(start, newline - start);
        // A segment of nothing but spaces is all lead: the word loop does not run, and the spaces
        // are trimmed below to leave an empty line.
        const size_t lead = std::min(segment.find_first_not_of(' '), segment.size());
        out->append(lead, ' ');
        bool empty = true; // nothing yet after the lead on this line
        for (size_t at = lead; at < segment.size();) {
            const size_t wordEnd = std::min(segment.find(' ', at), segment.size());
            const size_t next = std::min(segment.find_first_not_of(' ', wordEnd), segment.size());
            const std::string word = segment.substr(at, wordEnd - at);
            const std::string gap = segment.substr(wordEnd, next - wordEnd);
            at = next;
            // A line may fill all 80 columns: at width 75 a word of 5 still fits, one of 6 moves
            // down. The first word of a line is placed however long it is, since a break before it
            // would gain no room.
            if (!empty && out->size() - lineStart + word.size() > HelpColumns) {
                // The gap before the word becomes the line break.
                while (!out->empty() && out->back() == ' ') out->pop_back();
                *out += "\n";
                lineStart = out->size();
                out->append(column + lead, ' ');
            }
            *out += word + gap;
            empty = false;
        }
        while (out->size() > lineStart && out->back() == ' ') out->pop_back();
        *out += "\n";
        // Leaves before the next line's indent is written, so out ends right after a newline and
        // the next label can follow.
        if (newline == text.size()) break;
        lineStart = out->size();
        out->append(column, ' ');
        start = newline + 1;
    }
}

} // namespace

bool ZEB_OptionRule::operator==(const ZEB_OptionRule& other) const
{
    // Compares the characters, since equal literals may lie at different addresses; two nulls are
    // equal, a null and a text are not.
    const auto same = [](const char* a, const char* b) {
        return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
    };
    return kind == other.kind && same(argument, other.argument) && low == other.low && high == other.high &&
           same(what, other.what) && optional == other.optional &&
           std::equal(words.begin(), words.end(), other.words.begin(), other.words.end(), same);
}

// llround takes halves away from zero, which is up for the range from 0: a product of 2.5 ticks
// gives 3.
int32_t NearestTick(double seconds)
{
    return static_cast<int32_t>(std::llround(seconds * TicksPerSecond));
}

// The texts and names are kept as pointers, so the strings behind them must outlive the reader;
// literals do.
ZEB_OptionReader::ZEB_OptionReader(ZEB_ProgramText text, std::vector<ZEB_OptionLine> lines, Exclusive exclusive)
    : text(text), lines(std::move(lines)), exclusive(std::move(exclusive))
{}

// The match is exact and the first row of a name wins. The result points into lines, which lets
// Read turn it into a row index by subtraction.
const ZEB_OptionLine* ZEB_OptionReader::Find(const char* name) const
{
    for (const ZEB_OptionLine& line : lines)
        if (std::strcmp(line.name, name) == 0) return &line;
    return nullptr;
}

// Values are stored as they are read, so the options ahead of a bad argument have already been set
// when this returns 2.
int ZEB_OptionReader::Read(int argc, const char* const* argv,
                           const std::function<bool(size_t row, const ZEB_OptionValue& value)>& store) const
{
    std::vector<bool> given(lines.size(), false);
    // A list given again adds to itself; another option given twice would drop its
    // first value unseen, so both are named instead.
    std::vector<std::vector<int64_t>> lists(lines.size());
    std::vector<std::string> firstValue(lines.size());
    for (int i = 1; i < argc; ++i) {
        const ZEB_OptionLine* line = Find(argv[i]);
        if (line == nullptr) return Bad(std::string("unknown argument ") + argv[i]);
        const size_t row = static_cast<size_t>(line - lines.data());
        ZEB_OptionValue value;
        // Whether there is a next argument is tested before its first character is looked at. Only
        // optional values yield to a leading '-'; any other option takes "-5" as its value.
        const bool leftOut = line->rule.optional && (i + 1 >= argc || argv[i + 1][0] == '-');
        if (line->rule.kind != ZEB_OptionKind::Switch && !leftOut) {
            if (i + 1 >= argc) return Bad(std::string(line->name) + " needs a value");
            // The increment consumes the value, so the loop goes on with the argument after it.
            if (!ReadValue(line->rule, argv[++i], &value)) return Bad(Takes(*line, argv[i]));
        }
        if (line->rule.kind == ZEB_OptionKind::Counts) {
            std::vector<int64_t>& list = lists[row];
            list.insert(list.end(), value.counts.begin(), value.counts.end());
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            // The store gets the whole merged list, as it replaces the field: "1,3" and then "2,3"
            // hands over 1, 2, 3 the second time.
            value.counts = list;
        } else if (given[row] && line->rule.kind != ZEB_OptionKind::Switch) {
            return Bad(std::string(line->name) + " is given twice (" + PrintableText(firstValue[row]) + " and " +
                       PrintableText(value.text) + "): give it once");
        }
        if (!store(row, value)) return Bad(Takes(*line, value.text));
        if (!given[row]) firstValue[row] = value.text;
        given[row] = true;
    }
    // Checked after all arguments, so the order of the two options does not matter. A pair naming
    // an option without a row is passed over.
    for (const auto& [first, second] : exclusive) {
        const ZEB_OptionLine* a = Find(first);
        const ZEB_OptionLine* b = Find(second);
        if (a != nullptr && b != nullptr && given[a - lines.data()] && given[b - lines.data()])
            return Bad(std::string(first) + " and " + second + " exclude each other");
    }
    return 0;
}

int ZEB_OptionReader::Refuse(const std::string& why) const
{
    return Bad(why);
}

int ZEB_OptionReader::Bad(const std::string& why) const
{
    std::fprintf(stderr, "%s: %s\n%s(%s --help describes each option)\n", text.name, why.c_str(), Usage().c_str(),
                 text.command);
    return 2;
}

// Count, Counts and Custom rules need a non-null what, which is appended unchecked. For Text,
// ReadValue refuses a value only when what is set.
std::string ZEB_OptionReader::Takes(const ZEB_OptionLine& line, const char* value) const
{
    const ZEB_OptionRule& rule = line.rule;
    const std::string name = line.name;
    const std::string given = std::string(", not ") + value;
    switch (rule.kind) {
    case ZEB_OptionKind::Text:
        return name + " needs " + rule.what;
    case ZEB_OptionKind::Count:
        return name + " takes " + rule.what + " from " + Bounds(rule) + given;
    case ZEB_OptionKind::Counts:
        return name + " takes " + rule.what + " from " + Bounds(rule) + " separated by commas" + given;
    case ZEB_OptionKind::Seconds:
        return name + " takes seconds from " + Bounds(rule) + given;
    case ZEB_OptionKind::Word:
        return name + " takes " + WordList(rule.words) + given;
    case ZEB_OptionKind::Custom:
        return name + " takes " + rule.what + given;
    case ZEB_OptionKind::Switch:
        break;
    }
    return name + " takes no value";
}

std::string ZEB_OptionReader::Usage() const
{
    std::vector<std::string> items;
    for (const ZEB_OptionLine& line : lines) {
        bool second = false;
        const ZEB_OptionLine* partner = nullptr;
        for (const auto& [a, b] : exclusive) {
            // A pair is shown once, at its first option's row, as "[--from A | --pattern B]". The
            // second is left out only if the first has a row, or it would vanish from the
            // synopsis.
            if (std::strcmp(b, line.name) == 0 && Find(a) != nullptr) second = true;
            if (std::strcmp(a, line.name) == 0) partner = Find(b);
        }
        if (second) continue;
        items.push_back("[" + Label(line) + (partner != nullptr ? " | " + Label(*partner) : "") + "]");
    }
    const std::string start = std::string("usage: ") + text.command;
    std::string usage = start;
    size_t lineStart = 0;
    for (const std::string& item : items) {
        // The 1 is the space before the item. The second condition holds only once the line has an
        // item after its indent, so an item too wide for any line does not leave an empty one
        // behind.
        if (usage.size() - lineStart + 1 + item.size() > HelpColumns && usage.size() - lineStart > start.size()) {
            usage += "\n";
            lineStart = usage.size();
            usage.append(start.size(), ' ');
        }
        usage += " " + item;
    }
    return usage + "\n";
}

std::string ZEB_OptionReader::Help() const
{
    size_t widest = 0;
    for (const ZEB_OptionLine& line : lines) widest = std::max(widest, Label(line).size());
    // Two spaces before the label and at least two after it: a widest label of 7 characters puts
    // the help text at column 11.
    const size_t column = 2 + widest + 2;
    std::string help = Usage();
    if (text.about != nullptr && *text.about != '\0') help += "\n" + std::string(text.about);
    help += "\n";
    for (const ZEB_OptionLine& line : lines) {
        std::string label = "  " + Label(line);
        // Only ever pads, since no label is wider than the widest, and so gives AppendWrapped the
        // full column it counts on.
        label.resize(column, ' ');
        help += label;
        AppendWrapped(&help, HelpText(line), column);
    }
    if (text.closing != nullptr) help += text.closing;
    return help;
}
