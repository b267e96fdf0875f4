/*
 * Builds the inside of a document frame: the EditWindow in a grid with the vertical scroll bar on
 * its right and the horizontal one below, the hex read-out bar above and the status line at the
 * bottom. The view registers itself as the buffer's BufferHost under the buffer's lock when built,
 * and withdraws when destroyed only if it is still the host. The engine reaches it through the
 * overrides: applyUpdate turns a WindowUpdate into repaints, caret, bar and status refreshes.
 * Scroll bar actions scroll the buffer under its lock and repaint after releasing it.
 * updateScrollBars sets the bars from the ViewGeometry arithmetic. The frame's hooks are merged
 * into the edit window's own by installEditHooks.
 */
#include "view/gui/DocumentView.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <mutex>

#include "text/EditBuffer.h"
#include "text/Geometry.h"
#include "platform/Shell.h"
#include "view/gui/EditWindow.h"
#include "view/gui/StatusBar.h"
#include "view/ViewGeometry.h"

namespace tev {

DocumentView::DocumentView(EditBuffer& buffer, QWidget* parent) : QWidget(parent), buffer_(buffer)
{
    edit_ = new EditWindow(buffer, this);
    vertical_ = new QScrollBar(Qt::Vertical, this);
    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    status_ = new StatusBar(buffer, StatusBar::Kind::Status, this);
    hexBar_ = new StatusBar(buffer, StatusBar::Kind::HexReadout, this);
    // The read-out bar stays hidden until hex mode; updateHexLayout and refreshStatus show it.
    hexBar_->hide();

    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(edit_, 0, 0);
    grid->addWidget(vertical_, 0, 1);
    grid->addWidget(horizontal_, 1, 0);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(hexBar_);
    column->addLayout(grid, 1);
    column->addWidget(status_);

    // The same 0 to 10000 scale as VerticalScrollPosition; updateScrollBars narrows the range by
    // the thumb.
    vertical_->setRange(0, 10000);
    // Vertical actions are turned into line or row deltas. The horizontal bar's value maps
    // straight to leftColumn.
    connect(vertical_, &QScrollBar::actionTriggered, this, &DocumentView::verticalAction);
    connect(horizontal_, &QScrollBar::valueChanged, this, &DocumentView::horizontalMoved);

    // Runs before any frame hooks are set, so the frame's functions are empty until setFrameHooks
    // installs them again.
    installEditHooks();
    setFocusProxy(edit_);

    // Registered only after every child exists.
    std::lock_guard lock(buffer_.lock);
    buffer_.host = this;
}

DocumentView::~DocumentView()
{
    std::lock_guard lock(buffer_.lock);
    // Another view may have become the host since; only this view's own registration is cleared.
    if (buffer_.host == static_cast<BufferHost*>(this)) buffer_.host = nullptr;
}

void DocumentView::setFrameHooks(FrameHooks hooks)
{
    frame_ = std::move(hooks);
    // The edit window's hooks hold copies of the frame's functions, so they must be installed
    // again to take the new ones.
    installEditHooks();
}

void DocumentView::installEditHooks()
{
    EditWindowHooks hooks;
    hooks.statusMessage = [this](const QString& text) { status_->setMessage(text); };
    hooks.viewMoved = [this] {
        updateScrollBars();
        status_->update();
        if (hexBar_->isVisible()) hexBar_->update();
    };
    hooks.isLoading = frame_.isLoading;
    hooks.isBusy = frame_.isBusy;
    hooks.activated = frame_.activated;
    hooks.openFiles = frame_.openFiles;
    hooks.requestTerminate = frame_.requestTerminate;
    hooks.localMenu = frame_.localMenu;
    edit_->setHooks(std::move(hooks));
}

void DocumentView::updateScrollBars()
{
    // Set while the bars change, so the valueChanged this causes does not scroll the buffer
    // through horizontalMoved.
    updatingBars_ = true;
    {
        std::lock_guard lock(buffer_.lock);
        const int thumb = VerticalThumb(buffer_);
        vertical_->setPageStep(thumb);
        // Range plus page step is always 10000. Example: thumb 2500 gives range 0 to 7500 and page
        // 2500.
        vertical_->setRange(0, std::max(0, 10000 - thumb));
        vertical_->setValue(std::min(VerticalScrollPosition(buffer_), vertical_->maximum()));
        // Example: extent 200, 80 columns gives range 0 to 120.
        horizontal_->setRange(0, std::max(0, HorizontalExtent(buffer_) - buffer_.view.columns));
        horizontal_->setPageStep(std::max(1, buffer_.view.columns));
        horizontal_->setValue(buffer_.view.leftColumn);
    }
    updatingBars_ = false;
}

void DocumentView::applyFont()
{
    edit_->applyFont();
    // A new font changes the rows that fit, so the hex layout is redone.
    if (buffer_.hexMode) updateHexLayout();
    edit_->refreshView();
    updateScrollBars();
    update();
}

void ApplyEditorFontEverywhere()
{
    for (QWidget* w : QApplication::allWidgets()) {
        // A bare EditWindow takes the font itself; one inside a DocumentView gets it through the
        // view, so no window applies it twice.
        if (auto* view = qobject_cast<DocumentView*>(w)) view->applyFont();
        else if (auto* edit = qobject_cast<EditWindow*>(w); edit && !qobject_cast<DocumentView*>(edit->parentWidget())) edit->applyFont();
    }
}

void DocumentView::updateHexLayout()
{
    hexBar_->setVisible(buffer_.hexMode != 0);
    edit_->layoutRows();
    updateScrollBars();
}

void DocumentView::verticalAction(int action)
{
    if (edit_->isBusy()) return;
    {
        std::lock_guard lock(buffer_.lock);
        EditBuffer& b = buffer_;
        const std::int32_t rows = b.hexMode ? b.hex.rows : b.view.rows;
        std::int64_t delta = 0;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: delta = -1; break;
        case QAbstractSlider::SliderSingleStepAdd: delta = 1; break;
        case QAbstractSlider::SliderPageStepSub: delta = -rows; break;
        case QAbstractSlider::SliderPageStepAdd: delta = rows; break;
        case QAbstractSlider::SliderMove:
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum: {
            const int max = vertical_->maximum();
            // The slider position is scaled back to 0 to 10000. Example: max 7500, pos 3750 gives
            // 5000.
            const int pos = action == QAbstractSlider::SliderToMinimum ? 0
                            : action == QAbstractSlider::SliderToMaximum ? max
                                                                         : vertical_->sliderPosition();
            // The slider's range ends where the thumb fills the rest of the bar.
            delta = SliderTrackDelta(b, max > 0 ? pos * 10000 / max : 0);
            // At the bar's end the text view asks for a whole lineCount of lines instead of a
            // percentage, so that it aims at the text's end.
            if (!b.hexMode && pos >= max) delta = b.lineCount;
            break;
        }
        default: return;
        }
        if (b.hexMode) ScrollHexRows(b, delta, false);
        else ScrollLines(b, delta, false);
    }
    // Painting happens after the lock is released, since painting takes the lock itself.
    edit_->update();
    edit_->paintPendingNow();
    status_->update();
    // During a drag the bars are left alone so the thumb follows the pointer. After any other
    // action, the queued update sets the bars from the document once the scroll bar has made its
    // own move.
    if (action != QAbstractSlider::SliderMove) QMetaObject::invokeMethod(this, [this] { updateScrollBars(); }, Qt::QueuedConnection);
}

