#pragma once
// A read's progress on one line of a terminal: records read of the count,
// records per second and the time left, redrawn in place a few times a
// second once the read has taken about a second, and cleared at the end.

#include <cstdint>
#include <cstdio>
#include <string>

// "1200 of 5000 records, 2400/s, 2 s left".
std::string ProgressText(std::int64_t done, std::int64_t count, double seconds);

class ProgressLine {
public:
    // Draws on `terminal`; with `enabled` false it never writes anything.
    // Without `escapes` an old line is blanked with spaces instead of an
    // escape sequence, for a console that would show the sequence as text.
    ProgressLine(std::FILE* terminal, bool enabled, bool escapes = true)
        : terminal_(terminal), enabled_(enabled), escapes_(escapes)
    {
    }

    // `elapsedMs` since the read began.
    void Update(std::int64_t done, std::int64_t count, std::int64_t elapsedMs);
    // Removes the line, if one was drawn.
    void Clear();

    static constexpr std::int64_t FirstDrawMs = 1000;
    static constexpr std::int64_t RedrawMs = 200;

private:
    std::FILE* terminal_;
    bool enabled_;
    bool escapes_;
    bool drawn_ = false;
    std::size_t drawnWidth_ = 0;  // of the text drawn last
    std::int64_t lastDrawMs_ = 0;
};
