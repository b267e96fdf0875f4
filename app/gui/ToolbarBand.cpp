/*
 * Lays out, dims and draws the toolbar of a document frame, and turns clicks on it into commands.
 * The free functions measure the band from the profile's list of command ids, where a spacer entry
 * advances 10 pels and a button 23. They also decide dimming and cut each button's image out of a
 * strip of 20 x 20 cells. ToolbarBand keeps its own copy of that list, with a parallel disabled_
 * vector that refresh rebuilds through the disabled hook. A press sets pressed_, moves track
 * hover_ and whether the pressed button is drawn down, and a release over the same button hands
 * its command to the run hook unless the busy hook refuses.
 */
#include "app/gui/ToolbarBand.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "text/EditBuffer.h"
#include "text/Journal.h"
#include "commands/CommandCatalogue.h"
#include "commands/Dispatcher.h"
#include "platform/Paths.h"
#include "settings/Settings.h"

namespace tev {

namespace {

// Commands that need a block.
constexpr CommandId kBlockCommands[] = {
    cmd::CopyBlockToClipbrd, cmd::MoveToBlock,  cmd::CutBlockToClipbrd, cmd::ReadBlock,
    cmd::WriteBlock,         cmd::IndentBlock,  cmd::UnindentBlock,     cmd::ClearBlock,
    cmd::BlockToUpper,       cmd::BlockToLower, cmd::BlockToggle,       cmd::AddBlockToClipbrd,
    cmd::CutAndAddBlockToClipbrd, cmd::BlockSpaceFix, cmd::BlockTabFix, cmd::FormatParagraphsInBlock,
};
// Commands that would change the document or the disk: never in read-only mode.
constexpr CommandId kReadOnlyRefused[] = {
    cmd::ReplaceText,  cmd::CutBlockToClipbrd, cmd::PasteBlockFromClipbrd, cmd::RecordMacro, cmd::Undo,
    cmd::Redo,         cmd::PlayMacro,         cmd::ReadBlock,             cmd::WriteBlock,  cmd::IndentBlock,
    cmd::UnindentBlock, cmd::ClearBlock,       cmd::SaveText,              cmd::BracketMatch, cmd::BlockToUpper,
    cmd::BlockToLower, cmd::BlockToggle,       cmd::CutAndAddBlockToClipbrd, cmd::SaveAs,    cmd::BlockSpaceFix,
    cmd::BlockTabFix,  cmd::FormatParagraph,   cmd::FormatParagraphsInBlock, cmd::ASCIITable, cmd::MultiReplaceText,
};

// Linear search over any range with begin and end, here the short constexpr tables above.
template <class Range>
bool contains(const Range& r, CommandId id)
{
    return std::find(std::begin(r), std::end(r), id) != std::end(r);
}

}  // namespace

int ToolbarButtonLeft(const std::vector<std::int32_t>& list, int i)
{
    // Out of range gives -1, which covers every index of an empty list.
    if (i < 0 || i >= static_cast<int>(list.size())) return -1;
    int left = kToolbarFirstLeft;
    // Each earlier entry adds its pitch: for [A, spacer, B], entry 2 starts at 4 + 23 + 10 = 37.
    for (int k = 0; k < i; ++k) left += list[static_cast<std::size_t>(k)] == kToolbarSpacer ? kToolbarSpacePitch : kToolbarButtonPitch;
    return left;
}

int ToolbarButtonAt(const std::vector<std::int32_t>& list, int x)
{
    int left = kToolbarFirstLeft;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k] == kToolbarSpacer) {
            left += kToolbarSpacePitch;
            continue;
        }
        // The range is closed at both ends, so x = left + 23 is also the next button's left, and
        // the loop returns the earlier button: with [A, B], x = 27 gives 0. An x below 4 or inside
        // a spacer's 10 pels matches nothing and ends at -1.
        if (x >= left && x <= left + kToolbarButtonPitch) return static_cast<int>(k);
        left += kToolbarButtonPitch;
    }
    return -1;
}

bool ToolbarButtonDisabled(const EditBuffer& b, CommandId command, bool macroRecording, bool currentMacroEmpty, bool readOnly)
{
    // A command this program does not carry out yet is dimmed as its menu item is greyed.
    if (!IsCommandAvailable(command)) return true;
    // Read-only is tested before the block and undo checks, so Undo, Redo and the block edits stay
    // dimmed in read-only mode whatever the document holds.
    if (readOnly && contains(kReadOnlyRefused, command)) return true;
    // A block counts only when both ends are set (pos not -1) and the ends differ; an empty block
    // dims every block command.
    if (contains(kBlockCommands, command))
        return b.block.begin.pos == -1 || b.block.end.pos == -1 || b.block.begin.pos == b.block.end.pos;
    if (command == cmd::Undo) return !CanUndo(b);
    if (command == cmd::Redo) return !CanRedo(b);
    // Playing is dimmed while a macro is being recorded, and when the current macro has nothing in
    // it.
    if (command == cmd::PlayMacro) return macroRecording || currentMacroEmpty;
    return false;
}

