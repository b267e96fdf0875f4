/*
 * Converts each settings record to and from its fixed little-endian byte layout, and repairs the
 * values it reads. Each record has one visit function that lists its field offsets. Encoding runs
 * that visit with Put over a zero-filled buffer of the record's size. Decoding encodes the
 * record's current values, lays the stored bytes over them in decodeOver, runs the same visit with
 * Get, and then clamps the fields. Records kept in vectors (extension binds, toolbar) take their
 * length from a count passed in, not from the stored size.
 */
#include "settings/SettingsCodec.h"

#include <algorithm>
#include <cstring>


namespace tev {

namespace {

// Writes fields at their offsets.
struct Put {
    // Put and Get index without bounds checks, so each visit must keep its offset plus field width
    // inside the buffer size handed to encodeWith.
    Bytes& out;
    void i32(std::size_t at, std::int32_t v)
    {
        // The unsigned cast keeps the shifts well defined for negative values. The low byte goes
        // first: 0x01020304 is written as 04 03 02 01, and -1 as FF FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(u >> (8 * i));
    }
    void i16(std::size_t at, std::int16_t v)
    {
        const auto u = static_cast<std::uint16_t>(v);
        out[at] = static_cast<unsigned char>(u);
        out[at + 1] = static_cast<unsigned char>(u >> 8);
    }
    void i8(std::size_t at, std::int8_t v) { out[at] = static_cast<unsigned char>(v); }
    void u8(std::size_t at, std::uint8_t v) { out[at] = v; }
    template <std::size_t N>
    void text(std::size_t at, const FixedText<N>& t)
    {
        // All N bytes are copied, including the zeros after the NUL, so a text field always fills
        // exactly N bytes of the layout.
        std::copy(t.bytes.begin(), t.bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
};

// Reads fields from their offsets.
struct Get {
    const Bytes& in;
    void i32(std::size_t at, std::int32_t& v)
    {
        std::uint32_t u = 0;
        // Rebuilds the value low byte first, so the bytes 04 03 02 01 read back as 0x01020304.
        for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
        v = static_cast<std::int32_t>(u);
    }
    void i16(std::size_t at, std::int16_t& v)
    {
        // The bytes FF FF give 0xFFFF, which converts to the int16 value -1.
        v = static_cast<std::int16_t>(static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)));
    }
    void i8(std::size_t at, std::int8_t& v) { v = static_cast<std::int8_t>(in[at]); }
    void u8(std::size_t at, std::uint8_t& v) { v = in[at]; }
    template <std::size_t N>
    void text(std::size_t at, FixedText<N>& t)
    {
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), N, t.bytes.begin());
        // The last byte is forced to zero so str() stops inside the field even when the stored
        // bytes hold no NUL. A 20-byte field whose 20 stored bytes are all non-zero reads back as
        // its first 19.
        t.bytes[N - 1] = 0;
    }
};

// One list of offsets serves both directions: S is the record, const for Put.
template <class V, class S>
void visitSettings(V& v, S& s)
{
    // These offsets are the profile format, and the last field ends at 940, which equals
    // kSettingsBytes. A new field needs an offset past 940 and a larger kSettingsBytes, because
    // moving an existing offset would misread every stored profile.
    v.i32(0, s.TabSize);
    v.i32(4, s.ColumnBlocks);
    v.i32(8, s.InsertMode);
    v.i32(12, s.AutoIndent);
    v.i32(16, s.UseTabChar);
    v.i32(20, s.CreateBackup);
    v.i32(24, s.DefaultExtension);
    v.i32(28, s.SyntaxHighlighting);
    v.i32(32, s.OptimalFill);
    v.i32(36, s.SaveLocalIni);
    v.i32(40, s.Reserved40);
    v.i32(44, s.ShowTabs);
    v.text(48, s.FontName);
    v.i32(128, s.FontSize);
    v.text(132, s.KeyBindingFile);
    v.text(212, s.ReservedSyntaxFile);
    v.i32(292, s.AutosaveSeconds);
    v.i32(296, s.WindowWidth);
    v.i32(300, s.WindowHeight);
    v.i32(304, s.UndoBufferSize);
    v.i32(308, s.PersistentBlocks);
    v.i32(312, s.Reserved312);
    v.i32(316, s.ShowRightMargin);
    v.i32(320, s.RightMargin);
    v.i32(324, s.WordWrap);
    v.i32(328, s.EndOfLine);
    v.i32(332, s.PasteWordIntoFind);
    v.i32(336, s.PasteBlockIntoFind);
    v.i32(340, s.SaveWindowPos);
    v.i32(344, s.SavedWindowFlags);
    v.i32(348, s.CursorAfterBlock);
    v.i32(352, s.MsgBoxOnNotFound);
    v.i32(356, s.DisplayToolbar);
    v.i32(360, s.ShowToolbarDescription);
    v.i32(364, s.WarnFileSizeMb);
    v.i16(368, s.CodePage);
    v.i16(370, s.Reserved370);
    v.i32(372, s.NoDuplicateFiles);
    v.i32(376, s.MultipleInstances);
    // The i8 fills only byte 380. Bytes 381-383 stay zero because encodeWith zero-fills the
    // buffer, and on decode they are read by no visit.
    v.i8(380, s.FrameDrawStyle);
    // 381-383 reserved, written as zeros.
    v.i32(384, s.IndentSteps);
    v.text(388, s.BackupPath);
    v.text(648, s.AutosavePath);
    v.i32(908, s.BackupExtBak);
    v.i32(912, s.InsertCursorStyle);
    v.i32(916, s.OverwriteCursorStyle);
    v.i32(920, s.InsertCursorWidth);
    v.i32(924, s.OverwriteCursorWidth);
    v.i32(928, s.InsertCursorHeight);
    v.i32(932, s.OverwriteCursorHeight);
    v.i32(936, s.WrapCurrentLineOnly);
}

