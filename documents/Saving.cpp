/*
 * Writes a document's chunk chain to its file and builds the texts of save failures. Before an
 * ordinary save writes, it guards three cases: a file changed on disk, a refused write permission
 * and a failed backup. It then hands the chain to ReplaceFile as one gathered write under the
 * buffer's lock. SaveDocumentAs gets a name through AskSaveAsName, sets the record's name, named
 * flag and disk stamp, then calls SaveDocument. Because of this, a document that was unnamed or
 * incompletely loaded does not loop back into Save As.
 */
#include "documents/Saving.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <vector>

#include "settings/ProgramState.h"
#include "settings/SettingsSnapshot.h"
#include "settings/Settings.h"
#include "commands/WindowCatchUp.h"
#include "documents/Backup.h"
#include "documents/Documents.h"
#include "documents/DocumentWindows.h"
#include "documents/FileErrors.h"
#include "commands/BufferHost.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// The chunks in chain order as write pieces; empty chunks are left out.
std::vector<iovec> chainPieces(const EditBuffer& b)
{
    std::vector<iovec> pieces;
    const ChunkChain& ch = b.chunks;
    // Follows next links from the head until a negative index; empty chunks would add nothing to
    // the write.
    for (std::int32_t c = ch.head(); c >= 0; c = ch[c].next) {
        if (ch[c].length > 0) pieces.push_back(iovec{ch[c].data, static_cast<std::size_t>(ch[c].length)});
    }
    return pieces;
}

}  // namespace

std::string WithDefaultExtension(const std::string& name)
{
    // Only the base name is searched, so a dot in a folder name is no extension: dir.v1/notes
    // still gets the default one.
    if (BaseName(name).find('.') != std::string::npos) return name;
    const int ext = CurrentSettings().DefaultExtension;
    // Index 0 and any out-of-range setting add nothing.
    if (ext <= 0 || ext >= kExtensionNameCount) return name;
    return name + CurrentProfile().ExtensionNames[static_cast<std::size_t>(ext)].str();
}

int SaveDocument(DocumentRecord& record, EditBuffer& b, const std::string& name, bool autosave)
{
    // Read-only mode or a read-only buffer refuses every save, autosave included, with 0 and no
    // message.
    if (CurrentProgram().ReadOnlyMode || b.readOnly) return 0;
    // An ordinary save of an unnamed or incompletely loaded text asks for a name, and returns what
    // Save As returns.
    if (!autosave && (!record.named || record.loadIncomplete)) return SaveDocumentAs(record.slot);
    const bool window = record.hasWindow != 0;
    const int owner = window ? record.slot : -1;
    const std::string title = autosave ? "Autosave error:" : "File save error:";
    if (window) windows().showStatusMessage(record.slot, "Saving...");
    record.fileError.clear();

    int error = 0;
    bool stopped = false;
    std::string copyOfOld;
    // Checked only when writing over the record's own file, comparing the stamp from the load or
    // last save with the file now.
    if (!autosave && name == record.fileName && ChangedOnDisk(record.diskStamp, StampOf(name))) {
        // Another program changed the file since it was loaded or saved:
        // its text is not replaced unasked.
        const std::string changed = name + " was changed on disk since it was loaded or last saved";
        bool overwrite = false;
        // Without a window nobody can be asked, so overwrite stays false and the refusal is kept
        // as the record's error text.
        if (window) {
            windows().clearStatusMessage(record.slot);
            shell().beep(1000, 100);
            overwrite = shell().ask(owner, "File changed on disk", changed + ". Overwrite it with this text?",
                                    QuestionButtons::YesNo) == Answer::Yes;
        }
        if (!overwrite) {
            record.fileError = changed + "; it was not overwritten.";
            return 0;
        }
    }
    if (!autosave) {
        // A file its permission protects is refused before a backup is
        // made for nothing; a window offers another name.
        if (const int e = CheckWritePermission(name); e == EACCES) {
            ReplaceReport report;
            report.failedStep = ReplaceReport::Step::NotPermitted;
            record.fileError = SaveFailureText(name, e, report);
            if (window) {
                windows().clearStatusMessage(record.slot);
                shell().beep(1000, 100);
                if (shell().ask(owner, title, record.fileError + " Save it under another name?", QuestionButtons::YesNo) ==
                    Answer::Yes)
                    return SaveDocumentAs(record.slot);
            }
            return 0;
        }
    }
    if (!autosave) {
        const BackupOutcome backup = MakeBackup(name);
        if (backup.error) {
            const std::string problem = BackupFailureText(backup);
            if (window) {
                shell().beep(1000, 100);
                stopped = shell().ask(owner, kBackupErrorTitle, problem + " Save " + name + " without a backup?",
                                      QuestionButtons::YesNo) != Answer::Yes;
            } else {
                stopped = true;  // nobody to ask: the file stays as it is
            }
            // A refusal keeps its text for a run without a window; the write is skipped, but the
            // window below still catches up.
            if (stopped) record.fileError = problem;
        } else if (backup.made) {
            copyOfOld = backup.name;
        }
    }
    if (!stopped) {
        // Held from gathering the pieces until ReplaceFile returns, so the chain cannot change
        // under iovecs that point into its chunk data.
        std::lock_guard<std::recursive_mutex> g(b.lock);
        const std::vector<iovec> pieces = chainPieces(b);
        ReplaceOptions options;
        // The autosave file is ours: replace it as it stands, privately.
        options.followSymlinks = !autosave;
        options.privateNewFile = autosave;
        // A write in place restores from the backup just made.
        options.copyOfOld = copyOfOld;
        ReplaceReport report;
        options.report = &report;
        error = ReplaceFile(name, pieces.data(), pieces.size(), options);
        if (error) {
            record.fileError = SaveFailureText(name, error, report);
            if (window) {
                shell().beep(1000, 100);
                shell().showMessage(owner, title, record.fileError, MessageIcon::Error);
            }
        } else if (!autosave) {
            // Only a successful ordinary save clears the modified mark; an autosave writes another
            // file and leaves it.
            ClearModified(b);
            // Restamped only when the record's own file was written, so the next save's
            // changed-on-disk test compares against this write.
            if (name == record.fileName) record.diskStamp = record.diskSeen = StampOf(name);
        }
    }
    if (window) {
        std::lock_guard<std::recursive_mutex> g(b.lock);
        CatchUpWindow(b, CatchUp::Painted);
        WindowUpdate u;
        u.status = true;
        UpdateWindow(b, u);
        windows().clearStatusMessage(record.slot);
    }
    // 1 only when the save was neither stopped nor failed.
    return !stopped && !error ? 1 : 0;
}

