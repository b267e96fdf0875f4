/*
 * Gives each document slot a top-level window holding a fixed-height toolbar band above a
 * DocumentView, and a menu bar built from a menu tree whose actions are kept by item id in
 * actions_. Menu and toolbar states are read from the document under its lock before each menu
 * shows and after commands run. Items either run a dispatcher command or are frame items (files,
 * windows, help, settings) handled here. Closing is always decided by queryClose and
 * DestroyDocument; a quit is queued and closes every user frame, stopping at the first cancelled
 * close through gProgram.QuitCancelled. The viewer slot gets no menus or toolbar, and its position
 * is never saved.
 */
#include "app/gui/MainFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <mutex>

#include "app/CommandString.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "app/gui/FileCommands.h"
#include "app/gui/FramePlacement.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MacroDialogs.h"
#include "app/gui/MenuTree.h"
#include "app/gui/SettingsNotebook.h"
#include "app/gui/ToolbarBand.h"
#include "commands/BufferJobs.h"
#include "app/gui/SmallDialogs.h"
#include "text/EditBuffer.h"
#include "commands/Dispatcher.h"
#include "documents/Autosave.h"
#include "documents/Documents.h"
#include "documents/Saving.h"
#include "keys/KeyBindings.h"
#include "keys/Macros.h"
#include "keys/gui/QtKeyTranslation.h"
#include "platform/Shell.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#include "view/gui/LocalMenu.h"
#include "view/gui/StatusBar.h"

