/*
 * Finds the user's downloads folder from the xdg-user-dirs configuration. It locates
 * user-dirs.dirs, takes the value of each XDG_DOWNLOAD_DIR line, removes quotes and escapes, and
 * accepts only a $HOME-relative or absolute UTF-8 path. The user profile folder is simply the home
 * folder.
 */
#include "platform/DownloadsFolder.h"

#include "platform/Utf8.h"
#include "platform/linux/Environment.h"

#include <fstream>

namespace platform
{
namespace
{
    std::optional<std::string> userDirsFile()
    {
        // XDG_CONFIG_HOME counts only when it is absolute; an empty or relative one falls back to
        // ~/.config.
        if (auto config = linux_env::variable ("XDG_CONFIG_HOME"); config && ! config->empty() && config->front() == '/')
            return *config + "/user-dirs.dirs";

        if (auto home = linux_env::homeFolder())
            return *home + "/.config/user-dirs.dirs";

        return std::nullopt;
    }

    std::string trimmed (const std::string& text)
    {
        // Carriage returns are stripped too, so lines saved with CRLF endings still match.
        const auto first = text.find_first_not_of (" \t\r");
        if (first == std::string::npos)
            return {};
        const auto last = text.find_last_not_of (" \t\r");
        return text.substr (first, last - first + 1);
    }

    /** A shell-style value as xdg-user-dirs writes it: double-quoted, backslash escapes. */
    std::string unquoted (const std::string& value)
    {
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return value;

        std::string out;
        for (size_t i = 1; i + 1 < value.size(); ++i)
        {
            // A backslash is dropped and the character after it kept, so a quoted a\"b gives a"b;
            // a backslash just before the closing quote stays as it is.
            if (value[i] == '\\' && i + 2 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }

    /** "$HOME/..." or an absolute path, in UTF-8; anything else names no folder. */
    std::optional<std::string> expanded (const std::string& value)
    {
        if (! isValidUtf8Text (value))
            return std::nullopt;

        const std::string homeVariable = "$HOME";
        if (value.compare (0, homeVariable.size(), homeVariable) == 0)
        {
            const auto rest = value.substr (homeVariable.size());
            // $HOME must be followed by nothing or a slash: $HOME/Downloads expands, $HOMEX names
            // nothing.
            if (! rest.empty() && rest.front() != '/')
                return std::nullopt;
            auto home = linux_env::homeFolder();
            if (! home)
                return std::nullopt;
            return *home + rest;
        }

        if (! value.empty() && value.front() == '/')
            return value;

        return std::nullopt;
    }
} // namespace

std::optional<std::string> knownDownloadsFolder()
{
    const auto file = userDirsFile();
    if (! file)
        return std::nullopt;

    // A missing or unreadable file gives no lines, and so no folder.
    std::ifstream in (*file);
    const std::string key = "XDG_DOWNLOAD_DIR=";
    std::optional<std::string> found;

    for (std::string line; std::getline (in, line);)
    {
        line = trimmed (line);
        if (line.compare (0, key.size(), key) == 0)
            found = expanded (unquoted (trimmed (line.substr (key.size())))); // the last entry wins, as in the shell
    }

    return found;
}

std::optional<std::string> userProfileFolder()
{
    return linux_env::homeFolder();
}
} // namespace platform
