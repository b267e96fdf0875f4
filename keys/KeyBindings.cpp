/*
 * Holds the key binding set in force and turns keystrokes into commands against it. A set starts
 * from the command catalogue's names, then gets either the built-in table or a parsed key binding
 * file. It is installed by swapping a shared pointer under a mutex and raising a generation
 * counter, so snapshots taken earlier stay alive. Lookup walks the installed bindings with one
 * program-wide state that remembers a partly typed sequence, and each install returns that state
 * to idle. Menu key texts come from the first binding that has a command.
 */
#include "keys/KeyBindings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Shell.h"
#include "platform/ProgramReset.h"

namespace tev {

namespace {

// One built-in entry: the command and its key text in the form ParseKeySpec reads. BuiltIn()
// parses the text into a KeyBinding.
struct BuiltInBinding {
    CommandId command;
    const char* keys;
};

// The built-in table, in its order. Id 20 is ClearBlock's unnamed twin.
constexpr BuiltInBinding kBuiltIn[] = {
    {cmd::CursorDown, "DownArrow"}, {cmd::CursorUp, "UpArrow"}, {cmd::CursorRight, "RightArrow"},
    {cmd::CursorLeft, "LeftArrow"}, {cmd::CursorStartOfLine, "Home"}, {cmd::CursorEndOfLine, "End"},
    {cmd::CursorPageDown, "PageDown"}, {cmd::CursorPageUp, "PageUp"}, {cmd::NewLine, "Enter"},
    {cmd::NewLine, "NewLine"}, {cmd::Space, "Space"}, {cmd::BackSpace, "BackSpace"}, {cmd::Delete, "Delete"},
    {cmd::CursorDocStart, "Ctrl-Home"}, {cmd::CursorDocEnd, "Ctrl-End"}, {cmd::CopyBlockToClipbrd, "Ctrl-Insert"},
    {cmd::ToggleInsert, "Insert"}, {cmd::ClearBlock, "Ctrl-Delete"}, {cmd::BeginBlock, "Ctrl-K+Ctrl-B"},
    {cmd::EndBlock, "Ctrl-K+Ctrl-K"}, {cmd::CopyBlock, "Ctrl-K+Ctrl-C"}, {cmd::MoveBlock, "Ctrl-K+Ctrl-V"},
    {cmd::ClearBlockAlias, "Ctrl-K+Ctrl-Y"}, {cmd::HideBlock, "Ctrl-K+Ctrl-H"}, {cmd::Tab, "Tab"},
    {cmd::DeleteWord, "Ctrl-T"}, {cmd::DeleteLine, "Ctrl-Y"}, {cmd::InsertNewLine, "Ctrl-N"},
    {cmd::CursorWordRight, "Ctrl-RightArrow"}, {cmd::CursorWordLeft, "Ctrl-LeftArrow"},
    {cmd::FindText, "Ctrl-Q+Ctrl-F"}, {cmd::ReplaceText, "Ctrl-Q+Ctrl-A"}, {cmd::RepeatFind, "Ctrl-L"},
    {cmd::RepeatFind, "F3"}, {cmd::SetMarker1, "Ctrl-K+1"}, {cmd::SetMarker2, "Ctrl-K+2"},
    {cmd::SetMarker3, "Ctrl-K+3"}, {cmd::SetMarker4, "Ctrl-K+4"}, {cmd::SetMarker5, "Ctrl-K+5"},
    {cmd::SetMarker6, "Ctrl-K+6"}, {cmd::SetMarker7, "Ctrl-K+7"}, {cmd::SetMarker8, "Ctrl-K+8"},
    {cmd::SetMarker9, "Ctrl-K+9"}, {cmd::SetMarker0, "Ctrl-K+0"}, {cmd::MoveToMarker1, "Ctrl-Q+1"},
    {cmd::MoveToMarker2, "Ctrl-Q+2"}, {cmd::MoveToMarker3, "Ctrl-Q+3"}, {cmd::MoveToMarker4, "Ctrl-Q+4"},
    {cmd::MoveToMarker5, "Ctrl-Q+5"}, {cmd::MoveToMarker6, "Ctrl-Q+6"}, {cmd::MoveToMarker7, "Ctrl-Q+7"},
    {cmd::MoveToMarker8, "Ctrl-Q+8"}, {cmd::MoveToMarker9, "Ctrl-Q+9"}, {cmd::MoveToMarker0, "Ctrl-Q+0"},
    {cmd::MoveToBlock, "Ctrl-Q+Ctrl-B"}, {cmd::ToggleColumn, "Ctrl-K+Ctrl-N"},
    {cmd::CutBlockToClipbrd, "Shift-Delete"}, {cmd::PasteBlockFromClipbrd, "Shift-Insert"},
    {cmd::RecordMacro, "Ctrl-Shift-R"}, {cmd::Undo, "Alt-BackSpace"}, {cmd::Redo, "Shift-Alt-BackSpace"},
    {cmd::PlayMacro, "Ctrl-Shift-P"}, {cmd::MarkDown, "Shift-DownArrow"}, {cmd::MarkUp, "Shift-UpArrow"},
    {cmd::MarkRight, "Shift-RightArrow"}, {cmd::MarkLeft, "Shift-LeftArrow"}, {cmd::MarkStartOfLine, "Shift-Home"},
    {cmd::MarkEndOfLine, "Shift-End"}, {cmd::MarkPageDown, "Shift-PageDown"}, {cmd::MarkPageUp, "Shift-PageUp"},
    {cmd::MarkStartOfDoc, "Ctrl-Shift-Home"}, {cmd::MarkEndOfDoc, "Ctrl-Shift-End"},
    {cmd::MarkWordRight, "Ctrl-Shift-RightArrow"}, {cmd::MarkWordLeft, "Ctrl-Shift-LeftArrow"},
    {cmd::ReadBlock, "Ctrl-K+Ctrl-R"}, {cmd::WriteBlock, "Ctrl-K+Ctrl-W"}, {cmd::IndentBlock, "Ctrl-K+Ctrl-I"},
    {cmd::UnindentBlock, "Ctrl-K+Ctrl-U"}, {cmd::SetColumnBlock, "Ctrl-K+Ctrl-G"},
    {cmd::SetNormalBlock, "Ctrl-K+Ctrl-M"}, {cmd::AutoIndent, "Ctrl-O+Ctrl-I"}, {cmd::SaveText, "F2"},
    {cmd::SaveText, "Ctrl-K+Ctrl-S"}, {cmd::SaveAndQuit, "Ctrl-K+Ctrl-D"}, {cmd::Quit, "Ctrl-K+Ctrl-Q"},
    {cmd::Quit, "Alt-X"}, {cmd::HexEdit, "Ctrl-H"}, {cmd::BracketMatch, "Ctrl-V"}, {cmd::MarkWord, "Ctrl-K+Ctrl-T"},
    {cmd::MarkLine, "Ctrl-K+Ctrl-L"}, {cmd::BlockToUpper, "Ctrl-K+Ctrl-F"}, {cmd::BlockToLower, "Ctrl-K+Ctrl-E"},
    {cmd::BlockToggle, "Ctrl-K+Ctrl-O"}, {cmd::DeleteToEOL, "Ctrl-Q+Ctrl-Y"}, {cmd::Memo, "Ctrl-M"},
    {cmd::AddBlockToClipbrd, "Alt-Insert"}, {cmd::CutAndAddBlockToClipbrd, "Alt-Delete"},
    {cmd::JumpToLine, "Ctrl-J"}, {cmd::JumpToPos, "Ctrl-P"}, {cmd::BlockSpaceFix, "Ctrl-B+Ctrl-S"},
    {cmd::BlockTabFix, "Ctrl-B+Ctrl-T"}, {cmd::FormatParagraph, "Ctrl-R"}, {cmd::ToggleWordWrap, "Ctrl-O+Ctrl-W"},
    {cmd::FormatParagraphsInBlock, "Ctrl-B"}, {cmd::ASCIITable, "Ctrl-A"},
};
// Keeps the table in step with the header's count of 105 built-ins.
static_assert(std::size(kBuiltIn) == 105);

// The menu rows that show key texts. The row with no command is the one MenuKeyTextForRow shows as
// "ESC".
constexpr MenuKeyRow kMenuRows[] = {
    {"Undo", cmd::Undo}, {"Redo", cmd::Redo}, {"Cut", cmd::CutBlockToClipbrd}, {"Copy", cmd::CopyBlockToClipbrd},
    {"Paste", cmd::PasteBlockFromClipbrd}, {"Clear", cmd::ClearBlock}, {"Find", cmd::FindText},
    {"Replace", cmd::ReplaceText}, {"Repeat find/replace", cmd::RepeatFind}, {"Read block from disk", cmd::ReadBlock},
    {"Write block to disk", cmd::WriteBlock}, {"Indent block", cmd::IndentBlock}, {"Unindent block", cmd::UnindentBlock},
    {"Column blocks", cmd::ToggleColumn}, {"Record macro", cmd::RecordMacro}, {"Play macro", cmd::PlayMacro},
    {"Save", cmd::SaveText}, {"Quit", cmd::Quit}, {"Edit Hex", cmd::HexEdit},
    {"Convert block to upper-case", cmd::BlockToUpper}, {"Convert block to lower-case", cmd::BlockToLower},
    {"Toggle case of block", cmd::BlockToggle}, {"Memo", cmd::Memo}, {"Add to clipboard", cmd::AddBlockToClipbrd},
    {"Cut & add to clipboard", cmd::CutAndAddBlockToClipbrd}, {"Jump to line", cmd::JumpToLine},
    {"Jump to pos", cmd::JumpToPos}, {"Open", cmd::LoadFile}, {"Open in same window", cmd::LoadFileInSameBuffer},
    {"Save As", cmd::SaveAs}, {"Convert tabs to spaces", cmd::BlockSpaceFix}, {"Convert spaces to tabs", cmd::BlockTabFix},
    {"New", cmd::NewFile}, {"Format paragraph", cmd::FormatParagraph}, {"Word wrap", cmd::ToggleWordWrap},
    {"Format paragraphs in block", cmd::FormatParagraphsInBlock}, {"Print", cmd::Print}, {"ASCII table", cmd::ASCIITable},
    {"Save macro", cmd::SaveMacro}, {"Edit macros", cmd::EditMacros}, {"Repeat command", cmd::RepeatNextCommand},
    {"Find (Files/Buffers)", cmd::MultiFindText}, {"Replace (Files/Buffers)", cmd::MultiReplaceText},
    {"Frame column block", cmd::FrameBlock}, {"Center line", cmd::CenterLine}, {"Right adjust line", cmd::RightAdjustLine},
    {"Left adjust line", cmd::LeftAdjustLine}, {"Terminate Command", std::nullopt}, {"Convert codepage", cmd::ConvertCodepage},
    {"Convert line ends", cmd::ConvertLineEnds},
};

// The bindings are replaced on the main thread only; macro workers read a
// snapshot, so a reload never frees steps under a running macro.
std::mutex gBindingsMutex;
// The built-ins are in force from static initialisation on, before any file is loaded.
std::shared_ptr<const KeyBindingSet> gBindings = std::make_shared<const KeyBindingSet>(KeyBindingSet::BuiltIn());
// Starts at 1 and is raised by each InstallKeyBindings.
std::uint64_t gGeneration = 1;
// One state for the whole program. LookupKey advances it; PeekKey only works on a copy.
KeyLookupState gLookup;

// With ignoreCtrl the Ctrl bit is dropped from both codes, so 0x1042 and 0x0042 compare equal.
// Only the keys after the first key of a sequence are compared this way.
bool keysEqual(KeyCode a, KeyCode b, bool ignoreCtrl)
{
    return ignoreCtrl ? (a & ~kKeyCtrl) == (b & ~kKeyCtrl) : a == b;
}

// Bindings are scanned in set order, so the first binding that fits decides.
LookupResult lookupIn(const KeyBindingSet& set, KeyLookupState& st, unsigned flags, char16_t character,
                      std::uint8_t virtualKey)
{
    const TranslatedKey t = TranslateKey(flags, character, virtualKey);
    LookupResult r;
    r.code = t.code;
    r.character = t.character;
    const auto& bs = set.bindings;
    bool found = false;
    // A pending index outside the set counts as idle, so the state is cleared and the key is tried
    // as the first key of a binding.
    if (st.pendingBinding < 0 || st.pendingBinding >= static_cast<std::int32_t>(bs.size())) {
        st = KeyLookupState{};
        for (std::size_t i = 0; i < bs.size(); ++i) {
            // The first key has to match exactly, modifiers included.
            if (bs[i].keyCount < 1 || bs[i].keys[0] != t.code) continue;
            if (bs[i].keyCount == 1) {
                r.command = bs[i].command;
                // A binding index is reported only when the binding stores arguments; otherwise it
                // stays -1.
                r.binding = bs[i].args.empty() ? -1 : static_cast<std::int32_t>(i);
                found = true;
            } else {
                // The first binding whose first key fits starts a sequence, even when a later
                // binding has that key alone.
                st.pendingBinding = static_cast<std::int32_t>(i);
                st.keysMatched = 1;
            }
            break;
        }
    } else {
        // Any binding whose earlier keys equal the pending one's may continue the sequence. For
        // "Ctrl-K+Ctrl-B", a press of Ctrl-K followed by B or Ctrl-B finds BeginBlock.
        const KeyBinding& pending = bs[static_cast<std::size_t>(st.pendingBinding)];
        const int m = st.keysMatched;
        std::int32_t hit = -1;
        for (std::size_t i = 0; i < bs.size() && hit < 0; ++i) {
            const KeyBinding& b = bs[i];
            if (b.keyCount <= m) continue;
            bool same = true;
            for (int k = 0; k < m && same; ++k) same = b.keys[static_cast<std::size_t>(k)] == pending.keys[static_cast<std::size_t>(k)];
            if (same && keysEqual(b.keys[static_cast<std::size_t>(m)], t.code, true)) hit = static_cast<std::int32_t>(i);
        }
        // A key that continues no sequence clears the state and falls through below as an unbound
        // key; it does not start a new sequence.
        if (hit < 0) {
            st = KeyLookupState{};
        } else {
            st.pendingBinding = hit;
            ++st.keysMatched;
            const KeyBinding& b = bs[static_cast<std::size_t>(hit)];
            // Only a complete sequence yields its command; a partial one leaves the state pending
            // for the next key.
            if (st.keysMatched == b.keyCount) {
                r.command = b.command;
                r.binding = b.args.empty() ? -1 : hit;
                found = true;
                st = KeyLookupState{};
            }
        }
    }
    if (found) return r;
    // While a sequence is pending, nothing runs. Otherwise a virtual key without a character gives
    // kNoCommandVirtual, and anything else types its character.
    if (st.keysMatched > 0) r.command = kKeySequencePending;
    else r.command = (flags & kEventVirtualKey) && !(flags & kEventChar) ? kNoCommandVirtual : cmd::TypedCharacter;
    return r;
}

// Copies the pointer under the lock, so the caller shares ownership of the set.
std::shared_ptr<const KeyBindingSet> current()
{
    std::lock_guard lock(gBindingsMutex);
    return gBindings;
}

enum class FileRead { Done, NotThere, TooLarge, Failed };

// Reads a whole regular file of at most kMaxKeyBindingFileSize bytes. What
// cannot be opened, or is no regular file, is not there; `error` holds the
// errno of a failed read.
FileRead readSmallFile(const std::string& path, std::string& out, int& error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a file is then turned
    // away as not regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileRead::NotThere;
    struct stat st {};
    FileRead result = FileRead::Done;
    // The size from fstat is checked before any read, so an oversized file is never read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) result = FileRead::NotThere;
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxKeyBindingFileSize) result = FileRead::TooLarge;
    out.clear();
    char buf[65536];
    // Reads in 64 KiB chunks until end of file (a read of 0), an error or the size limit.
    while (result == FileRead::Done) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // An interrupted read is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            result = FileRead::Failed;
        }
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (out.size() > kMaxKeyBindingFileSize) result = FileRead::TooLarge;
    }
    ::close(fd);
    return result;
}

