#pragma once
// What the windowed finder shows when its port cannot be had: the message
// box, then the process ends at once with exit status -1 (nothing of the
// dialog exists yet to clean up).

#include <string>

constexpr const char* BindErrorText = "Error unable to bind to socket is Cavrel already open?";

void ShowBindErrorAndExit(const std::string& reason);
