// The man pages and the shell completion name exactly the options of the
// programs' option tables, so neither can drift from what the programs take.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "finder/cli/cavrel_cli_options.h"
#include "logger/cli/cli_options.h"
#include "unitsim/discovery_responder.h"
#include "unitsim/fault_plan.h"
#include "unitsim/unitsim_options.h"

namespace {

// Reads a file under packaging/ in the source tree. One that cannot be opened fails the test by
// name but does not stop it: the caller goes on with an empty text.
std::string Packaging(const std::string& path)
{
    std::ifstream file(std::string(PROJECT_SOURCE_DIR) + "/packaging/" + path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(file.good() || file.eof()) << path;
    return text.str();
}

// Collects what the pattern matches, or one of its groups. The result is a set, so order and
// repeats in the text do not matter: an option named five times in a page counts once.
std::set<std::string> Matches(const std::string& text, const std::string& pattern, int group = 0)
{
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[group].str());
    return found;
}

// A word ends at the first character that is not a small letter or a hyphen, so "--port=N" gives
// "--port", and a bare "--" gives nothing.
std::set<std::string> OptionWords(const std::string& text)
{
    return Matches(text, "--[a-z][a-z-]*");
}

// Makes a table's names comparable with what Matches finds, whatever order the table keeps.
std::set<std::string> Set(const std::vector<std::string>& names)
{
    return {names.begin(), names.end()};
}

// The man page up to its exit status: synopsis, description, commands and
// options (the examples after them may use other programs' options).
std::string ManBeforeExitStatus(const std::string& page)
{
    const std::string text = Packaging("man/" + page + ".1.scd");
    // Without that heading find gives npos, and the whole page is kept.
    return text.substr(0, text.find("# EXIT STATUS"));
}

// The words a completion offers after a line that starts with START.
std::set<std::string> CompletionWords(const std::string& completion, const std::string& start)
{
    const std::size_t at = completion.find(start);
    EXPECT_NE(at, std::string::npos) << start;
    // Goes to the first quoted word list at or after START and skips the four characters of -W '
    // to its first word; the list ends at the next quote.
    const std::size_t open = completion.find("-W '", at) + 4;
    const std::string words = completion.substr(open, completion.find('\'', open) - open);
    return Matches(words, "[a-z][a-z-]*");
}

}  // namespace

// Sets are compared for equality, so the test fails both for an option the page or completion
// leaves out and for one it names that the program's table lacks.
TEST(CommandLineDocs, OptionsMatchTheTables)
{
    const struct {
        std::string program;
        std::set<std::string> table;
    } programs[] = {
        {"tessard-cli", Set(CliOptionNames())},
        {"unitsim", Set(UnitsimOptionNames())},
        {"cavrel-cli", Set(CavrelCliOptionNames())},
    };
    for (const auto& p : programs) {
        // An empty table would equal a page in which nothing was found, and the comparisons would
        // pass without checking anything.
        ASSERT_GT(p.table.size(), 3u) << p.program;
        EXPECT_EQ(OptionWords(ManBeforeExitStatus(p.program)), p.table) << p.program << "'s man page";
        EXPECT_EQ(OptionWords(Packaging("completions/" + p.program)), p.table) << p.program << "'s completion";
    }
}

// Does for command words and fault names what the test above does for options.
TEST(CommandLineDocs, WordsMatchTheTables)
{
    const std::string cli = Packaging("completions/tessard-cli");
    EXPECT_EQ(CompletionWords(cli, "1) COMPREPLY"), Set(CliCommandNames()));
    // Commands stand in the page as *word* at the start of a line; group 1 takes the word without
    // its asterisks.
    EXPECT_EQ(Matches(ManBeforeExitStatus("tessard-cli"), "\n\\*([a-z]+)\\*", 1), Set(CliCommandNames()));

    const std::string finder = Packaging("completions/cavrel-cli");
    // The first command is part of START, to pick out the list of commands from the script's other
    // compgen calls.
    EXPECT_EQ(CompletionWords(finder, "COMPREPLY=($(compgen -W 'list"), Set(CavrelCliCommandNames()));
    EXPECT_EQ(Matches(ManBeforeExitStatus("cavrel-cli"), "\n\\*([a-z]+)\\*", 1), Set(CavrelCliCommandNames()));

    const std::string unitsim = Packaging("completions/unitsim");
    EXPECT_EQ(CompletionWords(unitsim, "--fault)"), Set(FaultModeNames()));
    EXPECT_EQ(CompletionWords(unitsim, "--reply-fault)"), Set(ReplyFaultNames()));
    // Here each name in the tables must occur in the page: a fault mode between asterisks, a reply
    // fault in any form.
    const std::string man = ManBeforeExitStatus("unitsim");
    for (const std::string& mode : FaultModeNames())
        EXPECT_NE(man.find("*" + mode + "*"), std::string::npos) << mode;
    for (const std::string& fault : ReplyFaultNames())
        EXPECT_NE(man.find(fault), std::string::npos) << fault;
}

// Every exit status a man page lists, the program's --help lists too.
TEST(CommandLineDocs, HelpListsEveryExitStatus)
{
    const struct {
        const char* page;
        std::string help;
    } programs[] = {{"tessard-cli", CliHelp()}, {"cavrel-cli", CavrelCliHelp()}};
    for (const auto& program : programs) {
        const std::string man = Packaging(std::string("man/") + program.page + ".1.scd");
        // A page without the heading fails the test here, as substr throws when given npos.
        const std::string statuses = man.substr(man.find("# EXIT STATUS"));
        // The section runs to the next heading, or to the end of the page. A status stands at the
        // start of a line or after a comma, as in "*3*, *4*". The number lands in a different
        // group for each form, so the whole match is kept and trimmed below.
        const std::set<std::string> numbers = Matches(statuses.substr(0, statuses.find("\n# ", 1)), "\n\\*([0-9]+)\\*|, \\*([0-9]+)\\*");
        ASSERT_FALSE(numbers.empty()) << program.page;
        for (std::string number : numbers) {
            // Cuts what precedes the first digit and then all from the closing asterisk: ", *4*"
            // becomes "4".
            number.erase(0, number.find_first_of("0123456789"));
            number.erase(number.find('*'));
            // The word boundaries keep status 1 from being found inside a number such as 10.
            EXPECT_TRUE(std::regex_search(program.help, std::regex("\\b" + number + "\\b")))
                << program.page << " --help does not name exit status " << number;
        }
    }
}