// Tells the user why the file is not used; the built-ins then are.
void showLoadError(const std::string& path, const std::string& what)
{
    // Avoids a doubled stop: "bad key." gets " ", while "bad key" gets ". ".
    const char* stop = !what.empty() && what.back() == '.' ? " " : ". ";
    shell().showMessage(-1, "Error", path + ": " + what + stop + "The built-in key bindings are used instead.", MessageIcon::Error);
}

}  // namespace

// The names keep the catalogue's order, and the set has no bindings or macro steps.
KeyBindingSet KeyBindingSet::CatalogueOnly()
{
    KeyBindingSet s;
    for (const CommandInfo& c : CommandCatalogue()) s.names.push_back({c.name, c.id});
    return s;
}

// Bindings are appended in table order, which is the order lookup searches.
KeyBindingSet KeyBindingSet::BuiltIn()
{
    KeyBindingSet s = CatalogueOnly();
    for (const BuiltInBinding& b : kBuiltIn) {
        KeyBinding kb;
        kb.command = b.command;
        ParseKeySpec(b.keys, kb);
        s.bindings.push_back(std::move(kb));
    }
    return s;
}

// Unlike KeyBindingsSnapshot, this holds no ownership of the set.
const KeyBindingSet& KeyBindings()
{
    // The main thread is the only writer, so its reference stays valid
    // until it replaces the set itself.
    std::lock_guard lock(gBindingsMutex);
    return *gBindings;
}

