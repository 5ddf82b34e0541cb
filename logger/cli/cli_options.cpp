/*
 * Turns an argument list into a CliOptions or an error text by way of one CLI11 table. The table's
 * callbacks store the values in a Reading during the reading pass, and the parse function then
 * checks for help, a command and the right number of words before it hands the options out. The
 * help text and the name lists are made from the same table, so a change to it reaches them as
 * well.
 */
#include "logger/cli/cli_options.h"

#include <cstdint>
#include <memory>

#include "common/command_line/option_table.h"
#include "common/date_time_value.h"
#include "common/zone_time.h"
#include "logger/session/command_set.h"

namespace {

const char* const Description =
    R"(Usage: tessard-cli [--port PORT] [--date] [--no-pipeline] ADDRESS COMMAND [ARGS]
Reads a unit's log from scripts and terminals.
)";

const char* const ExitStatus = R"(Exit status: 0 success, 1 unit unreachable or a command failed, 2 usage error;
a read or watch stopped by a signal ends by it once the unit's logging is restored:
130 Ctrl-C (SIGINT), 143 SIGTERM, 129 SIGHUP (on Windows, Ctrl-C, Ctrl-Break and
closing the console all give 130).
)";

// What the table fills in as it reads a command line.
struct Reading {
    CliOptions options;
    bool help = false;
    bool version = false;
};

std::int64_t FindInstant(const std::vector<std::string>& words)
{
    if (words.size() > 2)
        throw UsageError{"wrong number of arguments for find"};
    // A quoted DATETIME arrives as one word and an unquoted one as two, which a space joins again,
    // so both give the same text. The list must not be empty: at(0) would throw std::out_of_range,
    // which is no UsageError.
    const std::string when = words.size() == 2 ? words[0] + " " + words[1] : words.at(0);
    const auto civil = ParseCivilDateTime(when);
    if (!civil)
        throw UsageError{"DATETIME " + ShownArgument(when) + " is not a local time YYYY-MM-DD HH:MM:SS"};
    // A text that parses can still name no moment: where the clocks jump from 02:00 to 03:00,
    // 02:30 is missing. So the kind is checked before instantMs is used.
    const LocalMoment moment = InstantFromLocal(*civil, LocalZone());
    if (moment.kind != LocalMomentKind::Valid)
        throw UsageError{"DATETIME " + ShownArgument(when) + " does not exist here: the clocks skip it"};
    return moment.instantMs;
}

std::uint8_t SourcesOf(const std::vector<std::string>& words)
{
    if (words.size() > 2)
        throw UsageError{"wrong number of arguments for sources"};
    std::uint8_t sources = 0;
    for (const std::string& word : words) {
        if (word != "serial" && word != "tcp")
            throw UsageError{"SOURCE " + ShownArgument(word) + " is not one of serial, tcp"};
        // Sources are combined as bits, so their order does not matter and "tcp tcp" gives the
        // same byte as "tcp".
        sources |= word == "serial" ? SourceSerial : SourceTcp;
    }
    return sources;
}