void DocumentView::horizontalMoved(int value)
{
    // Ignores the changes made by updateScrollBars itself.
    if (updatingBars_ || edit_->isBusy()) return;
    {
        std::lock_guard lock(buffer_.lock);
        ScrollColumns(buffer_, value - buffer_.view.leftColumn, false);
    }
    edit_->update();
}

void DocumentView::showStatusMessageText(const QString& text)
{
    status_->setMessage(text);
}

// The text area is painted whole from its own copy of the rows: any change
// is one update(), however the engine described it.
void DocumentView::applyUpdate(const WindowUpdate& u)
{
    // The edit window repaints all its rows, so any painted part needs only one update().
    if (u.paint.any()) edit_->update();
    if (u.paintPending) edit_->paintPendingNow();
    if (u.caret) edit_->refreshCaret();
    if (u.scrollBars) updateScrollBars();
    if (u.status) refreshStatus();
    if (u.menus && frame_.refreshMenus) frame_.refreshMenus();
}

void DocumentView::refreshStatus()
{
    // Shows or hides the read-out bar when hex mode has changed since the last refresh.
    if (hexBar_->isVisible() != (buffer_.hexMode != 0)) updateHexLayout();
    status_->update();
    if (hexBar_->isVisible()) hexBar_->update();
}

void DocumentView::windowListChanged()
{
    if (frame_.windowListChanged) frame_.windowListChanged();
    status_->update();
}

void DocumentView::reportError(const std::string& text)
{
    shell().beep(1000, 100);
    shell().showMessage(buffer_.slot, "Error", text, MessageIcon::Error);
}

void DocumentView::showStatusMessage(const std::string& text)
{
    status_->setMessage(QString::fromStdString(text));
}

void DocumentView::clearStatusMessage()
{
    status_->clearMessage();
}

bool DocumentView::askCommandArgument(std::int32_t id, std::vector<unsigned char>& argument)
{
    // Without the frame's hook the argument is not asked for, and false is returned.
    return frame_.askArgument && frame_.askArgument(id, argument);
}

}  // namespace tev
