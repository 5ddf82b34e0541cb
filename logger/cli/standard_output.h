#pragma once
// tessard-cli's standard output: lines written whole and flushed, and the
// first failed write remembered, so the program never reports success after
// output that did not go out.

#include <string>

class StandardOutput {
public:
    // Writes `line` and a line end; nothing more once a write has failed.
    void Line(const std::string& line);
    bool Ok() const { return error_ == 0; }
    // `status`, or 1 when a write failed (said on standard error, except for
    // a closed pipe, which ends quietly as "| head" users expect).
    int Status(int status);

private:
    int error_ = 0;  // errno of the first failed write
};
