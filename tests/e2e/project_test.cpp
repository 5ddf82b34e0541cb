// The project as a newcomer meets it: the demo's headless tour, the installed
// layout, and programs that leave no files behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/private_lan.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

// A missing file or one shorter than eight bytes leaves the stream failed, so the first operand
// stops the expression before fs::file_size, which would throw on a missing path. The size floor
// means that a bare signature is not enough.
bool IsPng(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    return file && std::string(signature, 8) == "\x89PNG\r\n\x1a\n" && fs::file_size(path) > 1000;
}

// Owns a fresh directory until the end of its scope, also when a failed ASSERT returns early. Keep
// it a plain local: a copy would remove the same directory a second time.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "orvek-test.XXXXXX").string();
        // mkdtemp writes the generated name over the six X's in place, so it needs the writable
        // buffer of a non-const string.
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

TEST(Project, DemoTourReadsTheUnitAndDrawsBothWindows)
{
    const ProcessResult tour =
        RunProgram({std::string(PROJECT_SOURCE_DIR) + "/scripts/demo", "--tour", "--bin", PROJECT_BIN_DIR}, 120'000);
    // An ASSERT, since everything below parses this output.
    ASSERT_EQ(tour.exitCode, 0) << tour.out << tour.err;
    const auto lines = SplitLines(tour.out);
    EXPECT_NE(tour.out.find("Available records: "), std::string::npos);
    // One string for both lines, so they must also stand next to each other and in this order.
    EXPECT_NE(tour.out.find("Log serial: 1\nLog TCP: 1\n"), std::string::npos);
    const auto header = std::find(lines.begin(), lines.end(), "Cmd,adr,Time(ms),Date/time,n-Write,n-Read");
    ASSERT_NE(header, lines.end()) << tour.out;
    // The distance to the end counts the header itself, so 21 means the header and 20 records. It
    // also keeps header + 21 in the loop below within the vector.
    ASSERT_GE(lines.end() - header, 21);
    // Six columns need five commas, as in the header; a record may have more.
    for (auto line = header + 1; line != header + 21; ++line)
        EXPECT_GE(std::count(line->begin(), line->end(), ','), 5) << "a record line: " << *line;
    // The tour names its pictures on lines ending in ".png". The length test keeps size() - 4 from
    // wrapping around on short lines.
    std::vector<std::string> pictures;
    for (const std::string& line : lines)
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".png") == 0)
            pictures.push_back(line);
    ASSERT_EQ(pictures.size(), 3u);
    for (const std::string& picture : pictures)
        EXPECT_TRUE(IsPng(picture)) << picture;
    // Removes the first picture's directory with all it holds, so the tour must keep its pictures
    // in a directory of their own. The ASSERT on the count makes pictures[0] valid.
    fs::remove_all(fs::path(pictures[0]).parent_path());
}

// The .deb as a Debian user gets it: lint-free, its metadata valid, its
// manual pages rendering without a warning, and its programs running from
// where it unpacks, the windows included (offscreen, in this test's own
// network namespace with a network to search).
class Package : public ::testing::Test {
protected:
    // Runs once, before the suite's first test, so the process is already in the namespace when
    // the test creates its PrivateLan and starts the windows.
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(PrivateLan::EnterOwnNamespace(&error)) << error;
    }
};

