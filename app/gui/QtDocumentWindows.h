// The document windows of the desktop: one MainFrame per open slot,
// created and destroyed for the document code through DocumentWindows.
#pragma once

#include <deque>
#include <string>

#include "documents/DocumentWindows.h"

namespace tev {

class MainFrame;

class QtDocumentWindows : public DocumentWindows {
public:
    QtDocumentWindows();
    ~QtDocumentWindows() override;

    BufferHost* createWindow(int slot, int parentSlot) override;
    void destroyWindow(int slot) override;
    void setTitle(int slot, const std::string& title) override;
    void chooseFile(int slot, const std::string& pattern) override;
    void loaded(int slot, std::int64_t line, int column) override;
    void showDuplicate(int slot, std::int64_t line, int column) override;
    void showStatusMessage(int slot, const std::string& text) override;
    void clearStatusMessage(int slot) override;
    void windowListChanged() override;
    void recentFilesChanged() override;
    void rememberWindowPos(int slot) override;
    std::string askFileName(int slot, const std::string& title, const std::string& initialName) override;
    void bindSyntax(int slot, const std::string& fileName) override;
    void refreshErrorList(int slot) override;

private:
    void chooseNext();

    // Slots waiting for their "Load file" dialog: one file dialog at a time.
    std::deque<int> choosing_;
    bool chooserScheduled_ = false;
};

}  // namespace tev
