// Text as a person types it into the finder's fields: the baud rate and boot
// delay read as numbers, the combo boxes matched against their items, and
// everything written into a record. Input fields are separated by 0 bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "finder/dialog/settings_conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back() += char(data[i]);
    }
    texts.resize(4);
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
