/*
 * Checks platform::fileSha256Hex on files it writes into the temporary folder: the three-byte
 * "abc", an empty file and a file of (1 << 21) + 5 bytes, each against a known hex digest. A
 * missing path and a folder must give no value. The three files are deleted afterwards.
 */
#include "platform/FileDigest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

namespace
{
// GetTempPathW answers a folder ending in a backslash, so the name is appended with no separator
// of its own; the UTF-8 buffer allows three bytes for each UTF-16 unit.
std::string tempPath (const char* name)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW (MAX_PATH, folder);
    char utf8[MAX_PATH * 3] = {};
    WideCharToMultiByte (CP_UTF8, 0, folder, -1, utf8, sizeof (utf8), nullptr, nullptr);
    return std::string (utf8) + name;
}

void writeFile (const std::string& path, const std::string& bytes)
{
    std::ofstream (path, std::ios::binary) << bytes;
}
} // namespace

TEST (Win32FileDigest, HashesWholeFilesThroughCng)
{
    const auto abc = tempPath ("plugdock-digest-abc.bin");
    writeFile (abc, "abc");
    EXPECT_TRUE (platform::fileSha256Hex (abc) == std::string ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"))
        << "digest of \"abc\" is the FIPS 180-4 example";

    const auto empty = tempPath ("plugdock-digest-empty.bin");
    writeFile (empty, "");
    EXPECT_TRUE (platform::fileSha256Hex (empty) == std::string ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"))
        << "an empty file gives the digest of zero bytes";

    // Two blocks and a bit: the block loop carries over correctly.
    const auto big = tempPath ("plugdock-digest-big.bin");
    // (1 << 21) + 5 is 2,097,157 bytes: with the two blocks the comment speaks of, each holds
    // 1,048,576 bytes and 5 bytes are left for a last, short read.
    writeFile (big, std::string ((1 << 21) + 5, 'a'));
    EXPECT_TRUE (platform::fileSha256Hex (big) == std::string ("f077ad66a499663ea49bdb0067bb7d51745c75a651e17c458435756986bbc523"))
        << "a file of two blocks and a bit is hashed whole";

    EXPECT_TRUE (! platform::fileSha256Hex (tempPath ("plugdock-digest-missing.bin")).has_value()) << "a missing file gives nothing";
    const auto folder = tempPath ("");
    // Dropping the trailing backslash of the temporary folder's path names the folder itself,
    // which must give no digest.
    EXPECT_TRUE (! platform::fileSha256Hex (folder.substr (0, folder.size() - 1)).has_value()) << "a folder gives nothing";

    DeleteFileA (abc.c_str());
    DeleteFileA (empty.c_str());
    DeleteFileA (big.c_str());
}
