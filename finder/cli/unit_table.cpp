/*
 * Renders units and settings as aligned text, JSON or CSV, returning strings and printing nothing.
 * JSON and CSV both draw on RowFields, so they share names and order, while the two text tables
 * pass through Table, which measures columns before padding. A unit's Latin-1 text goes through
 * Visible before it is quoted or measured, so output is UTF-8 and control bytes cannot break a
 * line. The rows only point to their units, which must outlive the call.
 */
#include "finder/cli/unit_table.h"

#include <algorithm>
#include <cstdio>

#include "common/latin1_text.h"
#include "finder/cli/unit_changes.h"
#include "finder/core/settings_conversions.h"

namespace {

// Fields holding a unit's 8-bit (Latin-1) text; the others are ASCII, or
// UTF-8 (the interface's name, as the system gives it).
bool IsUnitText(const std::string& field)
{
    // A new field with 8-bit text must be added here, or JSON and CSV would emit its raw bytes as
    // if they were UTF-8.
    return field == "tftp_file" || field == "description";
}

// Fields whose value is a number, not text.
bool IsNumber(const std::string& field)
{
    // JSON writes these without quotes, so their values must be plain decimal text, as
    // std::to_string gives.
    return field == "baud" || field == "trap_mode" || field == "boot_delay" || field == "boot_to_app" ||
           field == "monitor_port";
}

// Every field of a row, in the order JSON and CSV give them; 8-bit text as
// its bytes.
std::vector<FieldValue> RowFields(const UnitRow& row)
{
    const ListedUnit& unit = *row.unit;
    std::vector<FieldValue> fields = RecordFields(unit.record);
    // The record's own address differs from the one the reply came from. UnitsAsText makes the
    // same comparison for its DHCP note.
    const bool dhcpForm = unit.record.IpAddress() != unit.sender;
    fields.push_back({"description", unit.description});
    fields.push_back({"sender", DottedAddress(unit.sender)});
    fields.push_back({"interface", row.interfaceName});
    fields.push_back({"dhcp_form", dhcpForm ? "true" : "false"});
    return fields;
}

// 8-bit text as one line of UTF-8, control bytes in the \xHH form.
std::string Visible(const std::string& bytes)
{
    // Escaping works on single bytes, so it comes before the conversion, which turns bytes from
    // 0x80 up into two.
    return Utf8FromLatin1(EscapedBytes(bytes));
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
std::string JsonString(const std::string& utf8)
{
    std::string text = "\"";
    for (const char c : utf8) {
        // Plain char may be signed. Without the cast the bytes of an accented letter would be
        // negative, pass the `< 0x20` test and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string CsvField(const std::string& text)
{
    // Quotes are added for a comma, a quote, a line break, or a space at either end, which some
    // readers trim. The empty test must precede front() and back(), which need at least one
    // character.
    if (text.find_first_of(",\"\r\n") == std::string::npos && (text.empty() || (text.front() != ' ' && text.back() != ' ')))
        return text;
    std::string quoted = "\"";
    // Quotes inside are doubled: a"b becomes "a""b".
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The columns UTF-8 text takes: continuation bytes take none.
std::size_t Columns(const std::string& text)
{
    // Counts one column per code point: é is C3 A9, where C3 counts and A9, a continuation byte,
    // does not.
    std::size_t columns = 0;
    for (const char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

std::string Padded(const std::string& text, std::size_t width)
{
    const std::size_t columns = Columns(text);
    // The sizes are unsigned, so subtracting when the text is wider than the column would wrap to
    // a huge count.
    return text + std::string(width > columns ? width - columns : 0, ' ');
}

std::string Table(const std::vector<std::vector<std::string>>& lines)
{
    // A first pass finds the widest cell of each column, because the first line cannot be padded
    // until the last has been measured.
    std::vector<std::size_t> widths;
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i) {
            widths.resize(std::max(widths.size(), line.size()));
            widths[i] = std::max(widths[i], Columns(line[i]));
        }
    std::string text;
    for (const auto& line : lines) {
        std::string shown;
        // Two spaces separate columns: with "monitor_port" (12) the widest, "ip" is padded to 14.
        // The last cell gets no padding, so lines do not end in filler.
        for (std::size_t i = 0; i < line.size(); ++i)
            shown += i + 1 < line.size() ? Padded(line[i], widths[i] + 2) : line[i];
        text += shown + "\n";
    }
    return text;
}

}  // namespace

std::string UnitsAsText(const std::vector<UnitRow>& rows)
{
    std::vector<std::vector<std::string>> lines = {{"MAC", "IP", "MASK", "GATEWAY", "NETWORK", "DESCRIPTION"}};
    for (const UnitRow& row : rows) {
        const ListedUnit& unit = *row.unit;
        std::string ip = DottedAddress(unit.record.IpAddress());
        if (unit.record.IpAddress() != unit.sender)
            ip += " (DHCP " + DottedAddress(unit.sender) + ")";
        // The MAC is the front of RecordFields, so that order matters here.
        lines.push_back({RecordFields(unit.record).front().value, ip, DottedAddress(unit.record.NetworkMask()),
                         DottedAddress(unit.record.Gateway()), row.networkText, Visible(unit.description)});
    }
    return Table(lines);
}

std::string UnitsAsJson(const std::vector<UnitRow>& rows)
{
    if (rows.empty())
        return "[]\n";
    std::string text = "[\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        text += "  {";
        const std::vector<FieldValue> fields = RowFields(rows[r]);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldValue& f = fields[i];
            // dhcp_form holds the words true or false, which unquoted are JSON booleans.
            const bool bare = IsNumber(f.name) || f.name == "dhcp_form";
            text += (i ? ", " : "") + JsonString(f.name) + ": " +
                    (bare ? f.value : JsonString(IsUnitText(f.name) ? Visible(f.value) : f.value));
        }
        // JSON allows no comma after the last object.
        text += r + 1 < rows.size() ? "},\n" : "}\n";
    }
    return text + "]\n";
}

std::string UnitsAsCsv(const std::vector<UnitRow>& rows)
{
    // The header names come from where the values do, so the two keep in step.
    std::string text;
    // The accessors need a record of at least the minimum length to read from. Its values are
    // thrown away; just the names are used.
    const ListedUnit blank{"", UnitConfig(std::vector<std::uint8_t>(MinConfigLength, 0)), {}, 0, ""};
    for (const FieldValue& f : RowFields({&blank, "", ""}))
        text += (text.empty() ? "" : ",") + f.name;
    text += "\n";
    for (const UnitRow& row : rows) {
        std::string line;
        // An empty line marks the first field, which works because that field, the MAC, is not
        // empty.
        for (const FieldValue& f : RowFields(row))
            line += (line.empty() ? "" : ",") + CsvField(IsUnitText(f.name) ? Visible(f.value) : f.value);
        text += line + "\n";
    }
    return text;
}

std::string SettingsBeforeAndAfter(const UnitConfig& before, const UnitConfig* after)
{
    std::vector<std::vector<std::string>> lines = {{"FIELD", "BEFORE", after ? "AFTER" : "AFTER (no answer)"}};
    const std::vector<FieldValue> was = RecordFields(before);
    const std::vector<FieldValue> now = after ? RecordFields(*after) : std::vector<FieldValue>{};
    // Both lists come from RecordFields, so index i names the same setting in each. `now` is empty
    // without an answer and must not be indexed then; the column shows "-" instead.
    for (std::size_t i = 0; i < was.size(); ++i)
        lines.push_back({was[i].name, Visible(was[i].value), after ? Visible(now[i].value) : "-"});
    return Table(lines);
}
