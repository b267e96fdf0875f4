// A print: the text copied when it starts, the pages formatted and written
// by a worker of the document (its busy field `printing` stays above zero
// until the end has run on the main thread). Typing goes on meanwhile,
// since the worker never reads the live text. One print at a time per
// document; Cancel, Esc and closing the document stop it between pages.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text/EditBuffer.h"
#include "print/PageFormatter.h"
#include "print/PrintTarget.h"

namespace tev {

// Draws the pages of a PDF. It lives on the main thread: the worker hands
// it each page through the main thread and takes the finished bytes back.
class PageRenderer {
public:
    virtual ~PageRenderer() = default;
    virtual void addPage(std::string_view page) = 0;
    // The document's bytes; false with `error` set when it failed.
    virtual bool finish(std::string& bytes, std::string& error) = 0;
};
using PageRendererFactory = std::function<std::unique_ptr<PageRenderer>(const PageSetup&)>;
// Set by the front end that can draw PDF pages (none: PDF is refused).
void SetPageRendererFactory(PageRendererFactory factory);
bool CanPrintPdf();

// What the progress dialog shows, and its Cancel.
struct PrintProgress {
    std::atomic<int> page{0};
    std::atomic<int> pages{0};
    std::atomic<bool> cancel{false};
};

struct PrintOutcome {
    bool cancelled = false;
    int pagesWritten = 0;
    std::string error;  // empty on success
};

struct PrintRequest {
    PageSetup setup;
    PrintTarget target;
    std::string fileName;  // the document's full path, for "&N"
    // Main thread, once, after the worker has ended.
    std::function<void(EditBuffer&, const PrintOutcome&)> finished;
};

// The settings a print uses now (the print settings, tab size, right
// margin, column blocks and today's date).
PageSetup CurrentPageSetup();

// Main thread, under the document's lock: copies the text and starts the
// worker. Null with `refusal` set when the document already prints or the
// setup cannot be printed.
std::shared_ptr<PrintProgress> StartPrint(EditBuffer& b, PrintRequest request, std::string& refusal);

// Writes bytes to a file or device opened without blocking (a FIFO without
// a reader is an error, not a hang); line feeds become carriage return and
// line feed when `crlf`. Used by the worker.
class PortWriter {
public:
    // `stop` is polled while the device cannot take more.
    PortWriter(bool crlf, std::function<bool()> stop) : crlf_(crlf), stop_(std::move(stop)) {}
    ~PortWriter();
    bool open(const std::string& path, std::string& error);
    bool write(std::string_view bytes, std::string& error);
    bool close(std::string& error);

private:
    bool writeRaw(const char* data, std::size_t n, std::string& error);
    bool crlf_;
    std::function<bool()> stop_;
    int fd_ = -1;
    std::string path_;
};

}  // namespace tev