TEST_F(Package, PassesItsChecksAndRunsFromWhereItUnpacks)
{
    if (SANITIZED_BUILD)
        GTEST_SKIP() << "the package is made from the plain build, where the programs are stripped";
    // Holds the built packages and the tree they are unpacked into, so both go when the test ends,
    // wherever it returns.
    TempDir out;
    const ProcessResult pack = RunProgram(
        {"/usr/bin/cpack", "--config", std::string(PROJECT_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.path.string()},
        180'000);
    ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
    const fs::path cliDeb = out.path / "orvek-unit-tools-cli_" PROJECT_VERSION_TEXT "_amd64.deb";
    const fs::path guiDeb = out.path / "orvek-unit-tools_" PROJECT_VERSION_TEXT "_amd64.deb";
    // For a single named field dpkg-deb prints the bare value and a newline, which is why the
    // exact comparisons below end in "\n".
    const auto field = [](const fs::path& deb, const char* name) {
        return RunProgram({"/usr/bin/dpkg-deb", "-f", deb.string(), name}).out;
    };

    // The command-line package runs on a server without Qt; the windows'
    // package needs Qt and this very version of the command-line one.
    const std::string cliDepends = field(cliDeb, "Depends");
    // A substring search, because a version constraint may follow each name in the field.
    for (const char* library : {"libstdc++6", "libc6"})
        EXPECT_NE(cliDepends.find(library), std::string::npos) << cliDepends;
    // An empty field would pass this check too; the libraries looked for just above rule that out.
    EXPECT_EQ(cliDepends.find("qt"), std::string::npos) << cliDepends;
    const std::string guiDepends = field(guiDeb, "Depends");
    for (const char* library : {"libqt6widgets6", "libstdc++6", "libc6", "libqt6svg6", "orvek-unit-tools-cli (= " PROJECT_VERSION_TEXT ")"})
        EXPECT_NE(guiDepends.find(library), std::string::npos) << guiDepends;
    // An upgrade from the single package of 1.0.0 moves the command-line
    // programs' files to the new package.
    EXPECT_EQ(field(cliDeb, "Breaks"), "orvek-unit-tools (<< 1.1.0)\n");
    // Replaces lets dpkg overwrite files that the older package still owns, and Breaks keeps that
    // older version from staying configured beside the new one. "<<" means strictly earlier, so
    // 1.1.0 itself is not affected.
    EXPECT_EQ(field(cliDeb, "Replaces"), "orvek-unit-tools (<< 1.1.0)\n");

    // Both packages are unpacked into this one tree, so the checks on files below see them
    // together, as on an installed system.
    const fs::path root = out.path / "root";
    for (const fs::path& deb : {cliDeb, guiDeb}) {
        // Every tag, informational ones included (the hardening ones among
        // them say what the build left out): a tag is only allowed where the
        // package overrides it, with a comment saying why.
        const ProcessResult lint =
            RunProgram({"/usr/bin/lintian", "-I", "--tag-display-limit", "0", deb.string()}, 180'000);
        EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
        for (const std::string& line : SplitLines(lint.out)) {
            // By default lintian's exit status reports errors only, so lesser tags have to be
            // found in the text. A line such as "W: package: tag" counts as a tag, while a note
            // starting with "N:" does not. The size test comes first to keep both index accesses
            // in range.
            const bool tag = line.size() > 2 && line[1] == ':' && std::string("EWIPXC").find(line[0]) != std::string::npos;
            EXPECT_FALSE(tag) << line;
        }
        // Streams the package's file archive and prints just the override files, without
        // unpacking. A package with no such file makes tar complain, which is discarded; the text
        // is then empty and the loop below has nothing to check.
        const std::string overrides =
            RunProgram({"/usr/bin/sh", "-c", "dpkg-deb --fsys-tarfile '" + deb.string() +
                                                 "' | tar -xOf - --wildcards './usr/share/lintian/overrides/*' 2>/dev/null"})
                .out;
        // The line directly above the current one, blank lines included. An override passes only
        // right beneath a comment line: a second override under the same comment fails, and so
        // does one on the first line or after a blank line.
        std::string previous;
        for (const std::string& line : SplitLines(overrides)) {
            if (!line.empty() && line[0] != '#') {
                // rfind with position 0 can match only at the start, so it works as a "starts
                // with" test: 0 for a match, npos otherwise.
                EXPECT_EQ(previous.rfind("#", 0), 0u) << deb << ": the override \"" << line << "\" says not why";
            }
            previous = line;
        }
        ASSERT_EQ(RunProgram({"/usr/bin/dpkg-deb", "-x", deb.string(), root.string()}).exitCode, 0) << deb;
    }
    // Read from the package's own listing, because the shared tree no longer tells which of the
    // two packages a file came from.
    const std::string cliFiles = RunProgram({"/usr/bin/dpkg-deb", "-c", cliDeb.string()}).out;
    for (const char* program : {"usr/bin/tessard-cli", "usr/bin/cavrel-cli", "usr/bin/unitsim",
                                "usr/share/man/man1/cavrel-cli.1.gz", "usr/share/bash-completion/completions/cavrel-cli",
                                "usr/share/doc/orvek-unit-tools-cli/copyright"})
        EXPECT_NE(cliFiles.find(program), std::string::npos) << program << " is in the command-line package";
    const fs::path usr = root / "usr";
    for (const char* app : {"org.orvek.tessard", "org.orvek.cavrel"}) {
        // With --no-net the result does not depend on reaching the addresses named in the
        // metadata.
        const ProcessResult valid = RunProgram(
            {"/usr/bin/appstreamcli", "validate", "--no-net", (usr / "share/metainfo" / (std::string(app) + ".metainfo.xml")).string()});
        EXPECT_EQ(valid.exitCode, 0) << app << ": " << valid.out << valid.err;
    }
    for (const char* gui : {"tessard", "cavrel"}) {
        const ProcessResult valid = RunProgram(
            {"/usr/bin/desktop-file-validate", (usr / "share/applications" / (std::string(gui) + ".desktop")).string()});
        EXPECT_EQ(valid.exitCode, 0) << gui;
        // The validator can print hints and still exit with 0, so its output has to be empty as
        // well.
        EXPECT_EQ(valid.out + valid.err, "") << gui << ": not a hint either";
    }
    for (const char* page : {"tessard", "tessard-cli", "cavrel", "cavrel-cli", "unitsim"}) {
        const fs::path man = usr / "share/man/man1" / (std::string(page) + ".1.gz");
        ASSERT_TRUE(fs::is_regular_file(man)) << man;
        // MANWIDTH fixes the line width whatever the terminal, and -l makes man read this very
        // file instead of looking up an installed page. Formatting warnings go to standard error,
        // which must therefore stay empty.
        const ProcessResult shown = RunProgram({"/usr/bin/env", "MANWIDTH=80", "/usr/bin/man", "--warnings", "-l", man.string()});
        EXPECT_EQ(shown.exitCode, 0) << page;
        EXPECT_EQ(shown.err, "") << page;
        EXPECT_NE(shown.out.find("SYNOPSIS"), std::string::npos) << page;
    }
    for (const char* completion : {"tessard-cli", "cavrel-cli", "unitsim"})
        EXPECT_TRUE(fs::is_regular_file(usr / "share/bash-completion/completions" / completion)) << completion;

    for (const char* cli : {"tessard-cli", "cavrel-cli", "unitsim"}) {
        const ProcessResult version = RunProgram({(usr / "bin" / cli).string(), "--version"});
        EXPECT_EQ(version.exitCode, 0) << cli;
        // Only the name and the blank after it are compared, so "unitsim " must open the output
        // but the version number is left open.
        EXPECT_EQ(version.out.rfind(std::string(cli) + " ", 0), 0u) << version.out;
    }
    // Needs the namespace entered in SetUpTestSuite, and has to outlive the loop so that both
    // windows run with it in place.
    PrivateLan lan;
    for (const char* gui : {"tessard", "cavrel"}) {
        // timeout sends SIGTERM after two seconds and then exits with 124, however the program
        // ends on that signal. A window that quits earlier passes on its own status instead, so
        // 124 shows that it was still running.
        const ProcessResult run = RunProgram({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "/usr/bin/timeout", "-s",
                                              "TERM", "2", (usr / "bin" / gui).string()},
                                             20'000);
        EXPECT_EQ(run.exitCode, 124) << gui << " ran until it was ended: " << run.err;
    }
}

TEST(Project, InstalledLayout)
{
    TempDir prefix;
    // The explicit prefix overrides the configured one, so the files land in the temporary
    // directory and not in the system.
    const ProcessResult install =
        RunProgram({"/usr/bin/cmake", "--install", PROJECT_BUILD_DIR, "--prefix", prefix.path.string()}, 60'000);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    for (const char* program : {"tessard", "cavrel", "tessard-cli", "cavrel-cli", "unitsim"})
        EXPECT_TRUE(fs::is_regular_file(prefix.path / "bin" / program)) << program;
    for (const char* cli : {"tessard-cli", "cavrel-cli", "unitsim"}) {
        const ProcessResult version = RunProgram({(prefix.path / "bin" / cli).string(), "--version"});
        EXPECT_EQ(version.exitCode, 0) << cli;
        EXPECT_EQ(version.out.rfind(std::string(cli) + " ", 0), 0u) << version.out;
    }
    for (const char* gui : {"tessard", "cavrel"}) {
        const fs::path desktop = prefix.path / "share/applications" / (std::string(gui) + ".desktop");
        EXPECT_TRUE(fs::is_regular_file(desktop)) << desktop;
        EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/icons/hicolor/scalable/apps" / (std::string(gui) + ".svg")));
        // The validator is optional here, so the test also runs on a machine without it; the
        // package test calls it unconditionally.
        if (fs::exists("/usr/bin/desktop-file-validate")) {
            const ProcessResult valid = RunProgram({"/usr/bin/desktop-file-validate", desktop.string()});
            EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
        }
    }
}

// The windows answer --help and --version without a display, and open nothing.
TEST(Project, WindowsAnswerHelpAndVersionWithoutADisplay)
{
    for (const char* gui : {"tessard", "cavrel"}) {
        for (const char* asked : {"--help", "--version"}) {
            // The variables are removed rather than left as inherited: a display, or an offscreen
            // platform set by whoever runs the tests, would hide a program that needs one to
            // answer.
            const ProcessResult r = RunProgram({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                                "QT_QPA_PLATFORM", ProgramPath(gui), asked});
            EXPECT_EQ(r.exitCode, 0) << gui << " " << asked << "\n" << r.err;
            // The blank at the end is part of the check: "tessard " does not match an answer that
            // starts with "tessard-cli ".
            const std::string expected = std::string(asked) == "--help" ? "Usage: " + std::string(gui) + " "
                                                                         : std::string(gui) + " ";
            EXPECT_EQ(r.out.rfind(expected, 0), 0u) << gui << " " << asked << ": " << r.out;
            EXPECT_EQ(r.err, "") << gui << " " << asked;
        }
    }
}

// A command line a window does not take is refused before any window, as
// the command-line programs refuse one: one line, exit status 2, no display
// needed. Qt's own options stay the toolkit's.
TEST(Project, WindowsRefuseWhatTheyDoNotTake)
{
    // The rows cover an unknown option, one with "=value" (the refusal names only the part before
    // "="), and a plain argument. In the fourth, -style and its value pass and the refusal falls
    // on -x; in the last, -platform stands without a value.
    const struct {
        std::vector<std::string> args;
        std::string refusal;  // after "PROGRAM: "
    } rows[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--port=502"}, "unknown option --port"},
        {{"10.0.0.5"}, "unexpected argument \"10.0.0.5\" (PROGRAM takes no file or address)"},
        {{"-style", "fusion", "-x"}, "unknown option -x"},
        {{"-platform"}, "unknown option -platform"},
    };
    for (const char* gui : {"tessard", "cavrel"}) {
        for (const auto& row : rows) {
            std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                             "QT_QPA_PLATFORM", ProgramPath(gui)};
            command.insert(command.end(), row.args.begin(), row.args.end());
            const ProcessResult r = RunProgram(command);
            std::string refusal = row.refusal;
            // Only the row with the plain argument holds the placeholder; 7 is the length of
            // "PROGRAM". For cavrel the text becomes "(cavrel takes no file or address)".
            if (const auto at = refusal.find("PROGRAM"); at != std::string::npos)
                refusal.replace(at, 7, gui);
            EXPECT_EQ(r.exitCode, 2) << gui << " " << ::testing::PrintToString(row.args) << "\n" << r.err;
            // Compares all of standard error, so any further line fails. The first row gives
            // "tessard: unknown option --bogus (see tessard --help)" and a newline.
            EXPECT_EQ(r.err, std::string(gui) + ": " + refusal + " (see " + gui + " --help)\n") << gui;
            EXPECT_EQ(r.out, "") << gui;
        }
    }
}

class LeavesNoFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // cavrel binds the discovery port: a namespace of this test's own.
        std::string error;
        ASSERT_TRUE(PrivateLan::EnterOwnNamespace(&error)) << error;
    }
};

TEST_F(LeavesNoFiles, NeitherWindowWritesAFileOrSetting)
{
    for (const char* gui : {"tessard", "cavrel"}) {
        // Fresh for each window, so what one leaves cannot be blamed on the other. XDG_CONFIG_HOME
        // gets a directory of its own because it takes precedence over .config under HOME.
        TempDir home, config;
        const ProcessResult run = RunProgram({"/usr/bin/env", "HOME=" + home.path.string(),
                                              "XDG_CONFIG_HOME=" + config.path.string(), "QT_QPA_PLATFORM=offscreen",
                                              "/usr/bin/timeout", "-s", "TERM", "2", ProgramPath(gui)},
                                             20'000);
        EXPECT_EQ(run.exitCode, 124) << gui << " ran until it was ended: " << run.err;
        EXPECT_TRUE(fs::is_empty(home.path)) << gui << " wrote into HOME";
        EXPECT_TRUE(fs::is_empty(config.path)) << gui << " wrote into XDG_CONFIG_HOME";
    }
}

}  // namespace

// Every relative link and picture in the README and the pages it leads to
// names a file that is there, and an anchor names a heading of that file.
TEST(Project, EveryRelativeLinkInTheDocsLeadsSomewhere)
{
    const fs::path source = PROJECT_SOURCE_DIR;
    std::vector<fs::path> pages{source / "README.md"};
    // Takes the pages directly in docs; directory_iterator does not descend into subdirectories.
    for (const auto& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    // Without a page from docs the test would check little and still pass.
    ASSERT_GT(pages.size(), 1u);

    // A heading's anchor as the pages' renderer makes it: lower case, blanks
    // to dashes, other punctuation dropped.
    const auto anchors = [](const fs::path& page) {
        // For example "## Log serial & TCP" gives "-log-serial--tcp": the blank after the hashes
        // becomes the first dash, and dropping "&" leaves the dashes of both its blanks. Cutting
        // the leading dashes makes it "log-serial--tcp". Being a set, it holds equal headings
        // once, so count() is 0 or 1.
        std::set<std::string> found;
        std::ifstream in(page);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#", 0) != 0)
                continue;
            std::string anchor;
            for (char c : line.substr(line.find_first_not_of('#')))
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                    anchor += char(std::tolower(static_cast<unsigned char>(c)));
                else if (c == ' ')
                    anchor += '-';
            found.insert(anchor.substr(anchor.find_first_not_of('-')));
        }
        return found;
    };
    // Captures what stands between "](" and ")", which covers pictures as well as links. A target
    // containing a blank does not match.
    const std::regex link(R"(\]\(([^)\s]+)\))");
    int links = 0;
    for (const fs::path& page : pages) {
        std::ifstream in(page);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0)
                continue;
            ++links;
            // Without a "#" find gives npos and the whole target is the file. A target like
            // "#usage" leaves it empty and means the page itself; other targets are resolved from
            // the page's directory, not the working directory.
            const std::string file = target.substr(0, target.find('#'));
            const fs::path resolved = file.empty() ? page : page.parent_path() / file;
            EXPECT_TRUE(fs::exists(resolved)) << page.filename() << " links to " << target;
            // The second exists() keeps a missing file from being reported twice, once for itself
            // and once for its anchor.
            if (const auto hash = target.find('#'); hash != std::string::npos && fs::exists(resolved)) {
                EXPECT_EQ(anchors(resolved).count(target.substr(hash + 1)), 1u) << page.filename() << ": " << target;
            }
        }
    }
    // Guards against an empty success: if the pattern stopped matching, no link would be checked
    // and none would fail.
    EXPECT_GT(links, 10) << "the README leads to its pages";
}
