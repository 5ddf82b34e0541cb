// Any command line for tessard-cli, cavrel-cli and unitsim (arguments
// separated by 0 bytes), and any text as tessard-cli's local time.

#include <cstdint>
#include <string>
#include <vector>

#include "common/date_time_value.h"
#include "finder/cli/cavrel_cli_options.h"
#include "finder/cli/unit_changes.h"
#include "logger/cli/cli_options.h"
#include "unitsim/unitsim_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args{"program", ""};
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = int(args.size());

    const ParsedCli cli = ParseCliOptions(argc, argv.data());
    if (cli.options && cli.options->command == "find" && !cli.options->findTime)
        __builtin_trap();
    // A set's record carries no more file name than the record holds.
    const ParsedCavrelCli finder = ParseCavrelCliOptions(argc, argv.data());
    if (finder.options && finder.options->changes.tftpFile && finder.options->changes.tftpFile->size() > MaxTftpFileLength)
        __builtin_trap();
    const ParsedOptions unitsim = ParseUnitsimOptions(argc, argv.data());
    if (unitsim.options && unitsim.options->discovery && unitsim.options->units <= 64)
        (void)DiscoveryUnits(*unitsim.options);

    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto value = ParseDateTimeValue(text))
        (void)DateTimeText(*value);
    return 0;
}
