#pragma once
// The model's texts are UTF-8; Windows' controls take UTF-16.

#include <string>

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
