// The command-line reader every program shares. A program lists its options in one
// table (name, value with its bounds, help line); the reader parses argv against it,
// refuses a bad argument with one line that names the option and what it takes, and
// writes the usage synopsis and the --help text from the same table. Adding an
// option is one line in a table.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// What an option's value must be.
enum class ZEB_OptionKind {
    Switch,  // no value
    Text,    // any text; with a `what`, any but the empty one
    Count,   // a whole decimal number from low to high
    Counts,  // such numbers separated by commas, kept sorted and each once
    Seconds, // a finite decimal number from low to high
    Word,    // one of the words
    Custom,  // checked by the option's own reader
};

// The bounds and wording of an option's value: what the reader checks, the
// messages say and the help shows. Options of the same name in two programs
// have equal rules.
struct ZEB_OptionRule {
    ZEB_OptionKind kind = ZEB_OptionKind::Switch;
    const char* argument = nullptr; // the value's name in the help ("N", "DIR"); null for a switch
    double low = 0.0;               // Count, Counts, Seconds: the bounds, both included
    double high = 0.0;
    // Count, Counts: what the numbers are ("a whole number"); Text: what an empty
    // value lacks ("a folder"), null when empty is fine; Custom: what it takes.
    const char* what = nullptr;
    std::vector<const char*> words; // Word: the accepted words, in the help's order
    // The value may be left out: the next argument is the value only when it does
    // not begin with '-', else the store gets an empty text.
    bool optional = false;

    bool operator==(const ZEB_OptionRule& other) const;
};

inline ZEB_OptionRule OptionRule(ZEB_OptionKind kind, const char* argument = nullptr, double low = 0.0,
                                 double high = 0.0, const char* what = nullptr)
{
    ZEB_OptionRule rule;
    rule.kind = kind;
    rule.argument = argument;
    rule.low = low;
    rule.high = high;
    rule.what = what;
    return rule;
}

// seconds on the demo clock to the nearest whole tick, halves up; seconds from 0 to
// a day.
int32_t NearestTick(double seconds);

// A value as the reader checked it, for the option's store.
struct ZEB_OptionValue {
    const char* text = "";       // as given; empty for a switch
    int64_t count = 0;           // Count
    double seconds = 0.0;        // Seconds
    std::vector<int64_t> counts; // Counts
};

// What a program says about itself around its options.
struct ZEB_ProgramText {
    const char* name;    // begins each error line: "zebrender"
    const char* command; // follows "usage: ": "zebrender", "node zebrender.js"
    const char* about;   // the help's paragraph between the synopsis and the options; may be empty
    const char* closing; // the help's text after the options, verbatim; may be null
};

// One row of a table without its store.
struct ZEB_OptionLine {
    const char* name; // "--fps"
    ZEB_OptionRule rule;
    // The help line: wrapped to the terminal's 80 columns at the help column; "\n"
    // starts a new line (its leading spaces kept), "{bounds}" shows "LOW to HIGH" and
    // "{words}" the words ("a, b or c").
    const char* help;
};

// The reader over a program's rows. Two options of a pair in `exclusive` may not
// both be given ("--from and --pattern exclude each other").
class ZEB_OptionReader {
public:
    using Exclusive = std::vector<std::pair<const char*, const char*>>;
    ZEB_OptionReader(ZEB_ProgramText text, std::vector<ZEB_OptionLine> lines, Exclusive exclusive);

    // Reads argv[1] on: each option's value is checked against its rule and handed
    // to store(row, value), which returns false when a Custom value is wrong. 0, or
    // 2 after the reason and the synopsis on standard error.
    int Read(int argc, const char* const* argv,
             const std::function<bool(size_t row, const ZEB_OptionValue& value)>& store) const;
    // The program's own refusal of a line the rows accept: the same message as a
    // bad argument's, "<name>: <why>" and the synopsis on standard error. Returns 2.
    int Refuse(const std::string& why) const;

    // "usage: <command> [--demo DIR] ...", wrapped, each line ending in a newline.
    std::string Usage() const;
    // The synopsis, the program's paragraph, a row per option and the closing text.
    std::string Help() const;

    const std::vector<ZEB_OptionLine>& Lines() const { return lines; }
    // The row of an option, or null.
    const ZEB_OptionLine* Find(const char* name) const;

private:
    int Bad(const std::string& why) const;
    // The message for a value that breaks the row's rule.
    std::string Takes(const ZEB_OptionLine& line, const char* value) const;

    ZEB_ProgramText text;
    std::vector<ZEB_OptionLine> lines;
    Exclusive exclusive;
};

