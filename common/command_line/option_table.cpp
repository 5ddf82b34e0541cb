/*
 * Builds command-line tables on top of CLI11 and reads arguments through them. An option with a
 * value is registered with a reader that gets the raw text, checks it, and stores the value or
 * throws a UsageError worded for the user. ReadCommandLine prepares the words, runs the parse and
 * turns a refusal into one error text, or returns the words left over. The help text and name
 * lists are drawn from the same table. PrepareTable has to run before options and commands are
 * added, because CLI11 copies its settings into them as they are created.
 */
#include "common/command_line/option_table.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <set>
#include <sstream>

#include "common/latin1_text.h"

namespace {

// The text shown for an argument, control characters as '?', a byte that
// is not part of UTF-8 text as \xHH, cut at 40 characters.
std::string Visible(const std::string& text, std::size_t MaxShown = 40)
{
    // The limit counts characters of the input, not bytes of the result: a UTF-8 sequence counts
    // as one and is copied whole, so the cut does not split it, and a \xHH escape counts as one
    // too.
    std::string shown;
    std::size_t characters = 0, at = 0;
    for (; at < text.size() && characters < MaxShown; ++characters) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = c < 0x80 ? 1 : Utf8Sequence(text, at);
        if (length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
            ++at;
        } else if (length == 1) {
            shown += c < 0x20 || c == 0x7F ? '?' : char(c);
            ++at;
        } else {
            shown += text.substr(at, length);
            at += length;
        }
    }
    // The loop stops short of the end only when the limit was hit, so a text of exactly 40
    // characters gets no dots.
    return at < text.size() ? shown + "..." : shown;
}

// What the pre-pass puts for the empty value of "--option=": a byte no
// command line can carry in a word of its own, read back as "".
const std::string EmptyValue = "\x1F";

// The value an option's reader gets: "" for "--option=".
std::string ValueText(const std::string& raw)
{
    return raw == EmptyValue ? std::string() : raw;
}

// A range's end as a person writes it: 10000000, not 1e+07.
std::string DecimalText(double value)
{
    if (value == double(static_cast<long long>(value)) && value > -1e15 && value < 1e15)
        return std::to_string(static_cast<long long>(value));
    std::ostringstream text;
    text << value;
    return text.str();
}

// Does not return, so a reader can go on after the call knowing that its text is not empty.
[[noreturn]] void NeedsAValue(const std::string& name)
{
    throw UsageError{name + " needs a value"};
}

enum class Whole { NotANumber, OutOfRange, Number };

// A decimal whole number, the whole text: an optional sign, then digits.
Whole ReadWhole(const std::string& text, long long& value)
{
    // Skips a sign; a text that ends there, such as "" or "-", holds no digits.
    const std::size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() == first)
        return Whole::NotANumber;
    // strtoll would skip leading blanks and stop quietly at other text, reading "12x" as 12, so
    // the digits are checked beforehand.
    for (std::size_t i = first; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return Whole::NotANumber;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? Whole::OutOfRange : Whole::Number;
}

// Four decimal parts 0 to 255 without leading zeros (010 could be read as
// octal 8), as the finder's address fields take them.
std::optional<std::string> ReadAddress(const std::string& text, std::uint8_t* octets)
{
    std::string canonical;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t digits = 0;
        unsigned value = 0;
        // Takes up to four digits: the fourth is enough to show that the part is too long, and
        // value stays at 9999 or below.
        while (at < text.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + unsigned(text[at++] - '0');
            ++digits;
        }
        // The index is now past the part, so going back by digits gives its first character: "010"
        // is refused, a single "0" passes.
        const bool leadingZero = digits > 1 && text[at - digits] == '0';
        if (digits == 0 || digits > 3 || value > 255 || leadingZero)
            return std::nullopt;
        // Written part by part, so after a refusal the array may be partly filled; callers use it
        // only when a value came back.
        octets[part] = std::uint8_t(value);
        canonical += std::to_string(value);
        if (part < 3) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
            canonical += '.';
        }
    }
    if (at != text.size())
        return std::nullopt;
    return canonical;
}

