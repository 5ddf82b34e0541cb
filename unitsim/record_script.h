#pragma once
// A script of log records, one per line:
//   kind,command,address,tickTime,written bytes,read bytes
// with the bytes as blank-separated decimal numbers (either list may be
// empty). Blank lines and lines starting with '#' are skipped.
// Example: 2,7,1,1000,3 200,0

#include <optional>
#include <string>
#include <vector>

#include "unitsim/unit_log.h"

struct ScriptResult {
    std::vector<SimRecord> records;
    std::string error;  // "line N: ..." when the script is malformed
};

ScriptResult ParseRecordScript(const std::string& text);