std::string ToolbarDescription(CommandId command)
{
    // A command missing from the catalogue, or one with a null description, gives "", which shows
    // as an empty status line.
    const CommandInfo* c = FindCommandById(command);
    return c && c->description ? c->description : "";
}

const QImage& ToolbarStrip()
{
    // A function-local static: the strip is built once on the first call, and every later call
    // returns that same image.
    static const QImage strip = [] {
        QImage image;
        const std::string file = FindDataFile("toolbar.png");
        // A file is used only if it loads and is at least 400 x 65, large enough for every cell
        // ToolbarImage copies. A missing, unreadable or smaller file falls back to the drawn
        // strip.
        if (!file.empty() && image.load(QString::fromStdString(file)) && image.width() >= kToolbarStripWidth &&
            image.height() >= kToolbarStripHeight)
            return image;
        return DrawToolbarStrip();
    }();
    return strip;
}

QImage ToolbarImage(int index)
{
    // Only 3 rows of 19 images exist, so indices 0 to 56 are valid; any other index gives a null
    // image, which paintEvent skips.
    if (index < 0 || index >= 3 * kToolbarStripColumns) return {};
    // Cells sit 21 pels apart with a 1 pel margin: index 20 is column 1, row 1, copied from (22,
    // 22). The last cell, 56, ends at x 399 and y 63, inside the 400 x 65 minimum.
    return ToolbarStrip().copy((index % kToolbarStripColumns) * 21 + 1, (index / kToolbarStripColumns) * 21 + 1,
                               kToolbarImageSize, kToolbarImageSize);
}

ToolbarBand::ToolbarBand(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toolbar"));
    // Mouse tracking delivers moves with no button held, which the hover highlight and the status
    // line descriptions need.
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);  // the desktop theme's colour for the band
    // Loads the list before the first paint; hooks_ is still empty here, so no button is dimmed
    // until refresh runs again after setHooks.
    refresh();
}

QSize ToolbarBand::sizeHint() const
{
    // The width reaches the right end of the last entry's 23 pel slot, even when that entry is a
    // spacer; the height is the 28 pel band.
    const int width = list_.empty() ? 0 : ToolbarButtonLeft(list_, static_cast<int>(list_.size()) - 1) + kToolbarButtonPitch;
    return {width, 28};
}

void ToolbarBand::refresh()
{
    // pressed_ and hover_ are indices into list_, so they are dropped only when the list changes
    // and they would point at other entries.
    if (list_ != gProfile.toolbar) {
        list_ = gProfile.toolbar;
        pressed_ = -1;
        hover_ = -1;
    }
    // Dimming is recomputed on every call because it follows the document's state; spacers are
    // never dimmed, and without a disabled hook no button is.
    disabled_.assign(list_.size(), false);
    for (std::size_t i = 0; i < list_.size(); ++i)
        disabled_[i] = list_[i] != kToolbarSpacer && hooks_.disabled && hooks_.disabled(list_[i]);
    update();
}

bool ToolbarBand::entryDisabled(int i) const
{
    // Indices outside the list, -1 included, count as enabled.
    return i >= 0 && i < static_cast<int>(disabled_.size()) && disabled_[static_cast<std::size_t>(i)];
}

bool ToolbarBand::overButton(const QPoint& p, int i) const
{
    // The hit rows: from the top of the images to the band's lower edge.
    return i != -1 && ToolbarButtonAt(list_, p.x()) == i && p.y() >= kToolbarImageTop && p.y() < 28;
}

void ToolbarBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    const int w = width();
    const int h = height();
    // A raised frame: light on the top and left edges, dark on the right and bottom.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, h - 1, 0, 0);
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(w - 1, 2, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 1, h - 1);
    const int top = kToolbarImageTop;
    for (int i = 0; i < static_cast<int>(list_.size()); ++i) {
        const std::int32_t id = list_[static_cast<std::size_t>(i)];
        if (id == kToolbarSpacer) continue;
        const int left = ToolbarButtonLeft(list_, i);
        // A button is drawn down only while it is pressed and the pointer is still over it;
        // mouseMoveEvent clears drawnPressed_ when the pointer leaves it.
        const bool down = i == pressed_ && drawnPressed_;
        p.setPen(pal.color(QPalette::Shadow));
        p.setBrush(Qt::NoBrush);
        // The outline is 23 pels wide, one button pitch, so neighbouring outlines touch.
        p.drawRect(left - 2, top - 2, 23, 23);
        // A pressed button swaps light and dark, which turns the raised bevel into a sunken one.
        p.setPen(pal.color(down ? QPalette::Mid : QPalette::Light));
        p.drawLine(left - 1, top + 20, left - 1, top - 1);
        p.drawLine(left - 1, top - 1, left + 19, top - 1);
        p.setPen(pal.color(down ? QPalette::Light : QPalette::Dark));
        p.drawLine(left + 20, top, left + 20, top + 20);
        p.drawLine(left + 20, top + 20, left, top + 20);
        // The button under the pointer is lit, as the desktop lights a hovered button.
        if (i == hover_ && !entryDisabled(i)) p.fillRect(left, top, 20, 20, pal.color(QPalette::Midlight));
        const CommandInfo* c = FindCommandById(id);
        // A command missing from the catalogue, or one whose image index is outside the strip,
        // gets a null image, so only its frame is drawn.
        QImage image = c ? ToolbarImage(c->toolbarImage) : QImage();
        if (image.isNull()) continue;
        if (entryDisabled(i)) {
            // Dimmed: grey and half transparent.
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int g = qGray(line[x]);
                    // Each pel becomes its grey value, and its alpha falls to a third: 255 becomes
                    // 85.
                    line[x] = qRgba(g, g, g, qAlpha(line[x]) / 3);
                }
            }
        }
        // A pressed image moves one pel right and down, in step with the sunken bevel.
        p.drawImage(down ? QPoint(left + 1, top + 1) : QPoint(left, top), image);
    }
}

void ToolbarBand::press(const QPoint& pos)
{
    const int i = ToolbarButtonAt(list_, pos.x());
    // Clicks on a gap, a spacer or above the images are ignored.
    if (i == -1 || !overButton(pos, i)) return;
    // Dimming is refreshed at the moment of the click, so a button that became dimmed since the
    // last refresh cannot be pressed.
    refresh();
    if (entryDisabled(i)) return;
    pressed_ = i;
    drawnPressed_ = true;
    update();
}

void ToolbarBand::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) press(event->position().toPoint());
}

void ToolbarBand::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a quick pair as a double click rather than a press, so this
    // handler presses too; otherwise every second click of fast clicking would be lost.
    if (event->button() == Qt::LeftButton) press(event->position().toPoint());
}

void ToolbarBand::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int i = ToolbarButtonAt(list_, pos.x());
    const int was = hover_;
    if (i != -1 && overButton(pos, i)) {
        // The description is sent once per change of hovered button, not on every move, and only
        // when the setting asks for descriptions.
        if (hover_ != i && hooks_.describe && gSettings.ShowToolbarDescription)
            hooks_.describe(QString::fromStdString(ToolbarDescription(list_[static_cast<std::size_t>(i)])));
        hover_ = i;
    } else {
        // Moving off every button clears the status line.
        if (hover_ != -1 && hooks_.describe && gSettings.ShowToolbarDescription) hooks_.describe(QString());
        hover_ = -1;
    }
    if (hover_ != was) update();
    // While a button is held, dragging off it pops it up and dragging back pushes it down again;
    // only the release decides whether it runs.
    if (pressed_ != -1) {
        const bool over = overButton(pos, pressed_);
        if (over != drawnPressed_) {
            drawnPressed_ = over;
            update();
        }
    }
}

void ToolbarBand::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed_ == -1) return;
    const int i = pressed_;
    const bool over = overButton(event->position().toPoint(), i);
    // The pressed state is cleared whether or not the command runs, so a release off the button
    // also pops it up.
    pressed_ = -1;
    drawnPressed_ = false;
    update();
    // A release off the button cancels the click; the size check keeps the index inside list_.
    if (!over || i >= static_cast<int>(list_.size())) return;
    // The busy document refuses the button as it refuses its keys.
    if (hooks_.busy && hooks_.busy()) return;
    if (hooks_.run) hooks_.run(list_[static_cast<std::size_t>(i)]);
}

void ToolbarBand::leaveEvent(QEvent* event)
{
    // Leaving the band clears the description and the highlight, since no move event reports that
    // the pointer has gone.
    if (hover_ != -1 && hooks_.describe && gSettings.ShowToolbarDescription) hooks_.describe(QString());
    if (hover_ != -1) update();
    hover_ = -1;
    QWidget::leaveEvent(event);
}

}  // namespace tev
