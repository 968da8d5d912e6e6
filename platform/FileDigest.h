#pragma once

#include <optional>
#include <string>

namespace platform
{
/** The SHA-256 digest of a whole file as 64 lower-case hexadecimal digits, read in large blocks
    through the system's own hashing (Windows: CNG; Linux: OpenSSL's EVP interface). Nothing when
    the file cannot be opened for reading (missing, a folder, no access) or a read fails. */
std::optional<std::string> fileSha256Hex (const std::string& path);
} // namespace platform
