// The seam through which the document code reaches the windows of its
// documents: frame creation, titles, the status line, dialogs. The window
// code implements it; without one installed nothing has a window, which
// is how the program runs before its window system exists and how tests
// run (with a recording stub).
// Every call is made on the main thread.
#pragma once

#include <string>

namespace tev {

class BufferHost;

class DocumentWindows {
public:
    virtual ~DocumentWindows() = default;

    // Creates the frame window and edit window of a slot, placed relative
    // to parentSlot's frame (-1: none) and given the focus. Returns the
    // host through which the slot's buffer reaches its window, or null when
    // there is no window.
    virtual BufferHost* createWindow(int slot, int parentSlot) = 0;
    virtual void destroyWindow(int slot) = 0;
    virtual void setTitle(int slot, const std::string& title) = 0;
    // A name with "*" or "?": the edit window shows the "Load file" dialog
    // with the name as pattern and calls StartLoading with the file chosen,
    // or with "NONAME.TXT" when the dialog is cancelled.
    virtual void chooseFile(int slot, const std::string& pattern) = 0;
    // The load has been reported: move the cursor to line and column, show
    // the hexadecimal view when HexOnOpen is set, repaint.
    virtual void loaded(int slot, std::int64_t line, int column) = 0;
    // A document named again in a command string: give its window the
    // focus and move its cursor to line and column.
    virtual void showDuplicate(int slot, std::int64_t line, int column) = 0;
    virtual void showStatusMessage(int slot, const std::string& text) = 0;
    virtual void clearStatusMessage(int slot) = 0;
    // The window list or a document's modified mark changed: every window
    // rebuilds its "~Window" menu from WindowListItemText.
    virtual void windowListChanged() = 0;
    // The recent-file list changed: every window rebuilds its file menu.
    virtual void recentFilesChanged() = 0;
    // The window closes: keep its position and state for the next start.
    virtual void rememberWindowPos(int slot) = 0;
    // The file dialog for a name to save under; "" when cancelled.
    virtual std::string askFileName(int slot, const std::string& title, const std::string& initialName) = 0;
    // Chooses the syntax definition for the document's new file name.
    virtual void bindSyntax(int slot, const std::string& fileName) = 0;
    // Asks the project manager for the file's error list again.
    virtual void refreshErrorList(int slot) = 0;
};

// The installed windows; a default without any window until one is set.
DocumentWindows& windows();
// Installs windows (null: back to none); returns the previous ones.
DocumentWindows* SetDocumentWindows(DocumentWindows* w);

}  // namespace tev
