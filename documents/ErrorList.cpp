/*
 * Fetches a named document's compiler messages from the build's error server and lays them into
 * its buffer's error marks. RequestErrorList looks for the server's socket on the main thread.
 * Without it, the marks are emptied at once. Otherwise a buffer job fetches off the main thread,
 * and its done part applies the list under the buffer's lock and repaints.
 */
#include "documents/ErrorList.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "commands/BufferHost.h"
#include "commands/BufferJobs.h"
#include "commands/CommandSupport.h"
#include "commands/Dispatcher.h"
#include "commands/WindowCatchUp.h"
#include "documents/DocumentTable.h"
#include "platform/InstanceChannel.h"

namespace tev {

void ApplyErrorList(EditBuffer& b, const std::vector<ErrorEntry>& entries)
{
    b.errorMarks.clear();
    for (const ErrorEntry& e : entries) b.errorMarks.push_back(ErrorMark{e.line, e.text});
    // A stable sort keeps several messages for one line in the order the server sent them.
    std::stable_sort(b.errorMarks.begin(), b.errorMarks.end(),
                     [](const ErrorMark& x, const ErrorMark& y) { return x.line < y.line; });
    b.errorShown = 0;
    ShowLineMessage(b, b.cursor.line);
}

void RequestErrorList(int slot)
{
    DocumentRecord* r = DocumentAt(slot);
    EditBuffer* b = BufferAt(slot);
    if (!r || !b || !r->named) return;
    const std::string folder = RuntimeFolder();
    struct stat st {};
    if (folder.empty() || ::stat(ErrorSocketPath(folder).c_str(), &st) != 0) {
        std::lock_guard<std::recursive_mutex> g(b->lock);
        if (!b->errorMarks.empty()) {
            b->errorMarks.clear();
            RequestRepaint(*b);
            UpdateWindow(*b);
        }
        return;
    }
    // Shared by both lambdas: the work part fills it and the done part reads it. An empty
    // optional, from a failed fetch, applies as no entries and so clears the marks.
    auto result = std::make_shared<std::optional<std::vector<ErrorEntry>>>();
    BufferJob job;
    job.work = [folder, file = r->fileName, result](JobControl&) { *result = FetchErrorList(folder, file); };
    job.done = [result](EditBuffer& buffer, bool stopped) {
        if (stopped) return;
        std::lock_guard<std::recursive_mutex> g(buffer.lock);
        ApplyErrorList(buffer, result->value_or(std::vector<ErrorEntry>{}));
        WindowUpdate u;
        u.paint.whole = true;
        u.status = true;
        UpdateWindow(buffer, u);
    };
    StartBufferJob(*b, std::move(job));
}

}  // namespace tev
