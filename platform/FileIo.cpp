#include "platform/FileIo.h"

#include <cstdio>
#include <unistd.h>

namespace tev {

namespace {

FileIo systemCalls()
{
    return FileIo{::writev, ::fsync, ::close, ::rename};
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

}  // namespace tev
