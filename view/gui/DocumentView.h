// Everything inside a document frame below its toolbar: the edit window
// with its two scroll bars, the status line, and in hex mode the read-out
// bar on top. It is the document's window as the engine sees it (its
// BufferHost), and forwards what belongs to the frame through hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "commands/BufferHost.h"

class QScrollBar;

namespace tev {

struct LocalMenuActions;

struct EditBuffer;
class EditWindow;
class StatusBar;

struct FrameHooks {
    std::function<void()> refreshMenus;
    std::function<void()> windowListChanged;
    // Handed on to the edit window (EditWindowHooks).
    std::function<bool()> isLoading;
    std::function<bool()> isBusy;
    std::function<void()> activated;
    std::function<void(const QStringList&)> openFiles;
    std::function<void()> requestTerminate;
    // The dialog of a command's argument (BufferHost::askCommandArgument).
    std::function<bool(std::int32_t id, std::vector<unsigned char>& argument)> askArgument;
    std::function<void(LocalMenuActions&)> localMenu;  // EditWindowHooks::localMenu
};

// Every edit window takes the font of the settings anew, as after a
// change in the settings.
void ApplyEditorFontEverywhere();

class DocumentView : public QWidget, private BufferHost {
    Q_OBJECT

public:
    DocumentView(EditBuffer& buffer, QWidget* parent = nullptr);
    ~DocumentView() override;

    EditWindow* editWindow() const { return edit_; }
    StatusBar* statusBar() const { return status_; }
    StatusBar* hexBar() const { return hexBar_; }
    QScrollBar* verticalBar() const { return vertical_; }
    QScrollBar* horizontalBar() const { return horizontal_; }
    // The frame's share of the hooks; the view keeps its own.
    void setFrameHooks(FrameHooks hooks);

    // Scroll bar ranges, thumbs and positions from the document.
    void updateScrollBars();
    // Hex mode shows the read-out bar and lays the rows out again.
    void updateHexLayout();
    // Takes the font of the settings: rows, columns, scroll bars and the
    // caret follow it.
    void applyFont();
    void showStatusMessageText(const QString& text);

private:
    // The engine's view of this window.
    void applyUpdate(const WindowUpdate& u) override;
    void refreshStatus();
    void windowListChanged() override;
    void reportError(const std::string& text) override;
    void showStatusMessage(const std::string& text) override;
    void clearStatusMessage() override;
    bool askCommandArgument(std::int32_t id, std::vector<unsigned char>& argument) override;

    void installEditHooks();

    void verticalAction(int action);
    void horizontalMoved(int value);

    EditBuffer& buffer_;
    EditWindow* edit_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    StatusBar* status_;
    StatusBar* hexBar_;
    FrameHooks frame_;
    bool updatingBars_ = false;
};

}  // namespace tev
