// Text as a person types it into the finder's fields: the baud rate and boot
// delay read as numbers, the combo boxes matched against their items, and
// everything written into a record; the address fields, the baud rate field
// and the escaped 8-bit text as their validators read them; 8-bit names as
// the windows show them; and a date and time from the logger's picker under
// a zone with clock changes. Input fields are separated by 0 bytes.
//
// Checked: what a reader accepts reads the same once written back; escaping
// and unescaping give the bytes back; a picked moment that exists lies at
// the chosen second.

#include <cstdint>
#include <string>
#include <vector>

#include "common/latin1_text.h"
#include "common/zone_time.h"
#include "finder/core/settings_conversions.h"
#include "logger/session/time_search.h"

namespace {

// Central European rules: +1 h, +2 h from the last Sunday of March 01:00 UTC
// to the last Sunday of October 01:00 UTC (2026: 29 March, 25 October).
std::int32_t TwoOffsets(std::int64_t utcSeconds)
{
    const std::int64_t year = 365 * 86400;
    const std::int64_t inYear = ((utcSeconds - 1767225600) % year + year) % year;  // from 2026-01-01
    return inYear >= 87 * 86400 + 3600 && inYear < 297 * 86400 + 3600 ? 7200 : 3600;
}

void CheckFieldReaders(const std::string& address, const std::string& baud, const std::string& bytes)
{
    if (const auto octets = ParseDottedAddress(address))
        if (ParseDottedAddress(DottedAddress(*octets)) != octets)
            __builtin_trap();
    if (const auto rate = ParseBaudrateField(baud))
        if (ParseBaudrateField(std::to_string(*rate)) != rate)
            __builtin_trap();
    const auto back = UnescapedBytes(EscapedBytes(bytes));
    if (bytes.find('\0') == std::string::npos ? back != bytes : back.has_value())
        __builtin_trap();
    if (const auto typed = UnescapedBytes(bytes))
        if (UnescapedBytes(EscapedBytes(*typed)) != typed)
            __builtin_trap();
    const std::string shown = Utf8FromLatin1(bytes);
    if (shown.size() < bytes.size() || shown.size() > 2 * bytes.size())
        __builtin_trap();
}

void CheckPickedMoment(const std::string& fields)
{
    if (fields.size() < 7)
        return;
    auto at = [&](std::size_t i) { return int(static_cast<unsigned char>(fields[i])); };
    CivilDateTime chosen;
    chosen.year = 2024 + at(0) % 5;
    chosen.month = 1 + at(1) % 12;
    chosen.day = 1 + at(2) % 28;
    chosen.hour = at(3) % 24;
    chosen.minute = at(4) % 60;
    chosen.second = at(5) % 60;
    chosen.millisecond = at(6) * 3;
    const bool timeOnly = at(6) & 1;
    const ZoneRules zone = TwoOffsets;
    const std::int64_t now = 1'780'000'000'000;  // 2026-05-28
    const LocalMoment moment = ChosenInstant(chosen, timeOnly, now, zone);
    if (moment.kind != LocalMomentKind::Valid)
        return;
    const CivilDateTime seen = LocalFromInstant(moment.instantMs, zone);
    if (seen.hour != chosen.hour || seen.minute != chosen.minute || seen.second != chosen.second ||
        seen.millisecond != 0)
        __builtin_trap();
    if (!timeOnly && (seen.year != chosen.year || seen.month != chosen.month || seen.day != chosen.day))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back() += char(data[i]);
    }
    texts.resize(7);
    CheckFieldReaders(texts[4], texts[0], texts[5]);
    CheckPickedMoment(texts[6]);
    (void)ParseBaudrate(texts[0]);
    (void)ParseBootDelay(texts[1]);
    (void)MatchComboItem({"300", "9600", "115200"}, texts[2]);
    (void)MatchComboItem({"Reboot", "Halt", "Quiet Reboot"}, texts[2]);

    std::vector<std::uint8_t> bytes(148, 0);
    bytes[3] = 148;  // Length, big-endian
    UnitConfig record(bytes);
    SettingsFields fields = RecordToFields(record);
    fields.m_strBaudrate = texts[0];
    fields.m_strTftpFile = texts[3];
    fields.m_strMonitorPort = texts[2];
    fields.m_strTrapMode = texts[2];
    FieldsToRecord(fields, record);
    if (RecordToFields(record).m_strTftpFile.size() > 79)
        __builtin_trap();
    return 0;
}
