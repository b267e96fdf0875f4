#include "platform/FileIo.h"

#include <cstdio>
#include <unistd.h>

#include "platform/ProgramReset.h"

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

namespace {
const ResetRegistration kReset{kLayerPlatform, [] { ResetFileIo(); }};
}  // namespace

}  // namespace tev
