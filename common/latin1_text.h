#pragma once
// The units' 8-bit text is Latin-1: each byte is the character of that code.

#include <string>

// The same characters as UTF-8.
std::string Utf8FromLatin1(const std::string& latin1);