std::string BackupFailureText(const BackupOutcome& backup)
{
    // A non-empty folder means the backup folder itself could not be made, not the backup in it.
    if (!backup.folder.empty())
        return "The backup folder " + backup.folder + " cannot be made: " + FileErrorText(backup.error) + ".";
    return "The backup " + backup.name + " cannot be made: " + FileErrorText(backup.error) + ".";
}

std::string SaveFailureText(const std::string& name, int code, const ReplaceReport& report)
{
    using Step = ReplaceReport::Step;
    std::string text = FileErrorText(code);
    // The reason a file had to be written in place, in parentheses, used only by the steps whose
    // text mentions it.
    const std::string because = report.whyInPlace.empty() ? std::string() : " (" + report.whyInPlace + ")";
    switch (report.failedStep) {
    case Step::None: break;
    case Step::NotPermitted:
        text += ": the permission of " + name + " does not allow it to be written; it is unchanged.";
        break;
    case Step::CreateInFolder: text += ": no file can be made in the folder " + DirName(name) + "."; break;
    case Step::OpenInPlace:
        text += ": " + name + " cannot be replaced" + because + ", nor opened to be written in place.";
        break;
    case Step::KeepCopy:
        text += ": " + name + " must be written in place" + because +
                ", but no copy of it could be kept first; it is unchanged.";
        break;
    case Step::WriteInPlace:
        text += ": writing " + name + " in place" + because + " failed; ";
        text += report.restoreFailed ? "its old text could not be put back and is kept in " + report.copyOfOld + "."
                                     : "its old text was put back from " + report.copyOfOld + ".";
        break;
    }
    return text;
}

int AskSaveAsName(int slot, const std::string& title, std::string& chosen)
{
    const DocumentRecord* r = DocumentAt(slot);
    if (!r) return 0;
    for (;;) {
        // The prompt starts from the current name; an empty answer means the user gave up.
        std::string name = windows().askFileName(slot, title, r->fileName);
        if (name.empty()) return 0;
        name = WithDefaultExtension(name);
        struct stat st {};
        // A name that stat cannot find is taken as new and chosen without asking.
        if (::stat(name.c_str(), &st) != 0) {
            chosen = name;
            return 1;
        }
        const Answer a = shell().ask(slot, "File exists", "File " + name + " already exists. Do you want to overwrite it?",
                                     QuestionButtons::YesNoCancel);
        if (a == Answer::Yes) {
            chosen = name;
            return 1;
        }
        // No asks for another name; Cancel, or any other answer, gives up with 0.
        if (a != Answer::No) return 0;
    }
}

int SaveDocumentAs(int slot, const std::string& title)
{
    std::string name;
    if (!AskSaveAsName(slot, title, name)) return 0;
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b) return 0;
    r->fileName = name;
    r->named = 1;
    r->loadIncomplete = 0;
    // The name prompt asked before an existing file is overwritten.
    r->diskStamp = r->diskSeen = StampOf(name);
    windows().bindSyntax(slot, name);
    const int saved = SaveDocument(*r, *b, name, false);
    // The title is refreshed whatever the save returned, since the record's name has already
    // changed.
    RefreshTitle(slot);
    WindowListRefresh();
    return saved;
}

}  // namespace tev
