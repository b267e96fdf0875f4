// The few system calls through which files are written, behind a table of
// function pointers so that tests can make any one of them fail (a full
// disk, a failing fsync or close, a crash between two steps) without
// depending on file permissions, which root ignores.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

namespace tev {

// Error codes beyond errno for conditions the system has no code for.
constexpr int kErrNotRegularFile = 10001;  // a directory, FIFO, device or socket
constexpr int kErrFileTooLarge = 10002;    // a text larger than memory can hold

struct FileIo {
    ssize_t (*writev)(int fd, const struct iovec* iov, int count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    // open(2) of a folder with O_TMPFILE: a file without a name (tests make
    // it fail as on a file system that does not offer one).
    int (*openUnnamed)(const char* folder, int flags, mode_t mode);
};

// The table in use; the defaults are the system calls themselves.
FileIo& fileIo();
// Puts the system calls back (tests call it when they are done).
void ResetFileIo();

}  // namespace tev