// Help lines: the row's name and value, then its text from column 25.
void AppendRow(std::ostringstream& out, const std::string& left, const std::string& text)
{
    // Two leading blanks plus 23 columns put the text at offset 25. "--port PORT" is 11 long and
    // gets 12 blanks; a left part of 22 or more would leave fewer than two, so its text moves to
    // the next line.
    constexpr std::size_t Column = 23;
    out << "  " << left;
    std::string indent(Column + 2, ' ');
    if (left.size() + 2 > Column)  // at least two blanks before the text
        out << "\n" << indent;
    else
        out << std::string(Column - left.size(), ' ');
    for (char c : text) {
        out << c;
        if (c == '\n')
            out << indent;
    }
    out << "\n";
}

// The options of a table or command, group by group; TITLE names the
// groups of a command.
void AppendOptions(std::ostringstream& out, const CLI::App& app, const std::string& title)
{
    std::vector<std::string> groups;
    const auto options = app.get_options([](const CLI::Option* o) { return o->nonpositional(); });
    for (const CLI::Option* option : options)
        if (std::find(groups.begin(), groups.end(), option->get_group()) == groups.end())
            groups.push_back(option->get_group());
    for (const std::string& group : groups) {
        // A title replaces the group's name as heading; the program's own options come with an
        // empty title and show their group names, in the order the groups first appear.
        out << "\n" << (title.empty() ? group : title) << ":\n";
        for (const CLI::Option* option : options) {
            if (option->get_group() != group)
                continue;
            const std::string value = option->get_type_name();
            AppendRow(out, option->get_name() + (value.empty() ? "" : " " + value), option->get_description());
        }
    }
}

}  // namespace

std::string ShownArgument(const std::string& text)
{
    return "\"" + Visible(text) + "\"";
}

std::string VisibleArgument(const std::string& text)
{
    return Visible(text);
}

