/*
 * Parses a script text into log records in one pass, all or nothing: the first bad line ends the
 * parse with its number and a reason, and no records are returned. Each line is trimmed, split at
 * commas and checked field by field through Number and ByteList before a record is built.
 */
#include "unitsim/record_script.h"

#include <sstream>

namespace {

// Takes plain digits only, so signs, blanks and hex are refused. The ten-character limit keeps
// stoull from overflowing, and it counts leading zeros too.
std::optional<unsigned long> Number(const std::string& text, unsigned long max)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
        return std::nullopt;
    // Ten digits fit in 64 bits; `unsigned long` has only 32 on Windows.
    const unsigned long long value = std::stoull(text);
    if (value > max)
        return std::nullopt;
    return value;
}

// Empty text gives an empty list, not a failure; one bad word, such as 256, fails the whole list.
std::optional<std::vector<std::uint8_t>> ByteList(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const auto value = Number(word, 255);
        if (!value)
            return std::nullopt;
        bytes.push_back(std::uint8_t(*value));
    }
    return bytes;
}

// Removing '\r' lets scripts with Windows line ends parse.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

ScriptResult ParseRecordScript(const std::string& text)
{
    ScriptResult result;
    std::istringstream lines(text);
    std::string line;
    // Skipped lines are counted too, so the number in an error matches the one an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ','))
            fields.push_back(Trim(field));
        // getline yields no field after a final comma: "2,7,1,1000,3," gives five, and this adds
        // the empty read list as the sixth.
        if (!line.empty() && line.back() == ',')
            fields.push_back("");
        const auto fail = [&](const std::string& what) {
            result.error = "line " + std::to_string(number) + ": " + what;
            result.records.clear();
            return result;
        };
        if (fields.size() != 6)
            return fail("expected 6 fields: kind,command,address,tickTime,written,read");
        const auto kind = Number(fields[0], 255), command = Number(fields[1], 255),
                   address = Number(fields[2], 255), tick = Number(fields[3], 0xFFFFFFFFul);
        const auto written = ByteList(fields[4]), read = ByteList(fields[5]);
        if (!kind || !command || !address || !tick || !written || !read)
            return fail("a field is not a number in range");
        // The limit is on both lists together: 200 written and 45 read pass, 200 and 46 do not.
        if (written->size() + read->size() > 245)
            return fail("more than 245 data bytes");
        SimRecord record;
        record.kind = std::uint8_t(*kind);
        record.command = std::uint8_t(*command);
        record.address = std::uint8_t(*address);
        record.tickTime = std::uint32_t(*tick);
        record.written = *written;
        record.read = *read;
        result.records.push_back(record);
    }
    return result;
}