// Ten single bytes at offsets 0-9, which fills kColorsBytes exactly.
template <class V, class C>
void visitColors(V& v, C& c)
{
    v.u8(0, c.TextForeground);
    v.u8(1, c.TextBackground);
    v.u8(2, c.BlockForeground);
    v.u8(3, c.BlockBackground);
    v.u8(4, c.HighlightForeground);
    v.u8(5, c.HighlightBackground);
    v.u8(6, c.ErrorForeground);
    v.u8(7, c.ErrorBackground);
    v.u8(8, c.RightMargin);
    v.u8(9, c.Reserved);
}

// Flags, height, width, y, x; the four window handles and reserved words
// that follow have no meaning once stored and are written as zeros.
template <class V, class W>
void visitWindowPos(V& v, W& w)
{
    // Only bytes 0-19 are visited, so bytes 20-35 of the 36-byte record stay zero on encode and
    // are ignored on decode.
    v.i32(0, w.flags);
    v.i32(4, w.height);
    v.i32(8, w.width);
    v.i32(12, w.y);
    v.i32(16, w.x);
}

template <class V, class P>
void visitPrintSetting(V& v, P& p)
{
    v.i32(0, p.PrintSource);
    v.i32(4, p.PrintFromLine);
    v.i32(8, p.PrintToLine);
    v.i32(12, p.PrintLeftMargin);
    v.i32(16, p.PrintPageLength);
    // PrintPort takes bytes 20-279 and ends the 280-byte record. PrinterInit, Header and Footer
    // are not part of these bytes.
    v.text(20, p.PrintPort);
}

// The history slots at 31 and 71 (10 x 4 bytes each) held pointers; they
// are written as zeros and the texts live under "Find0"... "Replace9".
template <class V, class F>
void visitFindAndReplace(V& v, F& f)
{
    v.i32(0, f.CaseSensitive);
    v.i32(4, f.WholeWords);
    v.i32(8, f.EscapeCharacters);
    v.i32(12, f.PromptOnReplace);
    // Three single bytes at 16-18 put RepeatCount at the unaligned offset 19. ReplaceAll ends at
    // 119, which equals kFindAndReplaceBytes.
    v.i8(16, f.Direction);
    v.i8(17, f.Scope);
    v.i8(18, f.Origin);
    v.i32(19, f.RepeatCount);
    v.i32(23, f.FindIndex);
    v.i32(27, f.ReplaceIndex);
    v.i32(111, f.RegularExpressions);
    v.i32(115, f.ReplaceAll);
}

template <class V, class M>
void visitMultiFind(V& v, M& m)
{
    // Two 260-byte texts and a 4-byte flag: 260 + 260 + 4 = 524 = kMultiFindBytes.
    v.text(0, m.SearchPath);
    v.text(260, m.FileMasks);
    v.i32(520, m.Subdirectories);
}