// Gives no reason for a refusal: "12x", "" and 2147483648 all come back as nullopt, while "+7"
// gives 7.
std::optional<int> ParseInt32(const std::string& text)
{
    long long value = 0;
    if (ReadWhole(text, value) != Whole::Number || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

CLI::Option* AddFlag(CLI::App& app, const std::string& name, const std::function<void()>& given,
                     const std::string& help)
{
    return app.add_flag_callback(name, given, help);
}

// Keeps a reference to target, which therefore has to live until the command line has been read.
// Without the option target is left alone, so its earlier value serves as the default.
CLI::Option* AddText(CLI::App& app, const std::string& name, std::string& target, const std::string& value,
                     const std::string& help)
{
    return AddText(app, name, [&target](const std::string& text) { target = text; }, value, help);
}

CLI::Option* AddText(CLI::App& app, const std::string& name, const std::function<void(const std::string&)>& store,
                     const std::string& value, const std::string& help, EmptyText empty)
{
    // The reader runs during the parse, after this function has returned, so name and store are
    // captured by copy.
    const auto read = [name, store, empty](const std::string& raw) {
        const std::string text = ValueText(raw);
        if (text.empty() && empty == EmptyText::Refused)
            NeedsAValue(name);
        store(text);
    };
    // Registered as a string so that CLI11 converts nothing and the reader sees the text itself;
    // type_name is the placeholder shown in the help.
    return app.add_option_function<std::string>(name, read, help)->type_name(value);
}

// Both min and max are allowed values. With 1 and 65535, 65535 is stored and 70000 is refused with
// the range in the message.
CLI::Option* AddWhole(CLI::App& app, const std::string& name, const std::function<void(long long)>& store,
                      long long min, long long max, const std::string& value, const std::string& help)
{
    const auto read = [name, store, min, max](const std::string& raw) {
        const std::string text = ValueText(raw);
        if (text.empty())
            NeedsAValue(name);
        long long n = 0;
        const Whole kind = ReadWhole(text, n);
        if (kind == Whole::NotANumber)
            throw UsageError{name + " " + ShownArgument(text) + " is not a whole number"};
        // The kind is tested before n, because an overflowing text leaves n at the limit of long
        // long, which could lie within min and max.
        if (kind == Whole::OutOfRange || n < min || n > max)
            throw UsageError{name + " " + Visible(text) + " is out of range (" + std::to_string(min) + "–" +
                             std::to_string(max) + ")"};
        store(n);
    };
    return app.add_option_function<std::string>(name, read, help)->type_name(value);
}

CLI::Option* AddDecimal(CLI::App& app, const std::string& name, double& target, double min, double max,
                        const std::string& value, const std::string& help)
{
    const auto read = [name, &target, min, max](const std::string& raw) {
        const std::string text = ValueText(raw);
        if (text.empty())
            NeedsAValue(name);
        char* end = nullptr;
        // The end pointer marks where the number stopped: in "1.5x" it points to the x and the
        // text is refused. A leading blank needs its own test, as strtod skips blanks by itself.
        const double d = std::strtod(text.c_str(), &end);
        if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0')
            throw UsageError{name + " " + ShownArgument(text) + " is not a number"};
        // Written as a negated test so that NaN, which strtod reads from "nan" and for which both
        // comparisons are false, is refused as well.
        if (!(d >= min && d <= max))
            throw UsageError{name + " " + Visible(text) + " is out of range (" + DecimalText(min) + "–" +
                             DecimalText(max) + ")"};
        target = d;
    };
    return app.add_option_function<std::string>(name, read, help)->type_name(value);
}

// The store function gets a pointer to an array on the reader's stack, so it has to copy the four
// octets before it returns.
CLI::Option* AddAddress(CLI::App& app, const std::string& name, const std::function<void(const std::uint8_t*)>& store,
                        const std::string& value, const std::string& help)
{
    const auto read = [name, store](const std::string& raw) {
        const std::string text = ValueText(raw);
        if (text.empty())
            NeedsAValue(name);
        std::uint8_t octets[4];
        if (!ReadAddress(text, octets))
            throw UsageError{name + " " + ShownArgument(text) + " is not a dotted IPv4 address"};
        store(octets);
    };
    return app.add_option_function<std::string>(name, read, help)->type_name(value);
}

CLI::Option* AddAddress(CLI::App& app, const std::string& name, std::string& target, const std::string& value,
                        const std::string& help)
{
    const auto read = [name, &target](const std::string& raw) {
        const std::string text = ValueText(raw);
        if (text.empty())
            NeedsAValue(name);
        std::uint8_t octets[4];
        const auto canonical = ReadAddress(text, octets);
        if (!canonical)
            throw UsageError{name + " " + ShownArgument(text) + " is not a dotted IPv4 address"};
        target = *canonical;
    };
    return app.add_option_function<std::string>(name, read, help)->type_name(value);
}

// The match is exact, upper and lower case included. The choices are copied into the reader, so
// the caller's vector need not outlive this call.
CLI::Option* AddChoice(CLI::App& app, const std::string& name, const std::vector<std::string>& choices,
                       const std::function<void(const std::string&)>& store, const std::string& value,
                       const std::string& help)
{
    const auto read = [name, choices, store](const std::string& raw) {
        const std::string text = ValueText(raw);
        if (text.empty())
            NeedsAValue(name);
        for (const std::string& choice : choices)
            if (text == choice)
                return store(text);
        std::string list;
        for (const std::string& choice : choices)
            list += (list.empty() ? "" : ", ") + choice;
        throw UsageError{name + " " + ShownArgument(text) + " is not one of " + list};
    };
    return app.add_option_function<std::string>(name, read, help)->type_name(value);
}

// The flags are merely noted and the parse goes on, so acting on them is up to the caller once the
// line has been read.
void AddHelpAndVersion(CLI::App& app, bool& help, bool& version)
{
    AddFlag(app, "--help", [&help] { help = true; }, "this text");
    AddFlag(app, "--version", [&version] { version = true; }, "the version");
}

// CLI11 brings its own help flag, which would clash with the --help that AddHelpAndVersion
// registers, so it is removed here.
void PrepareTable(CLI::App& app)
{
    // --help and --version are rows of their own, added last by each program.
    app.set_help_flag();
    // Words that match nothing are collected rather than refused by CLI11; ReadCommandLine sorts
    // them into extra words and unknown options.
    app.allow_extras();
    // Lets a program option stand after a command's name: what the command does not know is tried
    // on the program.
    app.fallthrough();
    // A repeated option counts once, with its last value: --port 1 --port 2 stores 2.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// When an error is returned, some options may already have stored their values and extras may be
// partly filled, so the caller has to look at error first.
CommandLineReading ReadCommandLine(CLI::App& app, int argc, const char* const* argv)
{
    CommandLineReading reading;
    // "--option=" is the option with an empty value, never with the next
    // word: it is handed on as the option and a value read back as "".
    // After "--" every word is a word, whatever it looks like.
    std::vector<std::string> words;
    std::multiset<std::string> afterEnd;  // the words after "--", which CLI11 may not keep it with
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Done before ended is updated, so the "--" that ends the options is not noted as a word,
        // while a second one is.
        if (ended)
            afterEnd.insert(word);
        ended = ended || word == "--";
        // The first '=' has to be the last character: "--port=" is split in two, but "--name=a="
        // has the value "a=" and passes unchanged.
        if (!ended && word.size() > 3 && word.rfind("--", 0) == 0 && word.back() == '=' &&
            word.find('=') == word.size() - 1) {
            words.push_back(word.substr(0, word.size() - 1));
            words.push_back(EmptyValue);
        } else {
            words.push_back(word);
        }
    }
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
        // A reader's UsageError comes out through this call. ArgumentMismatch is a kind of
        // CLI::Error, so its handler has to stand before the general one.
        app.parse(words);
    } catch (const UsageError& refused) {
        reading.error = refused.message;
        return reading;
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // "--port: 1 required PORT missing": an option at the end, or
        // followed by another option, without its value.
        const std::string what = mismatch.what();
        reading.error = Visible(what.substr(0, what.find(':'))) + " needs a value";
        return reading;
    } catch (const CLI::Error& other) {
        reading.error = "the command line cannot be read: " + Visible(other.what(), 100);
        return reading;
    }
    // The argument true takes in what the commands left over as well as the program's own
    // leftovers.
    for (const std::string& extra : app.remaining(true)) {
        if (extra == "--" && afterEnd.count("--") == 0)
            continue;  // the end of the options, kept among the extras
        // Each match uses up one copy, so words after "--" are matched by number as well as by
        // text. A line ending in "-- --" thus leaves one "--" as a word.
        const auto word = afterEnd.find(extra);
        const bool afterTheEnd = word != afterEnd.end();
        if (afterTheEnd)
            afterEnd.erase(word);
        // A lone "-" and a dash followed by a digit are words, so "-5" can be passed on as a
        // negative number.
        const bool option = !afterTheEnd && extra.size() > 1 && extra[0] == '-' &&
                            !std::isdigit(static_cast<unsigned char>(extra[1]));
        if (option) {
            reading.error = "unknown option " + Visible(extra.substr(0, extra.find('=')));
            return reading;
        }
        reading.extras.push_back(extra);
    }
    return reading;
}

std::string TableHelp(const CLI::App& app)
{
    std::ostringstream out;
    out << app.get_description();
    // With a filter get_subcommands lists the registered commands; without one it would give just
    // those met in a parse. The cast is for the call only and app is not changed.
    const auto commands = const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; });
    if (!commands.empty()) {
        out << "\nCommands:\n";
        for (const CLI::App* command : commands) {
            std::string left = command->get_name();
            for (const CLI::Option* word : command->get_options([](const CLI::Option* o) { return o->get_positional(); }))
                left += " " + word->get_type_name();
            AppendRow(out, left, command->get_description());
        }
    }
    // The commands' own options first, then the program's, group by group.
    for (const CLI::App* command : commands)
        AppendOptions(out, *command, command->get_name() + " options");
    AppendOptions(out, app, "");
    const std::string footer = app.get_footer();
    if (!footer.empty())
        out << "\n" << footer;
    return out.str();
}

std::vector<std::string> TableCommandNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::App* command : const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

// Long names only, with the dashes put back, as CLI11 stores them without. A name shared by
// several commands appears once, at its first place.
std::vector<std::string> TableOptionNames(const CLI::App& app)
{
    std::vector<std::string> names;
    const auto add = [&names](const CLI::App& from) {
        for (const CLI::Option* option : from.get_options([](const CLI::Option* o) { return o->nonpositional(); }))
            for (const std::string& name : option->get_lnames())
                if (std::find(names.begin(), names.end(), "--" + name) == names.end())
                    names.push_back("--" + name);
    };
    add(app);
    for (const CLI::App* command : const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; }))
        add(*command);
    return names;
}