std::shared_ptr<const KeyBindingSet> KeyBindingsSnapshot()
{
    return current();
}

// Read under the same lock as the set, so the number belongs to the set a caller sees next.
std::uint64_t KeyBindingsGeneration()
{
    std::lock_guard lock(gBindingsMutex);
    return gGeneration;
}

// The new set is built outside the lock, and the lock covers only the swap and the count. The old
// set is freed when its last snapshot goes.
void InstallKeyBindings(KeyBindingSet set)
{
    auto fresh = std::make_shared<const KeyBindingSet>(std::move(set));
    {
        std::lock_guard lock(gBindingsMutex);
        gBindings = std::move(fresh);
        ++gGeneration;
    }
    // The pending index referred to the old set, so the lookup state has to be reset.
    ResetKeyLookup();
}

void ResetKeyBindings(bool installDefaults)
{
    // With false there are no bindings at all: every key types its character or does nothing.
    InstallKeyBindings(installDefaults ? KeyBindingSet::BuiltIn() : KeyBindingSet::CatalogueOnly());
}

// Parses into a fresh catalogue-only set and installs it only when the whole file parses. Every
// other outcome installs the built-ins, so a partly parsed file never takes effect.
void LoadKeyBindings(const std::string& path)
{
    std::string text;
    int error = 0;
    switch (readSmallFile(path, text, error)) {
    case FileRead::Done: break;
    // A missing or non-regular file is not an error, and no message is shown.
    case FileRead::NotThere: ResetKeyBindings(true); return;
    case FileRead::TooLarge:
        // With the 4 << 20 limit this reads "4 MiB (4194304 bytes)".
        showLoadError(path, "the file is larger than the limit of " + std::to_string(kMaxKeyBindingFileSize >> 20) +
                                " MiB (" + std::to_string(kMaxKeyBindingFileSize) + " bytes) for key binding files.");
        ResetKeyBindings(true);
        return;
    case FileRead::Failed:
        showLoadError(path, std::string("the file cannot be read (") + std::strerror(error) + ").");
        ResetKeyBindings(true);
        return;
    }
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    if (auto err = ParseKeyBindings(text, set)) {
        // "file:line: message", as compilers write it, so editors can go there.
        showLoadError(err->line > 0 ? path + ":" + std::to_string(err->line) : path, err->message);
        ResetKeyBindings(true);
        return;
    }
    InstallKeyBindings(std::move(set));
}

