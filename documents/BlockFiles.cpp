/*
 * Implements the ReadBlock and WriteBlock commands. Reading takes the whole file through readWhole
 * and inserts it as the block once RoomToGrow allows. Writing takes the block's text, makes a
 * backup by the settings and replaces the file through ReplaceFile. Each failure goes through
 * fail, which beeps, shows the message and leaves it in b.refusal for the handlers to report.
 */
#include "documents/BlockFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "text/TextStore.h"
#include "commands/BlockCommands.h"
#include "commands/BlockMarking.h"
#include "commands/CommandArgs.h"
#include "commands/CommandTable.h"
#include "documents/Backup.h"
#include "documents/FileErrors.h"
#include "documents/Saving.h"
#include "platform/FileIo.h"
#include "platform/SafeFile.h"
#include "platform/Shell.h"

namespace tev {

namespace {

int fail(EditBuffer& b, const char* title, const std::string& text)
{
    shell().beep(1000, 100);
    shell().showMessage(b.slot, title, text, MessageIcon::Error);
    b.refusal = text;
    return 0;
}

// The whole file, or an error code. What is not a regular file (a FIFO,
// a device, a socket) is refused before it is opened, and the open does
// not block, so a FIFO swapped in between the two never waits for a writer
// and /dev/zero is never read without end.
int readWhole(const std::string& name, std::string& out)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return kErrNotRegularFile;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    // The fstat checks the file actually opened, which may differ from the one stat saw.
    const int e = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : kErrNotRegularFile;
    if (e) {
        ::close(fd);
        return e;
    }
    // The length must stay below kMaxTextLength so that every position fits a Pos.
    if (st.st_size >= kMaxTextLength) {
        ::close(fd);
        return EFBIG;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        // When the buffer fills before end of file, it grows by 64 KiB; the final resize trims it
        // to what was read.
        if (done == out.size()) out.resize(out.size() + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        if (done >= static_cast<std::size_t>(kMaxTextLength)) {
            ::close(fd);
            return EFBIG;
        }
    }
    ::close(fd);
    out.resize(done);
    return 0;
}

std::optional<std::string> nameOf(const CommandCall& c)
{
    // No argument, an unreadable one or an empty name all give nullopt, which the handlers refuse
    // as a bad argument.
    if (!c.argument) return std::nullopt;
    ArgReader reader(*c.argument);
    std::optional<std::string> name = reader.text();
    if (!name || name->empty()) return std::nullopt;
    return name;
}

}  // namespace

int ReadBlockFromFile(EditBuffer& b, const std::string& name)
{
    std::string bytes;
    if (const int e = readWhole(name, bytes)) return fail(b, kReadBlockTitle, name + ": " + FileErrorText(e));
    // When the text cannot grow, 0 is returned; the file was read but nothing is inserted.
    if (!RoomToGrow(b, static_cast<std::int64_t>(bytes.size()))) return 0;
    InsertBlockText(b, bytes);
    return 1;
}

int WriteBlockToFile(EditBuffer& b, const std::string& name)
{
    if (!HasBlock(b)) return 0;
    std::string bytes = BlockText(b);
    // Column text ends its last line with a line break; the file does not.
    if (ColumnBlockMode(b) && bytes.size() >= 2) bytes.resize(bytes.size() - 2);
    const BackupOutcome backup = MakeBackup(name);
    // A failed backup stops the write, so the file is never replaced without the copy the settings
    // ask for.
    if (backup.error) return fail(b, kWriteBlockTitle, BackupFailureText(backup));
    ReplaceReport report;
    ReplaceOptions options;
    options.report = &report;
    // When a backup was made, ReplaceFile is told where the old contents now lie.
    if (backup.made) options.copyOfOld = backup.name;
    if (const int e = ReplaceFile(name, bytes, options)) return fail(b, kWriteBlockTitle, SaveFailureText(name, e, report));
    return 1;
}

void RegisterBlockFileCommands()
{
    SetCommandHandler(cmd::ReadBlock, [](EditBuffer& b, const CommandCall& c) {
        const std::optional<std::string> name = nameOf(c);
        if (!name) return CommandStatus::RefusedBadArgument;
        // Failed is reported only when b.refusal holds a text, so a 0 from RoomToGrow that left it
        // empty counts as Done.
        return ReadBlockFromFile(b, *name) || b.refusal.empty() ? CommandStatus::Done : CommandStatus::Failed;
    });
    SetCommandHandler(cmd::WriteBlock, [](EditBuffer& b, const CommandCall& c) {
        const std::optional<std::string> name = nameOf(c);
        if (!name) return CommandStatus::RefusedBadArgument;
        return WriteBlockToFile(b, *name) || b.refusal.empty() ? CommandStatus::Done : CommandStatus::Failed;
    });
}

}  // namespace tev