namespace tev {

namespace {

// When set, called instead of QCoreApplication::exit once a quit has closed every frame;
// SetLoopExit sets it and re-arms gLoopEnded.
std::function<void()> gLoopExit;
// Set once a quit has gone through; from then on quitMessage returns at once until SetLoopExit
// clears it again.
bool gLoopEnded = false;

QString qtText(const std::string& text)
{
    return QString::fromStdString(text);
}

// "~1: *name": the number is a mnemonic, the rest is shown as it stands.
QString windowItemText(int index)
{
    // Splits at the first ": " so only the prefix keeps its mnemonic marks and the rest is
    // escaped; for "~1: *name" the "~1: " part is converted and "*name" is escaped, so it shows
    // literally.
    const std::string text = WindowListItemText(index);
    const std::size_t split = text.find(": ");
    // Without the separator the whole text is escaped, so it gets no mnemonic.
    if (split == std::string::npos) return qtText(EscapeMenuText(text));
    return qtText(ToToolkitMenuText(text.substr(0, split + 2)) + EscapeMenuText(text.substr(split + 2)));
}

QString recentItemText(int k, const std::string& entry)
{
    // Same split as the window items: the numbered prefix becomes a mnemonic and the file entry is
    // escaped.
    const std::string text = RecentFileItemText(k, entry);
    const std::size_t split = text.find(": ");
    return qtText(ToToolkitMenuText(text.substr(0, split + 2)) + EscapeMenuText(text.substr(split + 2)));
}

bool anyBackgroundWork()
{
    // Scans every table slot, not just the user slots, and stops at the first busy buffer.
    for (int s = 0; s < kTableSlotCount; ++s) {
        if (const EditBuffer* b = BufferAt(s); b && IsBufferBusy(*b)) return true;
    }
    return false;
}

void quitMessage()
{
    if (gLoopEnded) return;  // the loop is over; a late quit changes nothing
    // Cleared first so only a close cancelled during this pass can stop the quit.
    gProgram.QuitCancelled = 0;
    // When the last window's own close started the quit, that frame is already hidden and
    // answered, so frames are not closed again.
    if (!gProgram.ClosingLastWindow) {
        // The loop stops at the first frame whose closeEvent sets QuitCancelled, leaving the
        // remaining frames open.
        for (int s = 0; s < kUserSlotCount && !gProgram.QuitCancelled; ++s) {
            if (MainFrame* f = FrameAt(s)) f->close();
        }
    }
    // Cleared on every pass so that the next quit closes the frames again.
    gProgram.ClosingLastWindow = 0;
    if (gProgram.QuitCancelled) return;
    gLoopEnded = true;
    if (gLoopExit) gLoopExit();
    else QCoreApplication::exit(0);
}

}  // namespace

void RequestQuit()
{
    // Queued so the quit runs after the current event, for example a closeEvent that called this,
    // has returned.
    QMetaObject::invokeMethod(qApp, &quitMessage, Qt::QueuedConnection);
}

void SetLoopExit(std::function<void()> exit)
{
    gLoopExit = std::move(exit);
    gLoopEnded = false;
}

void RequestTerminate()
{
    // Every worker of every document stops between steps; a request
    // belongs to the jobs that run now and never stops a later one.
    if (anyBackgroundWork()) StopBufferJobs(nullptr);
}

MainFrame::MainFrame(int slot, std::shared_ptr<EditBuffer> buffer, QWidget* parent)
    : QMainWindow(parent), slot_(slot), buffer_(std::move(buffer))
{
    // With a parent the Qt::Window flag keeps the frame a top-level window instead of a child
    // widget inside the parent.
    if (parent) setWindowFlag(Qt::Window, true);
    // Not deleted on close: closeEvent always ignores the close, and detach deletes the frame with
    // deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Named "frame<slot>", e.g. "frame3" for slot 3.
    setObjectName(QStringLiteral("frame%1").arg(slot));

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new ToolbarBand(client);
    toolbar_->setObjectName(QStringLiteral("toolbarArea"));
    toolbar_->setFixedHeight(kToolbarHeight);
    view_ = new DocumentView(*buffer_, client);
    ToolbarBand::Hooks bar;
    bar.disabled = [this](CommandId id) {
        // The macro state is taken before the buffer lock; the read-only flag is true for the
        // program-wide read-only mode or a read-only document.
        const MacroMenuState macro = CurrentMacroMenuState();
        std::lock_guard lock(buffer_->lock);
        return ToolbarButtonDisabled(*buffer_, id, macro.recording, macro.currentMacroEmpty,
                                     gProgram.ReadOnlyMode != 0 || buffer_->readOnly);
    };
    bar.busy = [this] { return IsDocumentBusy(slot_); };
    // Looks the buffer up by slot again instead of using buffer_, and does nothing when the slot
    // has no buffer.
    bar.run = [this](CommandId id) {
        EditBuffer* b = BufferAt(slot_);
        if (!b) return;
        {
            std::lock_guard lock(b->lock);
            ExecuteCommand(*b, id);
        }
        // The frame may be gone now (a file command closed it).
        if (FrameAt(slot_) != this) return;
        view_->editWindow()->refreshCaret();
        updateMenuStates();
    };
    bar.describe = [this](const QString& text) {
        // An empty text, sent when the pointer leaves a button, clears the status message.
        if (text.isEmpty()) view_->statusBar()->clearMessage();
        else view_->showStatusMessageText(text);
    };
    toolbar_->setHooks(std::move(bar));
    // An empty list would leave dead space under the menu bar.
    toolbar_->setVisible(gSettings.DisplayToolbar && slot != kViewerSlot && !gProfile.toolbar.empty());
    column->addWidget(toolbar_);
    // Stretch 1 gives the view all the height the fixed-height toolbar leaves.
    column->addWidget(view_, 1);
    setCentralWidget(client);

    FrameHooks hooks;
    hooks.refreshMenus = [this] { updateMenuStates(); };
    hooks.windowListChanged = [] { WindowListRefresh(); };
    // Loading means the document record is busy; isBusy asks IsDocumentBusy instead.
    hooks.isLoading = [this] {
        const DocumentRecord* r = DocumentAt(slot_);
        return r && r->busy;
    };
    hooks.isBusy = [this] { return IsDocumentBusy(slot_); };
    // Records this slot as the last active one and tells the window list, as activateDocument
    // does.
    hooks.activated = [this] {
        gProgram.LastActiveSlot = slot_;
        WindowListActivate(slot_);
    };
    // Dropped files are joined with '\x01' into one command string, e.g. "a" and "b" give
    // "a\x01b", opened with kOpenNamed for this slot.
    hooks.openFiles = [this](const QStringList& files) {
        std::string commands;
        for (const QString& f : files) {
            if (!commands.empty()) commands += '\x01';
            commands += f.toStdString();
        }
        ProcessCommandString(commands, slot_, kOpenNamed);
    };
    hooks.requestTerminate = [] { RequestTerminate(); };
    hooks.askArgument = [this](std::int32_t id, std::vector<unsigned char>& argument) {
        return AskCommandArgument(slot_, id, argument);
    };
    hooks.localMenu = [this](LocalMenuActions& actions) { fillLocalMenu(actions); };
    view_->setFrameHooks(std::move(hooks));
    // Lets eventFilter see the edit window's F1 presses and shortcut overrides before menu
    // mnemonics do.
    view_->editWindow()->installEventFilter(this);

    // The viewer gets no menus, so actions_ stays empty and updateMenuStates returns early for it.
    if (slot != kViewerSlot) buildMenus();
    InstallDialogHelpKey();
}

MainFrame::~MainFrame()
{
    // The view reads the buffer while it goes, so it goes before the
    // frame lets go of the buffer.
    delete takeCentralWidget();
}

QWidget* MainFrame::toolbarArea() const
{
    return toolbar_;
}

void MainFrame::applySettings()
{
    if (slot_ != kViewerSlot) {
        toolbar_->setVisible(gSettings.DisplayToolbar && !gProfile.toolbar.empty());
        toolbar_->refresh();
    }
    view_->applyFont();
    // Also re-adds the macro items, since updateMenuKeyTexts ends with AddMacroItems.
    updateMenuKeyTexts();
    updateMenuStates();
}

QAction* MainFrame::action(int id) const
{
    const auto it = actions_.find(id);
    // Null for ids that have no item in this frame's menus.
    return it == actions_.end() ? nullptr : it->second;
}

void MainFrame::buildMenus()
{
    // The tree is chosen once, when the menus are built: the read-only tree for the program's
    // read-only mode or a read-only document.
    const auto& tree = gProgram.ReadOnlyMode || buffer_->readOnly ? ReadOnlyMenu() : StandardMenu();
    // Held in a std::function so that the lambda can call itself for submenus.
    std::function<void(QMenu*, const std::vector<MenuNode>&)> fill = [&](QMenu* into, const std::vector<MenuNode>& nodes) {
        for (const MenuNode& n : nodes) {
            switch (n.kind) {
            case MenuNode::Kind::Separator: into->addSeparator(); break;
            case MenuNode::Kind::Submenu: fill(into->addMenu(qtText(ToToolkitMenuText(n.text))), n.children); break;
            case MenuNode::Kind::Item: {
                QAction* a = into->addAction(qtText(ToToolkitMenuText(n.text)));
                const int id = n.id;
                connect(a, &QAction::triggered, this, [this, id] {
                    // Shift held while choosing passes shift=true; recent-file items then replace
                    // this document instead of opening another window.
                    runMenuItem(id, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
                });
                actions_[id] = a;
                // The base text keeps everything up to and including the last tab, e.g.
                // "~O~pen\tF3" keeps "~O~pen\t"; updateMenuKeyTexts appends the current key text
                // after it.
                baseTexts_[id] = qtText(ToToolkitMenuText(n.text.substr(0, n.text.rfind('\t') + 1)));
                break;
            }
            }
        }
    };
    QMenuBar* bar = menuBar();
    for (const MenuNode& n : tree) {
        if (n.kind == MenuNode::Kind::Item) {
            // A command in the bar itself ("~Settings").
            QAction* a = bar->addAction(qtText(ToToolkitMenuText(n.text)));
            const int id = n.id;
            connect(a, &QAction::triggered, this, [this, id] { runMenuItem(id); });
            actions_[id] = a;
            continue;
        }
        QMenu* m = bar->addMenu(qtText(ToToolkitMenuText(n.text)));
        // Remembered so rebuildWindowMenu can refill only this menu.
        if (n.id == menu::WindowMenu) windowMenu_ = m;
        fill(m, n.children);
        // States follow the document; they are set again before a menu shows.
        connect(m, &QMenu::aboutToShow, this, [this] { updateMenuStates(); });
    }
    for (auto& [id, a] : actions_) {
        // Recent items are named by position, e.g. id FirstRecentFile+2 becomes "recent2".
        if (id >= menu::FirstRecentFile && id <= menu::LastRecentFile) a->setObjectName(QStringLiteral("recent%1").arg(id - menu::FirstRecentFile));
    }
    setRecentFileItems();
    rebuildWindowMenu();
    updateMenuKeyTexts();
    updateMenuStates();
}

void MainFrame::updateMenuStates()
{
    // Nothing to do for the viewer, a frame without menus, or a frame whose buffer is gone.
    if (slot_ == kViewerSlot || actions_.empty() || !buffer_) return;
    std::vector<ItemState> states;
    {
        std::lock_guard lock(buffer_->lock);
        states = MenuItemStates(*buffer_, CurrentMacroMenuState());
    }
    // The toolbar's dimmed buttons follow the same document state.
    if (toolbar_->isVisible()) toolbar_->refresh();
    for (const ItemState& s : states) {
        QAction* a = action(s.id);
        if (!a) continue;
        a->setEnabled(s.enabled);
        // Checkable is only ever switched on; a state that is not checkable leaves the action as
        // it was.
        if (s.checkable) {
            a->setCheckable(true);
            a->setChecked(s.checked);
        }
    }
}

void MainFrame::fillLocalMenu(LocalMenuActions& actions) const
{
    if (!buffer_) return;
    std::vector<ItemState> states;
    {
        std::lock_guard lock(buffer_->lock);
        states = MenuItemStates(*buffer_, CurrentMacroMenuState());
    }
    // The local menu's items by their commands, as the menu bar's show them.
    auto byCommand = std::make_shared<std::map<CommandId, LocalItemState>>();
    for (const ItemState& s : states)
        if (const std::optional<CommandId> c = CommandOfItem(s.id)) (*byCommand)[*c] = {s.enabled, s.checkable, s.checked};
    actions.state = [byCommand](CommandId id) {
        const auto it = byCommand->find(id);
        // Commands that are not on the menu bar are enabled as IsCommandAvailable says and are
        // never checkable.
        return it != byCommand->end() ? it->second : LocalItemState{IsCommandAvailable(id), false, false};
    };
    const MacroStore& store = Macros();
    // Only the named macros, those below namedCount, appear in the local menu.
    for (std::size_t i = 0; i < store.namedCount(); ++i) actions.macroNames.push_back(store.macros[i].name);
    // Captures the slot by value, not this, so the callback does not depend on the frame still
    // existing.
    actions.playMacro = [slot = slot_](std::size_t i) { PlayNamedMacro(slot, i); };
}

void MainFrame::setRecentFileItems()
{
    if (slot_ == kViewerSlot) return;
    for (int k = 0; k < kRecentFileCount; ++k) {
        if (QAction* a = action(menu::FirstRecentFile + k)) a->setText(recentItemText(k, gProfile.FileList[static_cast<std::size_t>(k)].str()));
    }
}

void MainFrame::rebuildWindowMenu()
{
    if (!windowMenu_) return;
    // The old window ids are erased first because clear() deletes the menu's own actions, which
    // would leave dangling pointers in actions_.
    for (int id = menu::FirstWindowItem; id <= menu::LastWindowItem; ++id) actions_.erase(id);
    windowMenu_->clear();
    // At most kUserSlotCount items, item i getting id FirstWindowItem + i.
    for (int i = 0; i < gDocuments.windowCount && i < kUserSlotCount; ++i) {
        QAction* a = windowMenu_->addAction(windowItemText(i));
        const int id = menu::FirstWindowItem + i;
        connect(a, &QAction::triggered, this, [this, id] { runMenuItem(id); });
        actions_[id] = a;
    }
}

void MainFrame::updateMenuKeyTexts()
{
    if (slot_ == kViewerSlot) return;
    for (const MenuKeyRow& row : MenuKeyRows()) {
        const std::optional<std::string> key = MenuKeyTextForRow(row);
        if (!key) continue;
        // A row without a command belongs to the Terminate item.
        const std::optional<int> id = row.command ? ItemOfCommand(*row.command) : std::optional<int>(menu::Terminate);
        if (!id) continue;
        const auto base = baseTexts_.find(*id);
        QAction* a = action(*id);
        // Items without a base text, such as commands in the bar itself, are skipped.
        if (!a || base == baseTexts_.end()) continue;
        a->setText(base->second + qtText(EscapeMenuText(*key)));
    }
    AddMacroItems(*this);
}

void MainFrame::runMenuItem(int id, bool shift)
{
    // Busy is read once; while busy, an item that is not a frame item matches no branch below and
    // does nothing.
    const bool busy = IsDocumentBusy(slot_);
    EditBuffer* b = BufferAt(slot_);
    if (!b) return;
    // Items that run a command through the dispatcher, not while busy.
    const bool frameItem = id == menu::Open || id == menu::Save || id == menu::Terminate || id == menu::Settings ||
                           id == menu::About || id == menu::HelpAbout || id == menu::KeysHelp || id == menu::HelpContents ||
                           (id >= menu::FirstRecentFile && id <= menu::LastRecentFile) ||
                           (id >= menu::FirstWindowItem && id <= menu::LastWindowItem) ||
                           (id >= menu::FirstMacroItem && id <= menu::LastMacroItem);
    if (!frameItem && !busy) {
        switch (id) {
        // The draw styles only set the global setting; the states are refreshed after the switch.
        case menu::DrawStyle1: gSettings.FrameDrawStyle = 1; break;
        case menu::DrawStyle2: gSettings.FrameDrawStyle = 2; break;
        case menu::DrawStyle3: gSettings.FrameDrawStyle = 3; break;
        case menu::DrawStyle4: gSettings.FrameDrawStyle = 4; break;
        default:
            // An item id without a command does nothing; after a command the function returns
            // without refreshing states.
            if (const std::optional<CommandId> command = CommandOfItem(id)) {
                {
                    std::lock_guard lock(b->lock);
                    ExecuteCommand(*b, *command);
                }
                // The frame may be gone now (a file command closed it).
                if (FrameAt(slot_) == this) view_->editWindow()->refreshCaret();
            }
            return;
        }
        updateMenuStates();
        return;
    }

    // Open, the help items, About and Settings run even while the document is busy.
    if (id == menu::Open) {
        // Opens another window: allowed while this document loads.
        std::lock_guard lock(b->lock);
        ExecuteCommand(*b, cmd::LoadFile);
    } else if (id == menu::Terminate) {
        RequestTerminate();
    } else if (id == menu::About) {
        ShowAboutBox(slot_, this);
    } else if (id == menu::Settings) {
        SettingsNotebook::Show(slot_);
    } else if (id == menu::HelpAbout) {
        ShowHelpPanel(kHelpEditor);
    } else if (id == menu::KeysHelp) {
        ShowHelpPanel(kHelpKeys);
    } else if (id == menu::HelpContents) {
        ShowHelpContents();
    } else if (id == menu::Save) {
        // Never while loading: the text is not yet the file's.
        if (busy) return;
        if (DocumentRecord* r = DocumentAt(slot_)) SaveDocument(*r, *b, r->fileName, false);
    } else if (id >= menu::FirstRecentFile && id <= menu::LastRecentFile) {
        const std::string entry = gProfile.FileList[static_cast<std::size_t>(id - menu::FirstRecentFile)].str();
        if (entry.empty()) return;
        // Without Shift the entry is opened through the command string with kOpenNamed.
        if (!shift) {
            ProcessCommandString(entry, slot_, kOpenNamed);
            return;
        }
        // With Shift the entry replaces this document: never while busy, and only after the
        // changes question is not cancelled.
        if (busy) return;
        const int answer = AskSaveChanges(slot_);
        if (answer == kAnswerCancel) return;
        DocumentRecord* r = DocumentAt(slot_);
        // Looked up again because the question may have let the document change or go away
        // meanwhile.
        b = BufferAt(slot_);
        if (!r || !b || IsDocumentBusy(slot_)) return;
        // A failed save stops the replacement, so unsaved text is not lost.
        if (answer == kAnswerYes && !SaveDocument(*r, *b, r->fileName, false)) return;
        ReplaceDocument(slot_, entry);
    } else if (id >= menu::FirstWindowItem && id <= menu::LastWindowItem) {
        // The item's position is turned into a slot by the window list, and that frame is brought
        // forward.
        if (MainFrame* f = FrameAt(WindowListSlot(id - menu::FirstWindowItem))) f->activateDocument();
    }
}

void MainFrame::focusEditWindow()
{
    view_->editWindow()->setFocus();
}

void MainFrame::activateDocument()
{
    // A minimized frame is restored first, otherwise raise and activation would leave it
    // invisible.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    focusEditWindow();
    // A window that already has the focus gets no focus event: the window
    // list learns of the choice here.
    gProgram.LastActiveSlot = slot_;
    WindowListActivate(slot_);
}

FrameChrome MainFrame::chrome() const
{
    FrameChrome around;
    // The height is the horizontal scroll bar plus the status bar, plus the menu bar except for
    // the viewer, plus the toolbar when not hidden; the width is the vertical scroll bar's.
    int height = view_->horizontalBar()->sizeHint().height() + view_->statusBar()->sizeHint().height();
    if (slot_ != kViewerSlot) height += menuBar()->sizeHint().height();
    // isHidden, unlike isVisible, gives the right answer before the frame has been shown.
    if (!toolbar_->isHidden()) height += kToolbarHeight;
    around.chrome = QSize(view_->verticalBar()->sizeHint().width(), height);
    // The window manager's frame is not known before the first frame is
    // shown: the title bar the style expects stands for it, the same for
    // every frame, so that frames cascade by whole steps.
    around.decorations = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    return around;
}

QSize MainFrame::defaultClientSize(const QRect& screen, const FrameChrome& around) const
{
    // The built-in size means "fit the screen": the right margin's column
    // and two thirds of the screen's height. A size chosen in the settings
    // is kept.
    const Settings builtIn;
    // The column count is clamped to 1..1000, e.g. 5000 becomes 1000.
    const int columns = std::clamp<int>(gSettings.WindowWidth, 1, 1000);
    const int rows = gSettings.WindowHeight == builtIn.WindowHeight ? 0 : std::clamp<int>(gSettings.WindowHeight, 1, 1000);
    return FrameClientSize(screen, view_->editWindow()->metrics(), columns, rows, around);
}

void MainFrame::placeAndShow(int parentSlot)
{
    PlacementInput in;
    in.slot = slot_;
    const FrameChrome around = chrome();
    in.decorations = around.decorations;
    const WindowPos& saved = gProfile.windowPos;
    // A saved rectangle counts only when saving is on, its width is not -1, and both sides are
    // positive.
    in.useSaved = gSettings.SaveWindowPos && saved.width != -1 && saved.width > 0 && saved.height > 0;
    in.saved = QRect(saved.x, saved.y, saved.width, saved.height);
    // 1024 and 2048 are the minimized and maximized codes that rememberPosition writes.
    in.savedMinOrMax = gSettings.SavedWindowFlags == 1024 || gSettings.SavedWindowFlags == 2048;
    // A parent position is passed only when another existing frame opened this one.
    if (MainFrame* parent = FrameAt(parentSlot); parent && parent != this) in.parentPos = parent->pos();
    // The primary screen goes first, so in.screens.first() is the one the default size is fitted
    // to.
    if (QScreen* primary = QGuiApplication::primaryScreen()) in.screens << primary->availableGeometry();
    for (QScreen* s : QGuiApplication::screens()) {
        if (s != QGuiApplication::primaryScreen()) in.screens << s->availableGeometry();
    }
    // Without any screen a 1024x768 area stands in for sizing.
    in.size = defaultClientSize(in.screens.isEmpty() ? QRect(0, 0, 1024, 768) : in.screens.first(), around);
    const QRect r = PlaceFrame(in);
    resize(r.size());
    move(r.topLeft());
    // Set here because rememberPosition ignores the resize and move above, which happen before
    // shown_ is set.
    lastNormal_ = r;
    shown_ = true;
    // The viewer always opens in the normal state.
    const int state = gSettings.SaveWindowPos && slot_ != kViewerSlot ? gSettings.SavedWindowFlags : 0;
    if (state == 2048) showMaximized();
    else if (state == 1024) showMinimized();
    else show();
    activateDocument();
}

void MainFrame::rememberPosition()
{
    // Geometry before the first show, or after detach, is not recorded.
    if (!shown_ || detached_) return;
    if (isMinimized()) {
        windowState_ = 1024;
    } else if (isMaximized()) {
        windowState_ = 2048;
    } else {
        windowState_ = 0;
        // The normal rectangle is only updated in the normal state, so a minimized or maximized
        // frame keeps the last normal one for the next start.
        lastNormal_ = QRect(pos(), size());
    }
}

void MainFrame::rememberForNextStart()
{
    // The viewer's place is never saved for the next start.
    if (slot_ == kViewerSlot) return;
    rememberPosition();
    WindowPos& w = gProfile.windowPos;
    w.flags = windowState_;
    w.x = lastNormal_.x();
    w.y = lastNormal_.y();
    w.width = lastNormal_.width();
    w.height = lastNormal_.height();
    // The state is written both to the profile and to the settings that placeAndShow reads.
    gSettings.SavedWindowFlags = windowState_;
}

void MainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    rememberPosition();
}

void MainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    rememberPosition();
}

void MainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) rememberPosition();
    // Whenever the frame becomes active (and is not detached), the keyboard focus goes to the edit
    // window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !detached_) focusEditWindow();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A key the bindings use (or the next key of a sequence begun) goes to
    // the edit window, not to a menu mnemonic.
    // F1 that no binding takes shows the editor's help page.
    if (event->type() == QEvent::KeyPress && watched == view_->editWindow() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 && slot_ != kViewerSlot) {
        const KeyEventInput in = TranslateQtKey(*static_cast<QKeyEvent*>(event));
        // A key that cannot be translated counts as a typed character, so F1 then shows help.
        const CommandId bound = in.valid ? PeekKey(in.flags, in.character, in.virtualKey).command : cmd::TypedCharacter;
        if ((bound == cmd::TypedCharacter || bound == kNoCommandVirtual) && KeyLookup().keysMatched == 0) {
            ShowHelpPanel(kHelpEditor);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride && watched == view_->editWindow()) {
        const KeyEventInput in = TranslateQtKey(*static_cast<QKeyEvent*>(event));
        if (in.valid) {
            const LookupResult r = PeekKey(in.flags, in.character, in.virtualKey);
            // A key that begins, goes on with or breaks a sequence is the
            // edit window's too.
            if (r.command != cmd::TypedCharacter || KeyLookup().keysMatched > 0) event->accept();
        }
    }
    // Every event continues to the base handler, so the edit window still receives the key.
    return QMainWindow::eventFilter(watched, event);
}

