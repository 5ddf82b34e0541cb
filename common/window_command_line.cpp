/*
 * Decides from the command line whether a window program opens its window, prints a text and ends,
 * or refuses a word. ReadWindowCommandLine only fills in the result and prints nothing, so a
 * caller can choose where the text goes; AnswerWindowCommandLine sends it to the standard streams
 * and turns it into an exit status. It looks for help and version over the whole line first, and
 * only then checks each word, skipping those the toolkit takes.
 */
#include "common/window_command_line.h"

#include <cstdio>

#include "common/command_line/option_table.h"

namespace {

struct ToolkitOption {
    const char* name;
    bool takesValue;  // "-style fusion", or "-style=fusion"
};

// The options QApplication reads itself.
const ToolkitOption QtOptions[] = {
    {"-platform", true},   {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
    {"-qmljsdebugger", true}, {"-style", true},           {"-stylesheet", true},    {"-session", true},
    {"-display", true},    {"-geometry", true},           {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true}, {"-title", true},            {"-name", true},          {"-visual", true},
    {"-widgetcount", false}, {"-reverse", false},         {"-nograb", false},       {"-dograb", false},
    {"-sync", false},
};

// How many words the toolkit option at `word` takes: 0 when it is none.
int ToolkitWords(const std::string& word, const std::string& next, bool hasNext, ToolkitOptions toolkit)
{
    if (toolkit != ToolkitOptions::Qt)
        return 0;
    // Qt takes its options with one dash or two.
    const std::string option = word.rfind("--", 0) == 0 ? word.substr(1) : word;
    for (const ToolkitOption& known : QtOptions) {
        const std::string name = known.name;
        // "--style fusion" is matched as "-style" and takes 2 words. As the last word, without its
        // value, it takes 0 and is refused as unknown.
        if (option == name)
            return known.takesValue ? (hasNext && !next.empty() ? 2 : 0) : 1;
        // "-style=fusion" is one word; "-style=" with nothing behind it does not count.
        if (known.takesValue && option.rfind(name + "=", 0) == 0 && option.size() > name.size() + 1)
            return 1;
    }
    return 0;
}

}  // namespace

WindowCommandLine ReadWindowCommandLine(int argc, const char* const* argv, const std::string& name,
                                        const std::string& usage, const std::string& version,
                                        ToolkitOptions toolkit)
{
    WindowCommandLine reading;
    const std::string pointer = " (see " + name + " --help)";
    // A pass of its own, so "--bogus --help" still prints the help. Of --help and --version, the
    // one given first wins.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            reading.output = usage;
            return reading;
        }
        if (word == "--version") {
            reading.output = name + " " + version + "\n";
            return reading;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasNext = i + 1 < argc;
        const int taken = ToolkitWords(word, hasNext ? argv[i + 1] : "", hasNext, toolkit);
        if (taken > 0) {
            // The loop's own step covers one word, so an option with a separate value moves on by
            // one more.
            i += taken - 1;
            continue;
        }
        // A single "-" is reported as an argument, not as an option.
        const bool option = word.size() > 1 && word[0] == '-';
        // The name is cut at the equals sign, so "--bogus=1" is reported as --bogus.
        reading.error = name + ": " +
                        (option ? "unknown option " + VisibleArgument(word.substr(0, word.find('=')))
                                : "unexpected argument " + ShownArgument(word) + " (" + name + " takes no file or address)") +
                        pointer;
        return reading;
    }
    return reading;
}

std::optional<int> AnswerWindowCommandLine(int argc, const char* const* argv, const std::string& name,
                                           const std::string& usage, const std::string& version,
                                           ToolkitOptions toolkit)
{
    const WindowCommandLine reading = ReadWindowCommandLine(argc, argv, name, usage, version, toolkit);
    if (reading.output) {
        std::fputs(reading.output->c_str(), stdout);
        // Output is buffered, so a full disk or a closed pipe may show only at the flush; the
        // status then tells a script that the text was lost.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (reading.error) {
        std::fprintf(stderr, "%s\n", reading.error->c_str());
        return 2;
    }
    return std::nullopt;
}