std::unique_ptr<CLI::App> Table(Reading& r)
{
    auto app = std::make_unique<CLI::App>(Description, "tessard-cli");
    PrepareTable(*app);
    // The callbacks below capture this reference into r and run after the function has returned,
    // so r must outlive the table and must not be moved.
    CliOptions& o = r.options;
    constexpr long long Max32 = INT32_MAX;

    AddAddress(*app, "ADDRESS", o.address, "ADDRESS", "the unit's IPv4 address");
    CLI::App* identify = app->add_subcommand("identify", "print the unit's name");
    CLI::App* status = app->add_subcommand("status", "print the status panel, one \"Label: value\" line per field");
    CLI::App* read =
        app->add_subcommand("read", "read COUNT records from position START\n(counted back from the newest)");
    AddWhole(*read, "START", o.start, INT32_MIN, Max32, "START", "");
    AddWhole(*read, "COUNT", o.count, 0, Max32, "COUNT", "");
    CLI::App* last = app->add_subcommand("last", "read the last COUNT records");
    // "last" is a read that starts COUNT records back: "last 5" sets both start and count to 5.
    // The bounds keep the value within what the cast to 32 bits can hold.
    AddWhole(*last, "COUNT", [&o](long long n) { o.start = o.count = std::int32_t(n); }, 0, Max32, "COUNT", "");
    CLI::App* watch = app->add_subcommand("watch", "show the unit's last command live for SECONDS");
    AddWhole(*watch, "SECONDS", o.seconds, 0, Max32, "SECONDS", "");
    CLI::App* find = app->add_subcommand("find", "find the record before a local time \"YYYY-MM-DD HH:MM:SS\"");
    find->add_option_function<std::vector<std::string>>(
            "DATETIME", [&o](const std::vector<std::string>& words) { o.findTime = FindInstant(words); })
        ->expected(1, 2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("DATETIME");
    CLI::App* reset = app->add_subcommand("reset", "reset the unit's counters");
    // The minimum of 0 words lets "sources" stand alone: WordsMissing accepts it and
    // options.sources stays 0, which means both sources off.
    CLI::App* sources = app->add_subcommand("sources", "switch logging: the named sources on, the others off");
    sources
        ->add_option_function<std::vector<std::string>>(
            "SOURCE", [&o](const std::vector<std::string>& words) { o.sources = SourcesOf(words); })
        ->expected(0, 2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("[serial] [tcp]");
    (void)identify, (void)status, (void)reset;

    AddWhole(*app, "--port", o.port, 1, 65535, "PORT", "TCP port of the unit (default 502)");
    AddFlag(*app, "--date", [&o] { o.withDate = true; },
            "add the date/time column to record lines, in the\n"
            "locale of LC_ALL, LC_TIME or LANG (on Windows, in\n"
            "the regional settings)");
    AddFlag(*app, "--no-pipeline", [&o] { o.pipeline = false; },
            "read records one request at a time; by default a\n"
            "read keeps up to 32 in flight on a unit that answers\n"
            "them in order, for links with long round trips");
    AddHelpAndVersion(*app, r.help, r.version);
    app->footer(ExitStatus);
    return app;
}

// The command's words, in the order its rows take them.
std::vector<std::string> CommandWords(const CLI::App& command)
{
    std::vector<std::string> words;
    // CLI11 lists options in the order they were added, so for read the words come out as START,
    // then COUNT.
    for (const CLI::Option* word : command.get_options([](const CLI::Option* o) { return o->get_positional(); }))
        words.insert(words.end(), word->results().begin(), word->results().end());
    return words;
}

// A word the command needs and did not get.
bool WordsMissing(const CLI::App& command)
{
    // "find" without a word has a count of 0 against a minimum of 1 and is reported; a command
    // without positionals, such as identify, passes.
    for (const CLI::Option* word : command.get_options([](const CLI::Option* o) { return o->get_positional(); }))
        if (int(word->count()) < word->get_items_expected_min())
            return true;
    return false;
}

}  // namespace

// A reading error wins over help, help over version, and either flag over a missing address or
// command. The options are set only when all checks have passed, so a caller looks at the flags
// first and then at whether options holds a value.
ParsedCli ParseCliOptions(int argc, const char* const* argv)
{
    Reading r;
    const auto table = Table(r);
    const CommandLineReading reading = ReadCommandLine(*table, argc, argv);
    ParsedCli parsed;
    if (!reading.error.empty()) {
        parsed.error = reading.error;
        return parsed;
    }
    parsed.help = r.help;
    parsed.version = !r.help && r.version;
    // Returning here lets --help and --version work without an address or a command.
    if (parsed.help || parsed.version)
        return parsed;
    const std::vector<CLI::App*> commands = table->get_subcommands();
    if (r.options.address.empty() || commands.empty()) {
        // An address followed by a word no command has.
        parsed.error = !r.options.address.empty() && !reading.extras.empty()
                           ? "unknown command " + ShownArgument(reading.extras.front())
                           : "an address and a command are needed";
        return parsed;
    }
    // The check above ensures there is a command; front() on an empty vector would be undefined.
    const CLI::App& command = *commands.front();
    if (!reading.extras.empty() || WordsMissing(command)) {
        parsed.error = "wrong number of arguments for " + command.get_name();
        return parsed;
    }
    r.options.command = command.get_name();
    // These are the words as typed; the converted values are already in r.options.
    r.options.args = CommandWords(command);
    parsed.options = r.options;
    return parsed;
}

std::string CliHelp()
{
    // Nothing is parsed here: the Reading only gives the table's callbacks something to refer to.
    Reading r;
    return TableHelp(*Table(r));
}

std::vector<std::string> CliOptionNames()
{
    Reading r;
    return TableOptionNames(*Table(r));
}

std::vector<std::string> CliCommandNames()
{
    Reading r;
    return TableCommandNames(*Table(r));
}
