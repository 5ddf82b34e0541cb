/*
 * Builds a progress text and keeps it drawn on one terminal line. Update drops calls that come too
 * early in the read or too soon after the last drawing, then overwrites the line in place. Clear
 * blanks the line and resets the drawn state, so a later Update need not wait out the redraw
 * interval.
 */
#include "logger/cli/progress_line.h"

namespace {

std::string TimeText(double seconds)
{
    // Rounded before the split into minutes, so 59.7 becomes 60 and reads "1 min 0 s", not "60 s".
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole < 60)
        return std::to_string(whole) + " s";
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

}  // namespace

std::string ProgressText(std::int64_t done, std::int64_t count, double seconds)
{
    std::string text = std::to_string(done) + " of " + std::to_string(count) + " records";
    // Without elapsed time or records there is no usable rate, and the division by it below would
    // fail.
    if (seconds <= 0 || done <= 0)
        return text;
    const double rate = double(done) / seconds;
    text += ", " + std::to_string(static_cast<long long>(rate + 0.5)) + "/s";
    if (count > done)
        text += ", " + TimeText(double(count - done) / rate) + " left";
    return text;
}

void ProgressLine::Update(std::int64_t done, std::int64_t count, std::int64_t elapsedMs)
{
    if (!enabled_ || elapsedMs < FirstDrawMs || (drawn_ && elapsedMs - lastDrawMs_ < RedrawMs))
        return;
    // Back to the line's start, the new text, the rest of the line erased.
    const std::string text = ProgressText(done, count, double(elapsedMs) / 1000);
    if (escapes_)
        std::fprintf(terminal_, "\r%s\033[K", text.c_str());
    else
        std::fprintf(terminal_, "\r%s%s", text.c_str(), std::string(drawnWidth_ > text.size() ? drawnWidth_ - text.size() : 0, ' ').c_str());
    std::fflush(terminal_);
    drawn_ = true;
    // Keeps the widest text since the last Clear, so the blanks cover every column used.
    drawnWidth_ = std::max(drawnWidth_, text.size());
    lastDrawMs_ = elapsedMs;
}

void ProgressLine::Clear()
{
    if (!drawn_)
        return;
    if (escapes_)
        std::fputs("\r\033[K", terminal_);
    else
        std::fprintf(terminal_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
    std::fflush(terminal_);
    drawn_ = false;
    drawnWidth_ = 0;
}
