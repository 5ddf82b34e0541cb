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
