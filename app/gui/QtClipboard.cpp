/*
 * Converts between the editor's blocks and the window system's clipboard and primary selection.
 * MakeBlockMimeData wraps a block's bytes behind a one-byte tag in a QMimeData that offers both a
 * private format and plain text. The plain text is built only when a reader asks for it.
 * BlockOfMimeData does the reverse: it prefers the private format and otherwise converts foreign
 * text into bytes. Both directions convert through UTF-8 or the display code page, as chosen by
 * ClipboardTextIsUtf8.
 */
#include "app/gui/QtClipboard.h"

#include <QApplication>
#include <QMimeData>

#include "settings/CodePages.h"
#include "settings/Settings.h"
#include "view/CodePage.h"

namespace tev {

namespace {

// First byte 'C' for a column block, 'N' for a normal one; the bytes follow.
const QString kBlockFormat = QStringLiteral("application/x-tev-block");

const CodePageTable& codePage()
{
    // The code page is looked up from the settings at each conversion, not cached.
    return CodePageTable::For(DocumentCodePage(gSettings.CodePage, false));
}

// A byte outside any valid sequence of a UTF-8 text becomes U+FFFD.
QString textOfBytes(const QByteArray& bytes, bool utf8)
{
    if (utf8) return QString::fromUtf8(bytes);
    const CodePageTable& cp = codePage();
    QList<char32_t> chars;
    chars.reserve(bytes.size());
    // One character per byte through the code page table, so the text has as many characters as
    // the block has bytes.
    for (const char c : bytes) chars.push_back(cp.toUnicode(static_cast<unsigned char>(c)));
    return QString::fromUcs4(chars.constData(), chars.size());
}

std::string bytesOfText(const QString& text, bool utf8)
{
    if (utf8) return text.toUtf8().toStdString();
    const CodePageTable& cp = codePage();
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t ch : text.toUcs4()) {
        // Characters below 0x80 pass through unchanged. Others go through the code page, and a
        // character it cannot map becomes '?'. So "é" in a code page without it turns into one '?'
        // byte.
        const std::optional<unsigned char> b = ch < 0x80 ? std::optional<unsigned char>(static_cast<unsigned char>(ch)) : cp.fromUnicode(ch);
        out += static_cast<char>(b ? *b : '?');
    }
    return out;
}

// The plain text is made from the bytes only when someone asks for it, so
// copying a large block within Tev never converts it.
class BlockMimeData : public QMimeData {
public:
    BlockMimeData(QByteArray tagged, bool utf8) : tagged_(std::move(tagged)), utf8_(utf8) {}

    QStringList formats() const override
    {
        return {kBlockFormat, QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override
    {
        // The private format returns the tagged bytes as stored, with the 'C' or 'N' tag still
        // first.
        if (mime == kBlockFormat) return tagged_;
        if (mime.startsWith(QStringLiteral("text/plain"))) {
            const QString text = textOfBytes(tagged_.mid(1), utf8_);
            // A reader asking for a string gets the QString. Any other request, such as raw bytes,
            // gets UTF-8.
            if (type.id() == QMetaType::QString) return text;
            return text.toUtf8();
        }
        return {};
    }

private:
    QByteArray tagged_;
    bool utf8_;  // the code page of the document it came from, fixed when copied
};

}  // namespace

QMimeData* MakeBlockMimeData(const std::string& bytes, bool column, bool utf8)
{
    QByteArray tagged;
    tagged.reserve(static_cast<qsizetype>(bytes.size()) + 1);
    tagged.append(column ? 'C' : 'N');
    tagged.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return new BlockMimeData(std::move(tagged), utf8);
}

Shell::ClipboardBlock BlockOfMimeData(const QMimeData* data, bool utf8)
{
    Shell::ClipboardBlock block;
    if (!data) return block;
    if (data->hasFormat(kBlockFormat)) {
        const QByteArray tagged = data->data(kBlockFormat);
        // Data in the private format without a valid tag falls through and is read as text. A
        // valid tag with no bytes after it still counts as a present, empty block.
        if (!tagged.isEmpty() && (tagged[0] == 'C' || tagged[0] == 'N')) {
            block.column = tagged[0] == 'C';
            block.bytes.assign(tagged.constData() + 1, static_cast<std::size_t>(tagged.size() - 1));
            block.present = true;
            return block;
        }
    }
    if (!data->hasText()) return block;
    block.bytes = bytesOfText(data->text(), utf8);
    // Foreign text that converts to no bytes is treated as nothing on the clipboard.
    block.present = !block.bytes.empty();
    return block;
}

bool PutBlockOnClipboard(const std::string& bytes, bool column, QClipboard::Mode mode)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return false;
    // Only window systems with a primary selection take the Selection mode. Elsewhere the call
    // reports failure without touching the clipboard.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return false;
    clipboard->setMimeData(MakeBlockMimeData(bytes, column, ClipboardTextIsUtf8()), mode);
    // The window system may not have let us own it.
    const QMimeData* now = clipboard->mimeData(mode);
    return now && now->hasFormat(kBlockFormat);
}

Shell::ClipboardBlock TakeBlockFromClipboard(QClipboard::Mode mode)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return {};
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return {};
    return BlockOfMimeData(clipboard->mimeData(mode), ClipboardTextIsUtf8());
}

}  // namespace tev