const KeyLookupState& KeyLookup()
{
    return gLookup;
}

void ResetKeyLookup()
{
    gLookup = KeyLookupState{};
}

LookupResult LookupKey(unsigned flags, char16_t character, std::uint8_t virtualKey)
{
    return lookupIn(KeyBindings(), gLookup, flags, character, virtualKey);
}

LookupResult PeekKey(unsigned flags, char16_t character, std::uint8_t virtualKey)
{
    // Works on a copy, so the program-wide state is unchanged.
    KeyLookupState copy = gLookup;
    return lookupIn(KeyBindings(), copy, flags, character, virtualKey);
}

std::optional<std::int32_t> MacroStartIndex(CommandId id)
{
    return MacroStartIndex(KeyBindings(), id);
}

// The binding macro id minus cmd::FirstBindingMacro is a step index.
std::optional<std::int32_t> MacroStartIndex(const KeyBindingSet& set, CommandId id)
{
    // Macros lie end to end, each closed by a step of command -1, and each
    // one's name was added with its first step: so a macro starts at the
    // first step or right after a closing one. No scan of the names.
    if (id < cmd::FirstBindingMacro) return std::nullopt;
    const std::int32_t index = id - cmd::FirstBindingMacro;
    const auto at = static_cast<std::size_t>(index);
    // For example, index 3 is a start only when step 2 is a -1 step. Index 0 is always a start
    // when steps exist.
    if (at >= set.macroSteps.size() || (at > 0 && set.macroSteps[at - 1].command != -1)) return std::nullopt;
    return index;
}

