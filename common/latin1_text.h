#pragma once
// The units' 8-bit text is Latin-1: each byte is the character of that code.

#include <cstddef>
#include <optional>
#include <string>

// The length of the UTF-8 sequence of 2 to 4 bytes starting at text[i], 0
// when there is none.
std::size_t Utf8Sequence(const std::string& text, std::size_t i);

// The same characters as UTF-8.
std::string Utf8FromLatin1(const std::string& latin1);

// UTF-8 text as Latin-1, when each of its characters has a Latin-1 code;
// text that is not UTF-8 is taken as Latin-1 already (a Windows command line
// in its ANSI code page). nullopt for a character beyond Latin-1.
std::optional<std::string> Latin1FromText(const std::string& text);
