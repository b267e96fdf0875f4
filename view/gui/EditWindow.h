// The edit window: the widget in which a document's text is shown and
// edited. It turns keys, the wheel and drops into key lookups and commands,
// paints rows built by the row builder, and draws the caret itself.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QBasicTimer>
#include <QFont>
#include <QList>
#include <QUrl>
#include <QWidget>

#include "text/Types.h"
#include "commands/CommandCatalogue.h"
#include "commands/RepeatMerger.h"
#include "view/ViewGeometry.h"

namespace tev {

struct LocalMenuActions;

struct EditBuffer;

// What the edit window needs from the document around it.
struct EditWindowHooks {
    std::function<bool()> isLoading;                      // the file is being read: nothing to paint
    std::function<bool()> isBusy;                         // the document's busy test: no commands
    std::function<void()> activated;                      // focus gained
    std::function<void(const QStringList&)> openFiles;    // dropped files
    std::function<void()> requestTerminate;               // Esc
    std::function<void(const QString&)> statusMessage;    // the status line's message field
    std::function<void()> viewMoved;                      // scroll bars and status to refresh
    // Runs a request; the default calls ExecuteCommand under the document's lock.
    std::function<void(const CommandRequest&)> runCommand;
    // Adds the menu bar's item states and named macros to the local menu.
    std::function<void(LocalMenuActions&)> localMenu;
};

// Repaints the edit window of every document (a setting all of them show
// changed).
void RepaintEveryEditWindow();

class EditWindow : public QWidget {
    Q_OBJECT

public:
    EditWindow(EditBuffer& buffer, QWidget* parent = nullptr);
    ~EditWindow() override;

    EditBuffer& buffer() { return buffer_; }
    void setHooks(EditWindowHooks hooks) { hooks_ = std::move(hooks); }
    const CellMetrics& metrics() const { return metrics_; }
    const QFont& editorFont() const { return font_; }

    // Takes the font of the settings and recomputes rows and columns.
    void applyFont();
    // Rows and columns that fit now; hex rows too.
    void layoutRows();
    // Loading, a search, a conversion or a macro runs on the document.
    bool isBusy() const;

    // Counted switch: while off, nothing is painted; back on, all is.
    void setScreenUpdates(bool on);

    // Messages of the workers, run on the main thread.
    void documentLoaded(bool active);
    // The same with the line and column to go to given by the caller.
    void documentLoaded(bool active, LineNo line, int column);
    void showCursor(bool repaintAll);
    void refreshView();
    void paintPendingNow();

    // Moves the caret to the cursor and restarts its blinking.
    void refreshCaret();

    // Opens the files among dropped URLs; a folder or a missing path beeps
    // and says so in the status line.
    void openDroppedUrls(const QList<QUrl>& urls);

    // The caret's rectangle in widget pixels (tests, the status line).
    QRect caretRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // False when a worker held the document's lock: nothing was painted,
    // the last frame stays (the widget paints opaquely) and a catch-up
    // paint follows shortly.
    bool paintRows(class QPainter& p);
    void catchUpPaintSoon();
    void drawRow(class QPainter& p, int y, const struct Row& row, unsigned char textAttr);
    void drawCaret(class QPainter& p);
    void drawText(class QPainter& p, int x, int baseline, const std::string& text, int from, int to);
    void drawChars(class QPainter& p, int x, int baseline, const std::u32string& chars, int from, int to);
    void drawInBox(class QPainter& p, int x, int baseline, int box, const QString& glyph);
    void typeUtf8(char32_t character);
    void runCommand(const CommandRequest& request);
    void flushHeldKeys();
    void replayTypedAhead();
    // The mouse (EditWindowMouse.cpp).
    void mouseAction(int button, int click, const QMouseEvent& event);
    void placeCursor(QPoint at, int mode);
    void dragStep();
    void endDrag();
    void openLocalMenu(QPoint at, bool buttonHeld);
    void afterMouseChange();
    // The marked block becomes the primary selection a moment after it
    // last changed, so that marking a large block copies it once.
    void offerSelectionSoon();
    void offerSelectionNow();

    EditBuffer& buffer_;
    EditWindowHooks hooks_;
    QFont font_;
    CellMetrics metrics_;
    RepeatMerger merger_;
    // Keys pressed while the file is read, run in order once it is loaded:
    // dropping one would send the keys after it to another place.
    std::vector<std::unique_ptr<QKeyEvent>> typedAhead_;
    QBasicTimer blink_;
    bool caretOn_ = true;
    // Wheel turns with Ctrl not yet making a whole notch.
    int zoomDelta_ = 0;
    // A block being dragged out: the pointer's last place, and the timer
    // that keeps scrolling while the pointer rests outside the window.
    bool dragging_ = false;
    QPoint dragAt_;
    QBasicTimer dragTimer_;
    // The button pressed last and whether the pointer moved since (a
    // release without a move is a single click).
    int pressButton_ = 0;
    bool pressMoved_ = false;
    QPoint pressAt_;
    QBasicTimer selectionTimer_;
    struct OfferedBlock {
        Pos begin = -1, end = -1;
        bool column = false;
        std::uint64_t generation = 0;
        bool operator==(const OfferedBlock&) const = default;
    } offered_;
    bool catchUpPaintQueued_ = false;
};

}  // namespace tev
