/*
 * Converts between UTF-16 and UTF-8 with the Win32 code-page calls, each in two passes. The first
 * pass measures the output, and the second fills a buffer of exactly that size. Empty input, and
 * any conversion that reports no size, give an empty string.
 */
#include "platform/windows/WideText.h"

#include <windows.h>

namespace platform::windows
{
std::string toUtf8 (const std::wstring& text)
{
    if (text.empty())
        return {};

    const int size = WideCharToMultiByte (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};

    std::string out ((size_t) size, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text.data(), (int) text.size(), out.data(), size, nullptr, nullptr);
    return out;
}

std::string toUtf8 (const wchar_t* text)
{
    // A null pointer converts like empty text.
    return text == nullptr ? std::string() : toUtf8 (std::wstring (text));
}

std::wstring toWide (const std::string& utf8)
{
    if (utf8.empty())
        return {};

    const int size = MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), nullptr, 0);
    if (size <= 0)
        return {};

    std::wstring out ((size_t) size, L'\0');
    MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), out.data(), size);
    return out;
}
} // namespace platform::windows
