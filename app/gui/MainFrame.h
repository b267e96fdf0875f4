// The frame of one document: a top-level window per slot with its menu
// bar (none for the viewer), the toolbar area, and the document view with
// the edit window, scroll bars and status line. It runs the menu items,
// keeps its menu states, and turns a close request into the closing and
// quitting protocol.
#pragma once

#include <map>
#include <memory>

#include <QMainWindow>
#include <QRect>

#include "app/gui/FramePlacement.h"

namespace tev {

struct LocalMenuActions;

struct EditBuffer;
class DocumentView;
class ToolbarBand;

// Height of the toolbar area at the top of a frame.
constexpr int kToolbarHeight = 28;

class MainFrame : public QMainWindow {
    Q_OBJECT

public:
    // `buffer` stays alive as long as the frame, so that a frame whose
    // document is destroyed while one of its own handlers runs goes away
    // safely later.
    MainFrame(int slot, std::shared_ptr<EditBuffer> buffer, QWidget* parent = nullptr);
    ~MainFrame() override;

    int slot() const { return slot_; }
    DocumentView* view() const { return view_; }
    QWidget* toolbarArea() const;
    ToolbarBand* toolbar() const { return toolbar_; }
    // The item of that id (null: not in this frame's menus).
    QAction* action(int id) const;
    QMenu* windowMenu() const { return windowMenu_; }

    // Size for WindowWidth columns of the editor font and WindowHeight rows
    // (the built-in height: two thirds of the screen), and the place from
    // the saved position or the cascade; shows the frame.
    void placeAndShow(int parentSlot);
    // The scroll bars, menu bar, toolbar and status line around the text,
    // and the window manager's frame around all.
    FrameChrome chrome() const;
    void focusEditWindow();
    // Raises the frame and gives its edit window the focus.
    void activateDocument();

    // Menu upkeep.
    void updateMenuStates();
    // The local menu's item states and named macros, as the menu bar has them.
    void fillLocalMenu(LocalMenuActions& actions) const;
    void setRecentFileItems();
    void rebuildWindowMenu();
    void updateMenuKeyTexts();
    // Follows the settings after the notebook's OK: font, tab size,
    // colours, the toolbar and the menus' key texts.
    void applySettings();

    // A menu item chosen (the frame's command handling); `shift` tells
    // whether the Shift key was down.
    void runMenuItem(int id, bool shift = false);

    // Copies the last normal position and the window state into the
    // settings that the next start uses.
    void rememberForNextStart();
    QRect lastNormalPosition() const { return lastNormal_; }

    // The document is destroyed: the frame hides and goes away later.
    void detach();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    int queryClose();
    void rememberPosition();
    // The client size of a frame that has no saved size, on that screen.
    QSize defaultClientSize(const QRect& screen, const FrameChrome& around) const;

    int slot_;
    std::shared_ptr<EditBuffer> buffer_;
    DocumentView* view_ = nullptr;
    ToolbarBand* toolbar_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QString> baseTexts_;  // item texts up to their tab, as built
    QRect lastNormal_;
    int windowState_ = 0;  // 0 normal, 1024 minimised, 2048 maximised
    bool shown_ = false;
    bool detached_ = false;
};

// The frame of an open slot, or null.
MainFrame* FrameAt(int slot);


// The quit message: asks every document to close in slot order and ends
// the message loop unless a close was cancelled.
void RequestQuit();
// What ends the message loop (the start-up sets it; tests observe it).
void SetLoopExit(std::function<void()> exit);

// Sets the program-wide terminate request when background work runs.
void RequestTerminate();

}  // namespace tev
