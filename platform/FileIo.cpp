/*
 * Keeps the process-wide table of file calls; fileIo hands out a reference tests may patch, and
 * ResetFileIo restores the system calls.
 */
#include "platform/FileIo.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ProgramReset.h"

namespace tev {

namespace {

// open is variadic, so this wrapper gives it the fixed pointer type the table needs.
int openFolderFile(const char* folder, int flags, mode_t mode)
{
    return ::open(folder, flags, mode);
}

FileIo systemCalls()
{
    return FileIo{::writev, ::fsync, ::close, ::rename, openFolderFile};
}

FileIo gFileIo = systemCalls();

}  // namespace

FileIo& fileIo()
{
    return gFileIo;
}

void ResetFileIo()
{
    gFileIo = systemCalls();
}

namespace {
const ResetRegistration kReset{kLayerPlatform, [] { ResetFileIo(); }};
}  // namespace

}  // namespace tev
