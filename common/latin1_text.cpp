#include "common/latin1_text.h"

std::string Utf8FromLatin1(const std::string& latin1)
{
    std::string text;
    for (const char c : latin1) {
        const unsigned byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += char(0xC0 | byte >> 6);
            text += char(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> Latin1FromText(const std::string& text)
{
    std::string latin1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            latin1 += char(lead);
            continue;
        }
        // A two-byte sequence for U+0080 to U+07FF; only up to U+00FF is Latin-1.
        const bool pair = (lead & 0xE0) == 0xC0 && i + 1 < text.size() &&
                          (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 && lead >= 0xC2;
        const bool longer = ((lead & 0xF0) == 0xE0 || (lead & 0xF8) == 0xF0) && i + 1 < text.size() &&
                            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80;
        if (longer || (pair && lead > 0xC3))
            return std::nullopt;  // UTF-8 for a character beyond Latin-1
        if (!pair)
            return text;  // not UTF-8: the bytes are Latin-1 already
        latin1 += char((lead & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
        ++i;
    }
    return latin1;
}
