// UTF-8 <-> UTF-16 conversion for the Windows implementations.
#pragma once

#include <string>

namespace platform::windows
{
std::string toUtf8 (const wchar_t* text);
std::string toUtf8 (const std::wstring& text);
std::wstring toWide (const std::string& utf8);
} // namespace platform::windows