template <class V, class M>
void visitMouseFunction(V& v, std::size_t base, M& m)
{
    // Each function takes 12 bytes of numbers and a 40-byte name, 52 bytes in all. Function i
    // starts at i × 52.
    v.i32(base + 0, m.Button);
    v.i32(base + 4, m.Modifiers);
    v.i32(base + 8, m.Click);
    v.text(base + 12, m.Name);
}

// Encodes with visit(Put&) into `size` zero bytes.
template <class Fn>
Bytes encodeWith(std::size_t size, Fn visit)
{
    // Zero-filling makes every gap and unvisited byte zero in the stored form.
    Bytes out(size, 0);
    Put p{out};
    visit(p);
    return out;
}

// The stored bytes over the current encoding, then read back.
template <class Fn>
void decodeOver(Bytes current, const Bytes& stored, Fn visit)
{
    // `current` is taken by value and serves as a scratch buffer. Stored bytes replace only its
    // first n bytes. An older 900-byte settings value therefore keeps the current encoding from
    // byte 900 on, so the fields from BackupExtBak onward keep their values. Bytes past the layout
    // are ignored. An empty value skips the copy, and the record reads back unchanged.
    const std::size_t n = std::min(current.size(), stored.size());
    if (n > 0) std::memcpy(current.data(), stored.data(), n);
    Get g{current};
    visit(g);
}

// Makes every boolean 0 or 1: 5 and -1 both become 1.
std::int32_t flag(std::int32_t v)
{
    return v != 0 ? 1 : 0;
}

}  // namespace

Bytes EncodeSettings(const Settings& s)
{
    return encodeWith(kSettingsBytes, [&](Put& p) { visitSettings(p, s); });
}

void DecodeSettings(const Bytes& stored, Settings& s)
{
    // The current values are encoded first so that any field the stored bytes do not reach keeps
    // its value; clamping follows the read.
    decodeOver(EncodeSettings(s), stored, [&](Get& g) { visitSettings(g, s); });
    ClampSettings(s);
}

void ClampSettings(Settings& s)
{
    // Only pure on/off fields are listed. Index and size fields get their own ranges below.
    for (std::int32_t* f : {&s.ColumnBlocks, &s.InsertMode, &s.AutoIndent, &s.UseTabChar, &s.CreateBackup,
                            &s.SyntaxHighlighting, &s.OptimalFill, &s.SaveLocalIni, &s.ShowTabs, &s.PersistentBlocks,
                            &s.ShowRightMargin, &s.WordWrap, &s.PasteWordIntoFind, &s.PasteBlockIntoFind,
                            &s.SaveWindowPos, &s.CursorAfterBlock, &s.MsgBoxOnNotFound, &s.DisplayToolbar,
                            &s.ShowToolbarDescription, &s.NoDuplicateFiles, &s.MultipleInstances, &s.BackupExtBak,
                            &s.WrapCurrentLineOnly})
        *f = flag(*f);
    // A tab size of 0 becomes 2 and 100 becomes 16.
    s.TabSize = std::clamp(s.TabSize, kMinTabSize, kMaxTabSize);
    s.DefaultExtension = std::clamp(s.DefaultExtension, 0, kExtensionNameCount - 1);
    s.FontSize = std::clamp(s.FontSize, 1, 999);
    s.AutosaveSeconds = std::clamp(s.AutosaveSeconds, 2, 600);
    s.WindowWidth = std::clamp(s.WindowWidth, 1, 9999);
    s.WindowHeight = std::clamp(s.WindowHeight, 1, 9999);
    s.UndoBufferSize = std::clamp(s.UndoBufferSize, kMinUndoBufferSize, kMaxUndoBufferSize);
    s.RightMargin = std::clamp(s.RightMargin, 2, 10000);
    // The explicit type argument lets the enum constants meet an int32 in std::clamp. 0 becomes
    // kEolCrLf and 7 becomes kEolLf.
    s.EndOfLine = std::clamp<std::int32_t>(s.EndOfLine, kEolCrLf, kEolLf);
    // Only 0, 1024 and 2048 are accepted; any other value goes back to 0.
    if (s.SavedWindowFlags != 0 && s.SavedWindowFlags != 1024 && s.SavedWindowFlags != 2048) s.SavedWindowFlags = 0;
    s.WarnFileSizeMb = std::clamp(s.WarnFileSizeMb, 1, 2000);
    // The code page has only a lower bound: anything below -1 becomes -1.
    if (s.CodePage < -1) s.CodePage = -1;
    // The int8 type argument is needed because the literals are int and would not match the field
    // type in std::clamp.
    s.FrameDrawStyle = std::clamp<std::int8_t>(s.FrameDrawStyle, 1, 4);
    s.IndentSteps = std::clamp(s.IndentSteps, 1, 20);
    s.InsertCursorStyle = std::clamp(s.InsertCursorStyle, 0, 7);
    s.OverwriteCursorStyle = std::clamp(s.OverwriteCursorStyle, 0, 7);
    for (std::int32_t* f : {&s.InsertCursorWidth, &s.OverwriteCursorWidth, &s.InsertCursorHeight, &s.OverwriteCursorHeight})
        *f = std::clamp(*f, 1, 100);
}

