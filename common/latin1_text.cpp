/*
 * Converts text between Latin-1 and UTF-8. Going to Latin-1 takes two passes: the first uses
 * Utf8Sequence to decide whether the whole text is UTF-8, and the second decodes, relying on that
 * result instead of checking bounds again.
 */
#include "common/latin1_text.h"

std::string Utf8FromLatin1(const std::string& latin1)
{
    std::string text;
    for (const char c : latin1) {
        const unsigned byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // 0xE9 becomes 0xC3 0xA9; two bytes are enough for every code up to 0xFF.
            text += char(0xC0 | byte >> 6);
            text += char(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::size_t Utf8Sequence(const std::string& text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 lie past U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

std::optional<std::string> Latin1FromText(const std::string& text)
{
    // Text that is not UTF-8 throughout is Latin-1 already.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x80)
            continue;
        const std::size_t length = Utf8Sequence(text, i);
        if (length == 0)
            return text;
        i += length - 1;
    }
    std::string latin1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            latin1 += char(lead);
        } else if (lead <= 0xC3) {  // U+0080 to U+00FF
            // 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9. The first pass has shown that text[i + 1]
            // exists.
            latin1 += char((lead & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;  // a character beyond Latin-1
        }
    }
    return latin1;
}
