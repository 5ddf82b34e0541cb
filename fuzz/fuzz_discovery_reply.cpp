// Datagrams of up to 1024 bytes as the finder receives them, each handled as
// the dialog handles a reply: relayed, read as a reply, its entry text made
// and listed in the finder's list (sorted, one row per unit, network and
// text, at most 10,000), then the listed unit's fields shown, written back
// and sent as a set request. Checked: the list stays sorted without regard
// to case, holds no row twice, and a set request is the record's Length
// bytes after the header.
//
// Input: datagrams of [network][length high][length low][bytes].

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>

#include "finder/core/settings_conversions.h"
#include "finder/core/discovery_format.h"
#include "finder/core/unit_list.h"

namespace {

std::string Folded(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UnitList list;
    const Ipv4Octets sender = {10, 0, 0, 7};
    for (std::size_t at = 0; at + 3 <= size;) {
        const unsigned network = data[at] % 4;
        const std::size_t length =
            std::min<std::size_t>({std::size_t(data[at + 1] << 8 | data[at + 2]), size - at - 3, ReceiveLimit});
        const std::uint8_t* bytes = data + at + 3;
        at += 3 + length;
        (void)RelayDatagram(bytes, length, sender);
        auto reply = ReadUnitReply(bytes, length, sender);
        if (!reply)
            continue;
        const std::string text = FormatUnitEntry(reply->record, sender, reply->description);
        const UnitList::Added added = list.Add({text, std::move(reply->record), sender, network, reply->description});
        if (added.outcome != UnitList::Outcome::Listed)
            continue;
        UnitConfig& record = list.At(added.row).record;
        (void)WebpageUrl(record, sender);
        record.ClearTftpFileEnd();
        SettingsFields fields = RecordToFields(record);
        fields.m_strTftpFile += reply->description;
        FieldsToRecord(fields, record);
        (void)record.Tail();
        const Datagram request = SetRequest(record);
        if (request.size() != RecordOffset + record.Length())
            __builtin_trap();
        const auto found = list.Find(record.MacAddress(), network);
        if (!found || *found > added.row)
            __builtin_trap();  // the first row of that unit and network is at or before the new one
    }
    std::set<std::string> rows;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const ListedUnit& row = list.At(i);
        const auto mac = row.record.MacAddress();
        if (!rows.insert(std::string(mac.begin(), mac.end()) + char(row.network) + row.text).second)
            __builtin_trap();  // a row twice
        if (i > 0 && Folded(list.At(i - 1).text) > Folded(row.text))
            __builtin_trap();  // out of order
    }
    return 0;
}
