// The one owner of an open file descriptor in the Linux implementation: it is closed exactly once,
// when its owner goes or when closeChecked reports how the close went (which a new file's writer
// needs: a failed close can mean the bytes never reached the disk).
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int descriptorToOwn) noexcept : fd (descriptorToOwn) {}
    ~FileDescriptor() { closeChecked(); }

    FileDescriptor (FileDescriptor&& other) noexcept : fd (other.fd) { other.fd = -1; }
    FileDescriptor& operator= (FileDescriptor&& other) noexcept
    {
        if (this != &other)
        {
            closeChecked();
            fd = other.fd;
            other.fd = -1;
        }
        return *this;
    }

    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    /** open(2) of the path with these flags and O_CLOEXEC; not open when it fails (errno tells). */
    static FileDescriptor open (const std::string& path, int flags, mode_t mode = 0) noexcept
    {
        return FileDescriptor (::open (path.c_str(), flags | O_CLOEXEC, mode));
    }

    bool isOpen() const noexcept { return fd >= 0; }
    int get() const noexcept { return fd; }

    /** Whether the descriptor is open on a plain file (fstat); its size goes to `size` when it is. */
    bool isPlainFile (off_t& size) const noexcept
    {
        struct stat info {};
        if (fd < 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
            return false;
        size = info.st_size;
        return true;
    }

    /** Closes it now; answers whether the close succeeded (true when nothing was open). */
    bool closeChecked() noexcept
    {
        if (fd < 0)
            return true;
        const bool closed = ::close (fd) == 0;
        fd = -1;
        return closed;
    }

private:
    int fd = -1;
};
} // namespace platform
