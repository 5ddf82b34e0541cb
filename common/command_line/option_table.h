#pragma once
// A program's options as one table: a CLI::App whose rows are added by the
// helpers below. The table parses the command line, checks every value with
// the messages the programs give, prints the help, and lets the tests hold
// the man pages and completion against it.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A value or word the table refuses; the message says which and why.
struct UsageError {
    std::string message;
};

// An argument as a message shows it: quoted, control characters as '?', a
// byte that is not part of UTF-8 text as \xHH, at most 40 characters of it.
std::string ShownArgument(const std::string& text);
// The same without the quotes, for an option's name.
std::string VisibleArgument(const std::string& text);

// A decimal signed 32-bit number, the whole text ("+5" and "007" included).
std::optional<int> ParseInt32(const std::string& text);

// Rows. NAME is "--option" or, for a command's words, "WORD"; VALUE is how
// help shows the value.
CLI::Option* AddFlag(CLI::App& app, const std::string& name, const std::function<void()>& given,
                     const std::string& help);
// A text; an empty one ("--name=") is refused with "needs a value" unless
// the row allows it.
enum class EmptyText { Refused, Allowed };
CLI::Option* AddText(CLI::App& app, const std::string& name, std::string& target, const std::string& value,
                     const std::string& help);
CLI::Option* AddText(CLI::App& app, const std::string& name, const std::function<void(const std::string&)>& store,
                     const std::string& value, const std::string& help, EmptyText empty = EmptyText::Refused);
// A whole number in [min, max]: "COUNT 99999999999 is out of range (0–2147483647)".
CLI::Option* AddWhole(CLI::App& app, const std::string& name, const std::function<void(long long)>& store,
                      long long min, long long max, const std::string& value, const std::string& help);
template <typename T>
CLI::Option* AddWhole(CLI::App& app, const std::string& name, T& target, long long min, long long max,
                      const std::string& value, const std::string& help)
{
    return AddWhole(app, name, [&target](long long n) { target = static_cast<T>(n); }, min, max, value, help);
}
CLI::Option* AddDecimal(CLI::App& app, const std::string& name, double& target, double min, double max,
                        const std::string& value, const std::string& help);
// A dotted IPv4 address: four decimal parts 0 to 255, no leading zeros.
CLI::Option* AddAddress(CLI::App& app, const std::string& name, const std::function<void(const std::uint8_t*)>& store,
                        const std::string& value, const std::string& help);
CLI::Option* AddAddress(CLI::App& app, const std::string& name, std::string& target, const std::string& value,
                        const std::string& help);
// One of CHOICES, each a word the completion offers too.
CLI::Option* AddChoice(CLI::App& app, const std::string& name, const std::vector<std::string>& choices,
                       const std::function<void(const std::string&)>& store, const std::string& value,
                       const std::string& help);

// --help and --version, the last rows of every table.
void AddHelpAndVersion(CLI::App& app, bool& help, bool& version);

// A table set up as the programs want it: --help, later values of an option
// win, and what the table does not know is left for ReadCommandLine to name.
void PrepareTable(CLI::App& app);

struct CommandLineReading {
    std::string error;                // a usage error, empty when read
    std::vector<std::string> extras;  // words no row took, for the caller to name
};

// Parses by the table. An unknown option is an error here ("unknown option
// --bogus"); other words no row took come back in extras.
CommandLineReading ReadCommandLine(CLI::App& app, int argc, const char* const* argv);

// The help text: DESCRIPTION, the commands, the options group by group, the footer.
std::string TableHelp(const CLI::App& app);

// Every option name of the table and its commands ("--port"), in table order.
std::vector<std::string> TableOptionNames(const CLI::App& app);
// The table's commands, in table order.
std::vector<std::string> TableCommandNames(const CLI::App& app);
