/*
 * Turns an error code into the text of the file error box and shows that box with a beep.
 * FileErrorText has short texts for common errno values and the two FileIo codes. Other codes fall
 * back to strerror_r and finally to a numbered text. The code overload of ShowFileError ends in
 * the text overload, which beeps and shows an error message.
 */
#include "documents/FileErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FileIo.h"
#include "platform/Shell.h"

namespace tev {

std::string FileErrorText(int code)
{
    switch (code) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Path not found";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM: return "Access denied";
    case ETXTBSY: return "Sharing violation";
    case EINVAL: return "Invalid parameter";
    case EBUSY: return "Device in use";
    case ENOSPC:
    case EDQUOT: return "Disk full";
    case EILSEQ: return "Invalid name";
    case ENAMETOOLONG: return "Filename too long";
    case EISDIR: return "Is a directory";
    case EROFS: return "Read-only file system";
    case EIO: return "Input/output error";
    case EFBIG: return "File too large";
    case ELOOP: return "Too many levels of symbolic links";
    case EEXIST: return "File exists";
    case ENOMEM: return "Not enough memory";
    case kErrNotRegularFile: return "Not a regular file";
    case kErrFileTooLarge: return "File too large: there is not enough memory to hold it";
    default: break;
    }
    // Any other errno has the system's own text; a code that is none
    // still says its number.
    if (code > 0) {
        char buf[256];
        // This form of strerror_r returns a pointer, either into buf or to a static text, rather
        // than an int.
        const char* text = ::strerror_r(code, buf, sizeof buf);
        if (text && *text) return text;
    }
    // Reached for zero, for negative codes and for codes without a system text; for example -5
    // gives "Unknown error -5".
    return "Unknown error " + std::to_string(code);
}

void ShowFileError(int ownerSlot, const std::string& title, int code)
{
    ShowFileError(ownerSlot, title, FileErrorText(code));
}

void ShowFileError(int ownerSlot, const std::string& title, const std::string& text)
{
    shell().beep(1000, 100);
    shell().showMessage(ownerSlot, title, text, MessageIcon::Error);
}

}  // namespace tev