int MainFrame::queryClose()
{
    const DocumentRecord* r = DocumentAt(slot_);
    // No document record means nothing may close.
    if (!r) return kCloseCancelled;
    if (IsBufferBusy(*buffer_)) {
        // A worker changes the text: neither save it nor pull it away.
        shell().beep(1000, 100);
        view_->showStatusMessageText(QStringLiteral("Busy: press Esc to stop the command first."));
        return kCloseCancelled;
    }
    // A document that is not loading is asked the usual save question by QueryCloseDocument.
    if (!r->busy) return QueryCloseDocument(slot_);
    // Loading: the text is not the file's yet, so there is nothing to save
    // or ask about; destroying the document cancels the load.
    bool last = true;
    // The document is the last one only if no other slot, the viewer included, is in use.
    for (int s = 0; s <= kViewerSlot; ++s) {
        if (s != slot_ && SlotInUse(s)) last = false;
    }
    if (slot_ != kViewerSlot) {
        // A loading document's autosave file is deleted and its place kept, except for the viewer.
        if (DocumentRecord* rec = DocumentAt(slot_)) DeleteAutosaveFile(*rec);
        rememberForNextStart();
    }
    return last ? kCloseLast : kCloseAllowed;
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The frame never closes by itself: the document decides, and
    // destroying it takes the frame away.
    event->ignore();
    // A detached frame ignores closes; its document is already gone.
    if (detached_) return;
    const int answer = queryClose();
    if (answer == kCloseCancelled) {
        // Tells a quit in progress to stop at this frame.
        gProgram.QuitCancelled = 1;
        return;
    }
    if (answer == kCloseLast) {
        // Tells quitMessage that this close started the quit, so the frames are not closed a
        // second time.
        gProgram.ClosingLastWindow = 1;
        hide();
        RequestQuit();
        return;
    }
    // Destroying the document is what takes this frame away.
    DestroyDocument(slot_);
}

void MainFrame::detach()
{
    // Detaching twice does nothing.
    if (detached_) return;
    detached_ = true;
    // With the filter and hooks removed, the view no longer calls back into this frame while it
    // waits to be deleted.
    view_->editWindow()->removeEventFilter(this);
    view_->setFrameHooks({});
    hide();
    setParent(nullptr);
    // Deleted once control returns to the event loop, so handlers of this frame that are still
    // running can return first.
    deleteLater();
}

}  // namespace tev