Bytes EncodeColors(const Colors& c)
{
    return encodeWith(kColorsBytes, [&](Put& p) { visitColors(p, c); });
}

void DecodeColors(const Bytes& stored, Colors& c)
{
    decodeOver(EncodeColors(c), stored, [&](Get& g) { visitColors(g, c); });
    // The nine colours are capped at index 15; Reserved is left as read.
    for (std::uint8_t* f : {&c.TextForeground, &c.TextBackground, &c.BlockForeground, &c.BlockBackground,
                            &c.HighlightForeground, &c.HighlightBackground, &c.ErrorForeground, &c.ErrorBackground,
                            &c.RightMargin})
        *f = std::min<std::uint8_t>(*f, 15);
}

Bytes EncodeWindowPos(const WindowPos& w)
{
    return encodeWith(kWindowPosBytes, [&](Put& p) { visitWindowPos(p, w); });
}

void DecodeWindowPos(const Bytes& stored, WindowPos& w)
{
    decodeOver(EncodeWindowPos(w), stored, [&](Get& g) { visitWindowPos(g, w); });
    // -1 is the only negative width meaning no position saved. Any smaller width or any negative
    // height resets the whole record, so width becomes -1 and the other fields 0.
    if (w.width < -1 || w.height < 0) {
        w = WindowPos{};  // no usable position: none saved
    }
}

Bytes EncodePrintSetting(const PrintSettings& p)
{
    return encodeWith(kPrintSettingBytes, [&](Put& v) { visitPrintSetting(v, p); });
}

void DecodePrintSetting(const Bytes& stored, PrintSettings& p)
{
    decodeOver(EncodePrintSetting(p), stored, [&](Get& g) { visitPrintSetting(g, p); });
    // A source of 3, or any value other than 1, 2 or 4, falls back to 1 (all).
    if (p.PrintSource != 1 && p.PrintSource != 2 && p.PrintSource != 4) p.PrintSource = 1;
    // Both line numbers are only raised to at least 1; whether the start line comes before the end
    // line is not checked.
    p.PrintFromLine = std::max(p.PrintFromLine, 1);
    p.PrintToLine = std::max(p.PrintToLine, 1);
    p.PrintLeftMargin = std::clamp(p.PrintLeftMargin, 0, 9999);
    p.PrintPageLength = std::clamp(p.PrintPageLength, 1, 9999);
}

Bytes EncodeFindAndReplace(const FindAndReplace& f)
{
    return encodeWith(kFindAndReplaceBytes, [&](Put& p) { visitFindAndReplace(p, f); });
}

void DecodeFindAndReplace(const Bytes& stored, FindAndReplace& f)
{
    // The history arrays are untouched, since the visit never lists them.
    decodeOver(EncodeFindAndReplace(f), stored, [&](Get& g) { visitFindAndReplace(g, f); });
    for (std::int32_t* v : {&f.CaseSensitive, &f.WholeWords, &f.EscapeCharacters, &f.PromptOnReplace,
                            &f.RegularExpressions, &f.ReplaceAll})
        *v = flag(*v);
    // Direction, Scope and Origin each take the values 1 or 2: 0 becomes 1 and 5 becomes 2.
    f.Direction = std::clamp<std::int8_t>(f.Direction, 1, 2);
    f.Scope = std::clamp<std::int8_t>(f.Scope, 1, 2);
    f.Origin = std::clamp<std::int8_t>(f.Origin, 1, 2);
    f.RepeatCount = std::max(f.RepeatCount, 1);
    // The indexes are clamped to 0-9, matching the ten history slots.
    f.FindIndex = std::clamp(f.FindIndex, 0, 9);
    f.ReplaceIndex = std::clamp(f.ReplaceIndex, 0, 9);
}

Bytes EncodeMultiFind(const MultiFind& m)
{
    return encodeWith(kMultiFindBytes, [&](Put& p) { visitMultiFind(p, m); });
}

