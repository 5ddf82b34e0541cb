#pragma once
// What the windowed finder shows when its port cannot be had: the message
// box, then the process ends at once with exit status -1 (nothing of the
// dialog exists yet to clean up).

#include <string>

#include "finder/model/finder_start.h"

void ShowBindErrorAndExit(const std::string& reason);
