#include "platform/FileCopy.h"

#include "platform/linux/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
    bool copyByKernel (int in, int out, off_t size, bool& unsupported)
    {
        off_t done = 0;
        while (done < size)
        {
            const auto n = ::copy_file_range (in, nullptr, out, nullptr, (size_t) (size - done), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                // Another file system, or one that cannot do it: copy by hand, from the start.
                unsupported = done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
                return false;
            }
            if (n == 0)
                break; // the file got shorter while we copied; what was there is copied
            done += n;
        }
        return true;
    }

    bool writeAll (int out, const char* bytes, std::size_t size)
    {
        for (std::size_t written = 0; written < size;)
        {
            const auto n = ::write (out, bytes + written, size - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += (std::size_t) n;
        }
        return true;
    }

    bool copyByHand (int in, int out)
    {
        std::vector<char> buffer (1 << 20);
        for (;;)
        {
            const auto got = ::read (in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (! writeAll (out, buffer.data(), (std::size_t) got))
                return false;
        }
    }

    // Without it a power cut after the rename that follows can leave the name on an empty file.
    bool flushToDisk (int fd)
    {
        while (::fsync (fd) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

    /** fdatasync of an existing plain file, through a descriptor of its own. */
    bool flushDataToDisk (const std::string& path)
    {
        const auto file = FileDescriptor::open (path, O_RDONLY);
        off_t size = 0;
        if (! file.isPlainFile (size))
            return false;
        while (::fdatasync (file.get()) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

    /** Closes the new file; on failure of this or an earlier step (ok false) removes it. */
    bool closeNewFile (FileDescriptor& out, const std::string& path, bool ok)
    {
        ok = out.closeChecked() && ok;

        if (! ok)
            ::unlink (path.c_str());
        return ok;
    }

    /** The folder a path lies in ("." for a bare name). */
    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr (0, slash);
    }
} // namespace

bool writeNewFile (const std::string& path, const void* data, std::size_t size)
{
    auto out = FileDescriptor::open (path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (! out.isOpen())
        return false;

    const bool ok = writeAll (out.get(), static_cast<const char*> (data), size) && flushToDisk (out.get());
    return closeNewFile (out, path, ok);
}

bool copyFile (const std::string& source, const std::string& destination)
{
    const auto in = FileDescriptor::open (source, O_RDONLY);
    off_t size = 0;
    if (! in.isPlainFile (size))
        return false;

    auto out = FileDescriptor::open (destination, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (! out.isOpen())
        return false;

    bool unsupported = false;
    bool ok = copyByKernel (in.get(), out.get(), size, unsupported);
    if (! ok && unsupported)
        ok = ::lseek (in.get(), 0, SEEK_SET) == 0 && ::ftruncate (out.get(), 0) == 0 && ::lseek (out.get(), 0, SEEK_SET) == 0
             && copyByHand (in.get(), out.get());

    return closeNewFile (out, destination, ok && flushToDisk (out.get()));
}

bool renameFile (const std::string& replacement, const std::string& destination)
{
    return ::rename (replacement.c_str(), destination.c_str()) == 0;
}

bool replaceFile (const std::string& replacement, const std::string& destination)
{
    if (! renameFile (replacement, destination))
        return false;

    // The new name lives in the folder: until the folder is on the disk, a power cut can bring back
    // the old name or none. The file already has its new name, so a failure here changes nothing.
    const auto folder = FileDescriptor::open (folderOf (destination), O_RDONLY | O_DIRECTORY);
    if (folder.isOpen())
        flushToDisk (folder.get());
    return true;
}

bool linkOrCopyFile (const std::string& source, const std::string& destination)
{
    // A failed link (another file system, one without links, a taken name) leaves the copy to say
    // what is possible: it refuses a taken name and a missing source in the same way.
    if (flushDataToDisk (source) && ::link (source.c_str(), destination.c_str()) == 0)
        return true;
    return copyFile (source, destination);
}

void writeBehind (const std::string& path)
{
    flushDataToDisk (path);
}
} // namespace platform
