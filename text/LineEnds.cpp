#include "text/LineEnds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "text/Journal.h"
#include "text/TextStore.h"

namespace tev {

namespace {

// Bytes the conversion reads and rewrites at once: large enough that a big
// text takes few store calls, small enough to stay in the cache.
constexpr Pos kWindow = 1 << 20;

// What an edit of the store moves and the conversion puts back: the
// conversion knows where each position's character went, the store does
// not (it sees one replaced window).
struct KeptPlaces {
    Pos cursorPos, cursorLineStart, blockBeginPos, blockEndPos, topPos, anchorPos, hexTop;
    LineNo cursorLine, blockBeginLine, blockEndLine, topLine, anchorLine;
    std::array<PositionSlot, kSlotCount> slots;
    std::vector<ErrorMark> errorMarks;

    explicit KeptPlaces(const EditBuffer& b)
        : cursorPos(b.cursor.pos), cursorLineStart(b.cursor.lineStart), blockBeginPos(b.block.begin.pos),
          blockEndPos(b.block.end.pos), topPos(b.view.topPos), anchorPos(b.block.anchor.pos), hexTop(b.hex.top),
          cursorLine(b.cursor.line), blockBeginLine(b.block.begin.line), blockEndLine(b.block.end.line),
          topLine(b.view.topLine), anchorLine(b.block.anchor.line), slots(b.slots), errorMarks(b.errorMarks)
    {
    }

    // The positions that move with their characters, in no order.
    std::vector<Pos*> positions()
    {
        std::vector<Pos*> out{&cursorPos, &cursorLineStart, &topPos, &anchorPos, &hexTop};
        if (blockBeginPos >= 0) out.push_back(&blockBeginPos);
        if (blockEndPos >= 0) out.push_back(&blockEndPos);
        for (PositionSlot& s : slots)
            if (s.inUse) out.push_back(&s.position);
        return out;
    }

    // Lines and columns do not change: a conversion keeps every line feed.
    void restore(EditBuffer& b) const
    {
        b.cursor.pos = cursorPos;
        b.cursor.lineStart = cursorLineStart;
        b.cursor.line = cursorLine;
        b.block.begin.pos = blockBeginPos;
        b.block.begin.line = blockBeginLine;
        b.block.end.pos = blockEndPos;
        b.block.end.line = blockEndLine;
        b.view.topPos = topPos;
        b.view.topLine = topLine;
        b.block.anchor.pos = anchorPos;
        b.block.anchor.line = anchorLine;
        b.hex.top = hexTop / 16 * 16;
        b.slots = slots;
        b.errorMarks = errorMarks;
        b.cursor.lineStartStale = false;
        b.cursor.columnAnchor = ColumnAnchor{};
    }
};

// Moves the kept positions as the conversion passes them: a position at or
// before a changed line end moves by the changes before it, so one on a
// dropped CR lands on its LF and one on a lone LF on the CR put before it.
class PositionMover {
public:
    PositionMover(std::vector<Pos*> targets, int sign) : targets_(std::move(targets)), sign_(sign)
    {
        std::sort(targets_.begin(), targets_.end(), [](const Pos* a, const Pos* b) { return *a < *b; });
    }
    void changeAt(Pos oldPos)
    {
        settleUpTo(oldPos);
        ++changes_;
    }
    void finish() { settleUpTo(kMaxTextLength); }
    std::int64_t changes() const { return changes_; }

private:
    void settleUpTo(Pos oldPos)
    {
        while (next_ < targets_.size() && *targets_[next_] <= oldPos) {
            *targets_[next_] = static_cast<Pos>(*targets_[next_] + sign_ * changes_);
            ++next_;
        }
    }