// An option's value with its rule and where the value goes in a program's options.
template <class Options>
struct ZEB_OptionValueOf {
    ZEB_OptionRule rule;
    std::function<bool(Options*, const ZEB_OptionValue&)> store;
};

// One row of a program's table.
template <class Options>
struct ZEB_Option {
    const char* name;
    ZEB_OptionValueOf<Options> value;
    const char* help;
};

// A program's table: its rows and the reader over them.
template <class Options>
class ZEB_OptionTable : public ZEB_OptionReader {
public:
    ZEB_OptionTable(ZEB_ProgramText text, std::initializer_list<ZEB_Option<Options>> options, Exclusive exclusive = {})
        : ZEB_OptionReader(text, LinesOf(options), std::move(exclusive))
    {
        for (const ZEB_Option<Options>& option : options) stores.push_back(option.value.store);
    }

    // Sets *options from the command line. 0, or 2 after the message.
    int Read(int argc, const char* const* argv, Options* options) const
    {
        return ZEB_OptionReader::Read(argc, argv, [&](size_t row, const ZEB_OptionValue& value) {
            return stores[row](options, value);
        });
    }

private:
    static std::vector<ZEB_OptionLine> LinesOf(std::initializer_list<ZEB_Option<Options>> options)
    {
        std::vector<ZEB_OptionLine> lines;
        for (const ZEB_Option<Options>& option : options)
            lines.push_back({option.name, option.value.rule, option.help});
        return lines;
    }

    std::vector<std::function<bool(Options*, const ZEB_OptionValue&)>> stores;
};

// The values a row may take, each with where it goes.

// Set to true when given.
template <class Options>
ZEB_OptionValueOf<Options> OptionSwitch(bool Options::*field)
{
    return {OptionRule(ZEB_OptionKind::Switch), [field](Options* options, const ZEB_OptionValue&) {
                options->*field = true;
                return true;
            }};
}

// Text as given; with `lacking` ("a folder") the empty text is refused.
template <class Options>
ZEB_OptionValueOf<Options> OptionText(std::string Options::*field, const char* argument, const char* lacking = nullptr)
{
    return {OptionRule(ZEB_OptionKind::Text, argument, 0.0, 0.0, lacking),
            [field](Options* options, const ZEB_OptionValue& value) {
                options->*field = value.text;
                return true;
            }};
}

// A whole number from low to high, described in messages as `what`.
template <class Options, class Number>
ZEB_OptionValueOf<Options> OptionCount(Number Options::*field, const char* argument, int64_t low, int64_t high,
                                       const char* what = "a whole number")
{
    return {OptionRule(ZEB_OptionKind::Count, argument, static_cast<double>(low), static_cast<double>(high), what),
            [field](Options* options, const ZEB_OptionValue& value) {
                options->*field = static_cast<Number>(value.count);
                return true;
            }};
}

// Whole numbers from low to high separated by commas, sorted, each once.
template <class Options>
ZEB_OptionValueOf<Options> OptionCounts(std::vector<int64_t> Options::*field, const char* argument, int64_t low,
                                        int64_t high, const char* what)
{
    return {OptionRule(ZEB_OptionKind::Counts, argument, static_cast<double>(low), static_cast<double>(high), what),
            [field](Options* options, const ZEB_OptionValue& value) {
                options->*field = value.counts;
                return true;
            }};
}

// Seconds from low to high, kept as the nearest whole tick of the demo clock.
template <class Options>
ZEB_OptionValueOf<Options> OptionSecondsAsTicks(int32_t Options::*field, const char* argument, double low, double high)
{
    return {OptionRule(ZEB_OptionKind::Seconds, argument, low, high),
            [field](Options* options, const ZEB_OptionValue& value) {
                options->*field = NearestTick(value.seconds);
                return true;
            }};
}

// One of the words.
template <class Options>
ZEB_OptionValueOf<Options> OptionWord(std::string Options::*field, const char* argument, std::vector<const char*> words)
{
    ZEB_OptionRule rule = OptionRule(ZEB_OptionKind::Word, argument);
    rule.words = std::move(words);
    return {rule, [field](Options* options, const ZEB_OptionValue& value) {
                options->*field = value.text;
                return true;
            }};
}

// Read by read(text, options), which returns false for a value it refuses; the
// message then says the option takes `what` ("an even WIDTHxHEIGHT").
template <class Options>
ZEB_OptionValueOf<Options> OptionCustom(bool (*read)(const char* text, Options* options), const char* argument,
                                        const char* what)
{
    return {OptionRule(ZEB_OptionKind::Custom, argument, 0.0, 0.0, what),
            [read](Options* options, const ZEB_OptionValue& value) { return read(value.text, options); }};
}