void DecodeMultiFind(const Bytes& stored, MultiFind& m)
{
    decodeOver(EncodeMultiFind(m), stored, [&](Get& g) { visitMultiFind(g, m); });
    m.Subdirectories = flag(m.Subdirectories);
}

Bytes EncodeMouseFunctions(const std::array<MouseFunction, kMouseFunctionCount>& m)
{
    // Six functions of 52 bytes each give a 312-byte buffer.
    return encodeWith(kMouseFunctionBytes * kMouseFunctionCount, [&](Put& p) {
        for (std::size_t i = 0; i < m.size(); ++i) visitMouseFunction(p, i * kMouseFunctionBytes, m[i]);
    });
}

void DecodeMouseFunctions(const Bytes& stored, std::array<MouseFunction, kMouseFunctionCount>& m)
{
    decodeOver(EncodeMouseFunctions(m), stored, [&](Get& g) {
        for (std::size_t i = 0; i < m.size(); ++i) visitMouseFunction(g, i * kMouseFunctionBytes, m[i]);
    });
    for (MouseFunction& f : m) {
        f.Button = std::clamp(f.Button, 0, 3);
        // Keeps only the Control, Alt and Shift bits, so 0x1003 becomes 0x1000.
        f.Modifiers &= 0x7000;
        f.Click = std::clamp(f.Click, 0, 3);
    }
}

Bytes EncodeExtensionNames(const std::array<FixedText<20>, kExtensionNameCount>& names)
{
    return encodeWith(kExtensionNameBytes * kExtensionNameCount, [&](Put& p) {
        // 30 names of 20 bytes each make 600 bytes.
        for (std::size_t i = 0; i < names.size(); ++i) p.text(i * kExtensionNameBytes, names[i]);
    });
}

void DecodeExtensionNames(const Bytes& stored, std::array<FixedText<20>, kExtensionNameCount>& names)
{
    decodeOver(EncodeExtensionNames(names), stored, [&](Get& g) {
        for (std::size_t i = 0; i < names.size(); ++i) g.text(i * kExtensionNameBytes, names[i]);
    });
}

Bytes EncodeFileList(const std::array<FixedText<260>, kRecentFileCount>& list)
{
    // 10 paths of 260 bytes each make 2600 bytes.
    return encodeWith(kFileNameBytes * kRecentFileCount, [&](Put& p) {
        for (std::size_t i = 0; i < list.size(); ++i) p.text(i * kFileNameBytes, list[i]);
    });
}

void DecodeFileList(const Bytes& stored, std::array<FixedText<260>, kRecentFileCount>& list)
{
    decodeOver(EncodeFileList(list), stored, [&](Get& g) {
        for (std::size_t i = 0; i < list.size(); ++i) g.text(i * kFileNameBytes, list[i]);
    });
}

Bytes EncodeExtensionBinds(const std::vector<ExtensionBind>& binds)
{
    // Each bind is 280 bytes, with the extension in bytes 0-19 and the syntax file in bytes
    // 20-279. The buffer size follows the vector length.
    return encodeWith(kExtensionBindBytes * binds.size(), [&](Put& p) {
        for (std::size_t i = 0; i < binds.size(); ++i) {
            p.text(i * kExtensionBindBytes, binds[i].extension);
            p.text(i * kExtensionBindBytes + 20, binds[i].syntaxFile);
        }
    });
}

void DecodeExtensionBinds(const Bytes& stored, std::size_t count, std::vector<ExtensionBind>& binds)
{
    // The count is capped at 30. A count of 40 gives 30 records and an 8400-byte scratch buffer. A
    // 560-byte stored value then overwrites only the first two records, and the rest keep their
    // earlier contents or stay empty.
    binds.resize(std::min<std::size_t>(count, kMaxExtensionBinds));
    decodeOver(EncodeExtensionBinds(binds), stored, [&](Get& g) {
        for (std::size_t i = 0; i < binds.size(); ++i) {
            g.text(i * kExtensionBindBytes, binds[i].extension);
            g.text(i * kExtensionBindBytes + 20, binds[i].syntaxFile);
        }
    });
}

Bytes EncodeToolbar(const std::vector<std::int32_t>& ids)
{
    // Each record is 12 bytes, but only its first 4 bytes hold the id; the other 8 stay zero.
    return encodeWith(kToolbarRecordBytes * ids.size(), [&](Put& p) {
        for (std::size_t i = 0; i < ids.size(); ++i) p.i32(i * kToolbarRecordBytes, ids[i]);
    });
}