    std::vector<Pos*> targets_;
    int sign_;
    std::size_t next_ = 0;
    std::int64_t changes_ = 0;
};

// Line feeds that do not follow a carriage return: what a conversion to
// CR LF adds.
std::int64_t loneLineFeeds(EditBuffer& b)
{
    std::vector<unsigned char> in;
    std::int64_t n = 0;
    unsigned char prev = 0;
    for (Pos at = 0; at < b.length(); at += kWindow) {
        const Pos count = std::min(kWindow, b.length() - at);
        in.resize(static_cast<std::size_t>(count));
        b.chunks.copyOut(b.point, at, count, in.data());
        for (const unsigned char c : in) {
            n += c == kLineFeed && prev != kCarriageReturn;
            prev = c;
        }
    }
    return n;
}

}  // namespace

std::int32_t FirstLineEnd(const ChunkChain& chain, std::int32_t fallback)
{
    unsigned char before = 0;
    for (std::int32_t c = chain.head(); c >= 0; c = chain[c].next) {
        const TextChunk& k = chain[c];
        // The chunk's count says where the first line feed is without a scan.
        const auto* lf = k.lineFeeds > 0 ? static_cast<const unsigned char*>(
                                               std::memchr(k.data, kLineFeed, static_cast<std::size_t>(k.length)))
                                         : nullptr;
        if (lf) {
            if (lf > k.data) before = lf[-1];
            return before == kCarriageReturn ? kEolCrLf : kEolLf;
        }
        if (k.length > 0) before = k.data[k.length - 1];
    }
    return fallback;
}

std::string_view LineBreakBytes(const EditBuffer& b)
{
    return b.lineEnd == kEolCrLf ? std::string_view("\r\n") : std::string_view("\n");
}

std::string_view LineEndName(std::int32_t kind)
{
    return kind == kEolCrLf ? "CRLF" : "LF";
}

std::optional<std::int32_t> LineEndFromName(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "CRLF") return kEolCrLf;
    if (upper == "LF") return kEolLf;
    return std::nullopt;
}

std::int64_t ConvertLineEnds(EditBuffer& b, std::int32_t to)
{
    const bool toLf = to == kEolLf;
    // All or nothing: a text converted halfway would have both kinds.
    if (!toLf && b.length() + static_cast<std::int64_t>(b.lineCount - 1) > kMaxTextLength &&
        !RoomToGrow(b, loneLineFeeds(b)))
        return -1;

    KeptPlaces kept(b);
    PositionMover mover(kept.positions(), toLf ? -1 : 1);
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
    const Pos oldLength = b.length();
    Pos oldAt = 0;  // where the window starts in the text before the conversion
    Pos newAt = 0;  // and in the text as it is now
    LineNo line = 1;
    unsigned char prev = 0;
    {
        const UndoGroup group(b);
        while (oldAt < oldLength) {
            Pos n = std::min(kWindow, oldLength - oldAt);
            in.resize(static_cast<std::size_t>(n));
            b.chunks.copyOut(b.point, newAt, n, in.data());
            // A CR that may be the first half of a CR LF waits for the next window.
            if (toLf && n > 1 && oldAt + n < oldLength && in[static_cast<std::size_t>(n - 1)] == kCarriageReturn) --n;
            out.clear();
            Pos first = -1;  // the first changed byte of the window
            LineNo firstLine = line;
            for (Pos i = 0; i < n; ++i) {
                const unsigned char c = in[static_cast<std::size_t>(i)];
                if (c == kLineFeed) {
                    const bool afterCr = (i > 0 ? in[static_cast<std::size_t>(i - 1)] : prev) == kCarriageReturn;
                    if (toLf && afterCr && i > 0) {
                        mover.changeAt(oldAt + i - 1);
                        out.pop_back();
                        if (first < 0) {
                            first = i - 1;
                            firstLine = line;
                        }
                    } else if (!toLf && !afterCr) {
                        mover.changeAt(oldAt + i);
                        out.push_back(kCarriageReturn);
                        if (first < 0) {
                            first = i;
                            firstLine = line;
                        }
                    }
                    ++line;
                }
                out.push_back(c);
            }
            prev = in[static_cast<std::size_t>(n - 1)];
            Pos written = n;
            if (first >= 0) {
                const auto newCount = static_cast<std::int32_t>(out.size()) - first;
                if (!OverwriteText(b, newAt + first, out.data() + first, n - first, newCount, firstLine)) break;
                written = first + newCount;
            }
            oldAt += n;
            newAt += written;
        }
        ChangeTextSetting(b, TextSetting::LineEnd, to);
    }
    mover.finish();
    kept.restore(b);
    RequestRepaint(b);
    return mover.changes();
}

}  // namespace tev
