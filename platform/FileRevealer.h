#pragma once

#include <string>

namespace platform
{
/** How long, in milliseconds, the caller's thread waits at most for the Linux file manager's
    answer before it goes on (the request then completes in the background). */
constexpr int fileManagerAnswerWaitMs = 1000;

/** Shows a file selected in the user's file manager; no shell ever reads the path. True when the
    request was handed on (whether a window then shows it is not known), false when nothing could
    show it (the empty path, on Linux any path that is not absolute, shows nothing).
    Windows: ILCreateFromPathW, SHOpenFolderAndSelectItems with no child items and no flags,
    ILFree, with COM initialised on the calling thread for the call.
    Linux: the file manager's D-Bus call org.freedesktop.FileManager1.ShowItems on the session bus,
    with the file's "file://" address (every byte of the path but unreserved characters and "/"
    percent-encoded) and an empty start-up id. Where no file manager answers it (no session bus,
    no file manager, an error, no answer within 10 s), the desktop's opener xdg-open, looked up in
    PATH, is started with the file's folder as its only argument and reaped when it ends; never a
    web browser. The call and its fall-back run on a thread of their own, which the caller waits
    for at most fileManagerAnswerWaitMs. */
bool showInFileManager (const std::string& path);
} // namespace platform