void DecodeToolbar(const Bytes& stored, std::size_t count, std::vector<std::int32_t>& ids, ToolbarIdTest isToolbarCommand)
{
    // The count is capped at 200. Entries added by the resize start as spacers, so any entry the
    // stored bytes do not reach stays a spacer unless it held an id before.
    ids.resize(std::min<std::size_t>(count, kMaxToolbarButtons), kToolbarSpacer);
    decodeOver(EncodeToolbar(ids), stored, [&](Get& g) {
        for (std::size_t i = 0; i < ids.size(); ++i) g.i32(i * kToolbarRecordBytes, ids[i]);
    });
    // Spacers are always kept. Every other id is passed to isToolbarCommand, so the test must be
    // non-null, and ids it rejects are removed.
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](std::int32_t id) { return id != kToolbarSpacer && !isToolbarCommand(id); }), ids.end());
}

Bytes EncodeSeparators(const FixedText<40>& text)
{
    return encodeWith(kSeparatorBytes, [&](Put& p) { p.text(0, text); });
}

void DecodeSeparators(const Bytes& stored, FixedText<40>& text)
{
    decodeOver(EncodeSeparators(text), stored, [&](Get& g) { g.text(0, text); });
}

void RepairWordSeparators(FixedText<40>& text)
{
    constexpr char kMark = static_cast<char>(0xFA);
    std::string s = text.str();
    // Each missing quote goes in front. When both are missing, the single quote ends up first: ab
    // becomes 'ab followed by 0xFA.
    if (s.find('"') == std::string::npos) s.insert(s.begin(), '"');
    if (s.find('\'') == std::string::npos) s.insert(s.begin(), '\'');
    if (s.find(kMark) == std::string::npos) s += kMark;
    // Room for 39 bytes and the NUL: the last visible separators other than
    // the first of each of the three give way first (a repeat of one of the
    // three is just another separator), the control bytes (TAB, CR, LF)
    // only when no visible one is left. At most three are kept, so the
    // text always fits.
    const auto kept = [&](std::size_t i) {
        const char c = s[i];
        // Only the first occurrence of each of the three marks is protected; later copies count as
        // ordinary separators.
        return (c == '"' || c == '\'' || c == kMark) && s.find(c) == i;
    };
    while (s.size() > kSeparatorBytes - 1) {
        std::size_t victim = std::string::npos;
        // The scan runs from the end. The first byte above space that is not protected is removed
        // at once. Failing that, the last control byte or space is removed. Bytes of 0x80 and
        // above count as visible.
        for (std::size_t i = s.size(); i-- > 0;) {
            if (kept(i)) continue;
            if (static_cast<unsigned char>(s[i]) > ' ') {
                victim = i;
                break;
            }
            if (victim == std::string::npos) victim = i;
        }
        // The loop stops if only protected bytes remain, which guards against spinning forever.
        if (victim == std::string::npos) break;
        s.erase(victim, 1);
    }
    text.assign(s);
}

Bytes EncodeInt32(std::int32_t v)
{
    return encodeWith(4, [&](Put& p) { p.i32(0, v); });
}

Bytes EncodeInt16(std::int16_t v)
{
    return encodeWith(2, [&](Put& p) { p.i16(0, v); });
}

std::int32_t DecodeInt32(const Bytes& stored, std::int32_t current)
{
    // A stored value shorter than 4 bytes replaces only the low bytes: current 0x12345678 laid
    // under the one byte AA gives 0x123456AA.
    decodeOver(EncodeInt32(current), stored, [&](Get& g) { g.i32(0, current); });
    return current;
}

std::int16_t DecodeInt16(const Bytes& stored, std::int16_t current)
{
    // Same overlay as DecodeInt32: a single stored byte replaces only the low byte of `current`.
    decodeOver(EncodeInt16(current), stored, [&](Get& g) { g.i16(0, current); });
    return current;
}

Bytes EncodeText(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    // The NUL is stored with the text. Text holding an embedded NUL comes back cut at that NUL by
    // DecodeText.
    out.push_back(0);
    return out;
}

std::string DecodeText(const Bytes& stored)
{
    // With no NUL the whole stored value becomes the text, and empty input gives an empty string.
    const auto nul = std::find(stored.begin(), stored.end(), 0);
    return std::string(stored.begin(), nul);
}

}  // namespace tev
