/*
 * Keeps the installed DocumentWindows and falls back to an implementation that does nothing, so
 * callers never test for null: createWindow gives null and askFileName an empty name, as if every
 * dialog were cancelled.
 */
#include "documents/DocumentWindows.h"

namespace tev {

namespace {

class NoWindows : public DocumentWindows {
public:
    BufferHost* createWindow(int, int) override { return nullptr; }
    void destroyWindow(int) override {}
    void setTitle(int, const std::string&) override {}
    void chooseFile(int, const std::string&) override {}
    void loaded(int, std::int64_t, int) override {}
    void showDuplicate(int, std::int64_t, int) override {}
    void showStatusMessage(int, const std::string&) override {}
    void clearStatusMessage(int) override {}
    void windowListChanged() override {}
    void recentFilesChanged() override {}
    void rememberWindowPos(int) override {}
    std::string askFileName(int, const std::string&, const std::string&) override { return {}; }
    void bindSyntax(int, const std::string&) override {}
    void refreshErrorList(int) override {}
};

NoWindows gNoWindows;
DocumentWindows* gWindows = nullptr;

}  // namespace

DocumentWindows& windows()
{
    return gWindows ? *gWindows : gNoWindows;
}

DocumentWindows* SetDocumentWindows(DocumentWindows* w)
{
    // The previous windows are returned so that the caller can install them again later.
    DocumentWindows* old = gWindows;
    gWindows = w;
    return old;
}

}  // namespace tev
