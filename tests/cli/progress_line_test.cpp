// The read's progress line as it reaches the terminal: with escape
// sequences, and without them, for a console that would show them as text.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "logger/cli/progress_line.h"

namespace {

// What the line wrote, read back from its file.
std::string Written(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

TEST(ProgressLine, RedrawsAndClearsWithOrWithoutEscapes)
{
    for (const bool escapes : {true, false}) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ProgressLine line(file, true, escapes);
        line.Update(5, 50000, ProgressLine::FirstDrawMs - 1);  // too early: nothing
        line.Update(1200, 50000, 2000);
        line.Update(49999, 50000, 2000 + ProgressLine::RedrawMs);
        line.Clear();
        const std::string first = ProgressText(1200, 50000, 2.0);
        const std::string second = ProgressText(49999, 50000, 2.0 + ProgressLine::RedrawMs / 1000.0);
        ASSERT_GT(first.size(), second.size()) << "the second text is the shorter: " << second;
        const std::string expected =
            escapes ? "\r" + first + "\033[K\r" + second + "\033[K\r\033[K"
                    : "\r" + first + "\r" + second + std::string(first.size() - second.size(), ' ') + "\r" +
                          std::string(first.size(), ' ') + "\r";
        EXPECT_EQ(Written(file), expected) << (escapes ? "with escapes" : "without");
        EXPECT_EQ(Written(file).find('\033') != std::string::npos, escapes);
        std::fclose(file);
    }
}

}  // namespace