// Only the first key's modifiers are written, in the order Ctrl, Alt, Shift.
std::optional<std::string> MenuKeyText(CommandId command)
{
    const KeyBindingSet& set = KeyBindings();
    for (const KeyBinding& b : set.bindings) {
        if (b.command != command) continue;
        std::string text;
        const KeyCode first = b.keys[0];
        if (first & kKeyCtrl) text += "Ctrl+";
        if (first & kKeyAlt) text += "Alt+";
        if (first & kKeyShift) text += "Shift+";
        // Each key appends its name or letter followed by "+", and the last "+" is then dropped.
        // For "Ctrl-K+Ctrl-B": "Ctrl+K+" becomes "Ctrl+K", then "-", then "Ctrl+K-B".
        for (int k = 0; k < b.keyCount; ++k) {
            const KeyCode code = b.keys[static_cast<std::size_t>(k)];
            if (const char* name = KeyNameOf(code)) text += std::string(name) + "+";
            const unsigned char low = code & 0xFF;
            if (!(code & kKeyVirtual) && low >= 'A' && low <= 'Z') text += std::string(1, static_cast<char>(low)) + "+";
            if (!text.empty()) text.pop_back();
            if (k + 1 < b.keyCount) text += "-";
        }
        return text;
    }
    return std::nullopt;
}

std::span<const MenuKeyRow> MenuKeyRows()
{
    // Rows keep the table's order.
    return kMenuRows;
}

std::optional<std::string> MenuKeyTextForRow(const MenuKeyRow& row)
{
    if (!row.command) return std::string("ESC");
    return MenuKeyText(*row.command);
}

namespace {
// Registers a reset for the keys layer that reinstalls the built-in bindings.
const ResetRegistration kReset{kLayerKeys, [] { ResetKeyBindings(true); }};
}  // namespace

}  // namespace tev
