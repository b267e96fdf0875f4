// The toolbar of a document frame: a band of 20 x 20 image buttons, one
// per entry of the settings' toolbar list, with gaps for spaces. A click
// runs the button's command on the frame's document through the same
// dispatcher as its key, and is refused while the document is busy, as
// its keys are. Dimmed buttons (no block, nothing to undo ...) do nothing.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "commands/CommandCatalogue.h"

namespace tev {

struct EditBuffer;

constexpr int kToolbarFirstLeft = 4;
constexpr int kToolbarButtonPitch = 23;
constexpr int kToolbarSpacePitch = 10;
constexpr int kToolbarImageSize = 20;
constexpr int kToolbarImageTop = 4;  // in the 28 pels high band
constexpr int kToolbarStripColumns = 19;
constexpr int kToolbarStripWidth = 400;
constexpr int kToolbarStripHeight = 65;

// Left edge of entry i (-1 past the list).
int ToolbarButtonLeft(const std::vector<std::int32_t>& list, int i);
// The button whose hit range left <= x <= left + 23 holds x; -1 for none
// (spaces are never hit).
int ToolbarButtonAt(const std::vector<std::int32_t>& list, int x);
// Whether the button of `command` is dimmed for the document now. Reads
// the buffer: the caller holds its lock.
bool ToolbarButtonDisabled(const EditBuffer& b, CommandId command, bool macroRecording, bool currentMacroEmpty,
                           bool readOnly);
// The status line text of a button's command ("" for a space).
std::string ToolbarDescription(CommandId command);

// The strip of button images: image n at column n mod 19, row n div 19.
QImage DrawToolbarStrip();
// The strip the program shows: data folder's "toolbar.png", else drawn.
const QImage& ToolbarStrip();
QImage ToolbarImage(int index);

class ToolbarBand : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool(CommandId)> disabled;   // dimmed now
        std::function<bool()> busy;                // the document's busy test
        std::function<void(CommandId)> run;        // executes the command
        std::function<void(const QString&)> describe;  // status line; empty text clears
    };
    explicit ToolbarBand(QWidget* parent = nullptr);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Follows the settings' toolbar list (entries, disabled states).
    void refresh();
    int pressed() const { return pressed_; }
    int hovered() const { return hover_; }
    bool entryDisabled(int i) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool overButton(const QPoint& p, int i) const;
    void press(const QPoint& p);

    Hooks hooks_;
    std::vector<std::int32_t> list_;
    std::vector<bool> disabled_;
    int hover_ = -1;
    int pressed_ = -1;
    bool drawnPressed_ = false;
};

}  // namespace tev
