// Any text as a unitsim record script.

#include <cstdint>
#include <string>

#include "unitsim/record_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text is built from data and size, so 0 bytes inside the input reach the parser too.
    const ScriptResult script = ParseRecordScript(std::string(reinterpret_cast<const char*>(data), size));
    for (const SimRecord& record : script.records)
        (void)record.Bytes();
    return 0;
}
