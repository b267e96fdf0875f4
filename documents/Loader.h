// Reading a file into a document's buffer.
//
// StartLoading runs on the main thread: it does every step that may need
// the user (error boxes, the size question) before any byte is read, then
// hands the open file to a loader thread. The loader reads until the end
// of the file in batches straight into chunk buffers (a large file on a
// second thread, so reading overlaps linking), appends each chunk
// under the buffer's lock (so the painter can take the lock between
// chunks), reports progress and finally its end to the main thread with
// shell().post(). It never waits for the main thread, so closing a
// document during its load can stop it and wait the moment it takes.
//
// Only regular files are read (a FIFO or device would block the loader,
// a directory has no text); a file is refused before it is read when
// holding it would take more memory than there is. A text that did not
// load completely is marked loadIncomplete, and an ordinary save then asks
// for a name first.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "text/EditBuffer.h"
#include "documents/DocumentTable.h"

namespace tev {

// Progress in percent of the file's size at the start of the load; called
// on the loading thread whenever it has grown by ten points, and at 100.
using LoadProgress = std::function<void(int percent)>;

// The loader thread's share of one load.
struct LoadJob {
    int slot = 0;
    std::shared_ptr<EditBuffer> buffer;  // kept alive until the thread is done
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::thread thread;
};

// Loads `name` into an open slot that has a window (or would have one):
// default extension, title, autosave file, then the loader thread. Main
// thread only; returns at once.
void StartLoading(int slot, const std::string& name);

// The whole load on the calling thread (the scratch document of the
// searches across files, tests). Always returns 1: every error ends in a
// usable, possibly empty, text.
int ReadFileIntoBuffer(DocumentRecord& record, EditBuffer& b, const std::string& name, const LoadProgress& progress = {});

// Stops the load of a document, if one runs, and waits for its thread to
// end (within one read); its text stays incomplete and the end of the load
// is never reported.
void CancelLoad(DocumentRecord& record);

// Joins every loader thread that has finished (main thread).
void ReapLoaders();
// Cancels every load and joins every loader thread: the end of a run.
void StopAllLoaders();
// Number of loader threads not yet joined.
int LoaderCount();

// "The file to be loaded is larger than 0005 Mb. ..." for the setting.
std::string SizeWarningText(int megabytes);

}  // namespace tev
