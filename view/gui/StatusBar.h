// The status line at the bottom of a document window: position, state
// marks and the message field; in hex mode also the value read-out bar.
#pragma once

#include <QWidget>

namespace tev {

struct EditBuffer;

class StatusBar : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Status, HexReadout };
    StatusBar(EditBuffer& buffer, Kind kind, QWidget* parent = nullptr);

    void setMessage(const QString& text);
    void clearMessage();
    QString message() const { return message_; }
    // The texts of the fields, left to right (tests, accessibility).
    QStringList fieldTexts() const;
    // Where field i of the status line is drawn: the position field grows
    // with its text (long column numbers), the fields after it move right.
    QRect fieldRect(int i) const;
    void setRecording(bool on) { recording_ = on; update(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList currentFields() const;

    EditBuffer& buffer_;
    // The fields painted last, shown again while a worker holds the lock.
    mutable QStringList lastFields_;
    Kind kind_;
    QString message_;
    bool recording_ = false;
};

}  // namespace tev
