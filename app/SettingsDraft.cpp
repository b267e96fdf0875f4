/*
 * Moves settings between the live Settings and ProfileRecords and the notebook's page values.
 * ReadNotebookValues takes the snapshot the pages start from, and it is kept as `opened`.
 * ApplyNotebook compares that snapshot with the edited copy field by field, clamping or truncating
 * what it writes, and reports the changes windows must follow. The separator fields are shown
 * without their fixed control-byte tail and stored with it. The list-page helpers translate
 * between toolbar command ids and catalogue names, and keep the extension-binding and
 * mouse-function lists within their limits.
 */
#include "app/SettingsDraft.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "commands/CommandCatalogue.h"

namespace tev {

// Both toolbar lists use this name for a spacer, and ToolbarFromNames turns it back into
// kToolbarSpacer by string comparison.
const char* const kToolbarSpaceName = "(Space)";

namespace {

// The bytes that follow the visible part of a separator field.
const char kSeparatorTail[] = {'\t', '\t', '\r', '\n', static_cast<char>(0xFA)};
constexpr std::size_t kSeparatorTailSize = sizeof kSeparatorTail;

// The last five bytes are removed without checking that they are the tail; a field shorter than
// the tail is shown whole. Example: ".,;" plus the tail (8 bytes) shows ".,;".
std::string visibleSeparators(const FixedText<40>& field)
{
    const std::string s = field.str();
    return s.size() >= kSeparatorTailSize ? s.substr(0, s.size() - kSeparatorTailSize) : s;
}

std::string storedSeparators(const std::string& visible)
{
    return visible + std::string(kSeparatorTail, kSeparatorTailSize);
}

// An integer setting a page shows, with the range "OK" keeps it in.
struct IntField {
    // Points at the setting, so ApplyNotebook can read `was`, `now` and the live record through
    // one table. min and max are inclusive and are given to std::clamp.
    std::int32_t Settings::*member;
    int min;
    int max;
};

// Every int32 setting of the pages. The window size is limited by the
// screen and handled apart.
constexpr IntField kIntFields[] = {
    // Options
    {&Settings::CreateBackup, 0, 1},
    {&Settings::WordWrap, 0, 1},
    {&Settings::AutoIndent, 0, 1},
    {&Settings::PasteWordIntoFind, 0, 1},
    {&Settings::PasteBlockIntoFind, 0, 1},
    {&Settings::OptimalFill, 0, 1},
    {&Settings::UseTabChar, 0, 1},
    {&Settings::ColumnBlocks, 0, 1},
    {&Settings::PersistentBlocks, 0, 1},
    {&Settings::CursorAfterBlock, 0, 1},
    {&Settings::EndOfLine, kEolCrLf, kEolLf},
    // Settings
    {&Settings::TabSize, kMinTabSize, kMaxTabSize},
    {&Settings::IndentSteps, 1, 20},
    // Word wrap
    {&Settings::RightMargin, 2, 10000},
    {&Settings::WrapCurrentLineOnly, 0, 1},
    // Loading
    {&Settings::MultipleInstances, 0, 1},
    {&Settings::NoDuplicateFiles, 0, 1},
    // Display
    {&Settings::SyntaxHighlighting, 0, 1},
    {&Settings::ShowRightMargin, 0, 1},
    {&Settings::ShowTabs, 0, 1},
    {&Settings::SaveWindowPos, 0, 1},
    // Font
    {&Settings::FontSize, 1, 200},
    // Toolbar
    {&Settings::DisplayToolbar, 0, 1},
    {&Settings::ShowToolbarDescription, 0, 1},
    // Path
    {&Settings::BackupExtBak, 0, 1},
    // Cursor
    {&Settings::InsertCursorStyle, 0, 7},
    {&Settings::OverwriteCursorStyle, 0, 7},
    {&Settings::InsertCursorWidth, 1, 100},
    {&Settings::OverwriteCursorWidth, 1, 100},
    {&Settings::InsertCursorHeight, 1, 100},
    {&Settings::OverwriteCursorHeight, 1, 100},
    // Misc
    {&Settings::AutosaveSeconds, 2, 600},
    {&Settings::UndoBufferSize, kMinUndoBufferSize, kMaxUndoBufferSize},
    {&Settings::WarnFileSizeMb, 1, 2000},
    {&Settings::SaveLocalIni, 0, 1},
    {&Settings::MsgBoxOnNotFound, 0, 1},
};

// Lowercases byte by byte in the C locale sense, used to compare key-binding file names without
// regard to case.
std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string tooLong(const char* field, std::size_t limit)
{
    return std::string("The ") + field + " take at most " + std::to_string(limit) + " characters.";
}

// The first fault of the edited values, if any.
std::string checkValues(const NotebookValues& o, const NotebookValues& e)
{
    // The checks run in page order and only the first fault is reported. The checks are why
    // ApplyNotebook may write nothing at all.
    if (e.wordSeparators.size() > kMaxVisibleSeparators) return tooLong("word separators", kMaxVisibleSeparators);
    if (e.wordWrapSeparators.size() > kMaxVisibleSeparators)
        return tooLong("word-wrap separators", kMaxVisibleSeparators);
    if (e.charsReqSpace.size() > kMaxCharsReqSpace) return tooLong("characters that require a space", kMaxCharsReqSpace);
    // An unchanged code page text is never parsed, so the empty text shown for the locale's code
    // page passes.
    if (e.codePage != o.codePage && !ParseCodePageField(e.codePage)) return "The code page \"" + e.codePage + "\" is not a code page number.";
    if (e.settings.FontName.str().size() > kMaxFontNameText) return tooLong("font name", kMaxFontNameText);
    return {};
}

// The default extension box's text as DefaultExtension and ExtensionNames.
void applyDefaultExtension(const std::string& typed, Settings& s, ProfileRecords& p)
{
    // The box text is cut to 18 bytes before it is compared with the list, so a longer entry
    // matches its own truncation.
    const std::string text = typed.substr(0, kMaxDefaultExtensionText);
    // Extensions comes from the profile and may be out of range, so it is clamped before it is
    // used as a count.
    const int count = std::clamp<int>(p.Extensions, 0, kExtensionNameCount);
    for (int i = 0; i < count; ++i) {
        if (p.ExtensionNames[static_cast<std::size_t>(i)].str() == text) {
            s.DefaultExtension = i;
            return;
        }
    }
    if (text.empty()) {
        // Entry 0 is the empty extension.
        s.DefaultExtension = 0;
        return;
    }
    // A list with room gets the text as a new entry, and that entry becomes the default.
    if (count < kExtensionNameCount) {
        p.ExtensionNames[static_cast<std::size_t>(count)] = text.c_str();
        p.Extensions = static_cast<std::int16_t>(count + 1);
        s.DefaultExtension = count;
        return;
    }
    // A full list drops its oldest entry after the empty one.
    std::move(p.ExtensionNames.begin() + 2, p.ExtensionNames.end(), p.ExtensionNames.begin() + 1);
    p.ExtensionNames[kExtensionNameCount - 1] = text.c_str();
    s.DefaultExtension = kExtensionNameCount - 1;
}

bool sameMouse(const MouseFunction& a, const MouseFunction& b)
{
    return a.Button == b.Button && a.Click == b.Click && a.Modifiers == b.Modifiers;
}

// The fixed fields are compared through str(), so only their text counts. ranges::equal also
// returns false when the lengths differ.
bool sameBinds(const std::vector<ExtensionBind>& a, const std::vector<ExtensionBind>& b)
{
    return std::ranges::equal(a, b, [](const ExtensionBind& x, const ExtensionBind& y) {
        return x.extension.str() == y.extension.str() && x.syntaxFile.str() == y.syntaxFile.str();
    });
}

}  // namespace

std::array<CodePageEntry, 10> CodePageEntries()
{
    return {{{"Canadian/French(863)", 863},
             {"Windows(1004)", 1004},
             {"Iceland(861)", 861},
             {"Latin 1(850)", 850},
             {"Latin 2(852)", 852},
             {"Nordic(865)", 865},
             {"Portugese(860)", 860},
             {"Turkey(857)", 857},
             {"IBM PC(437)", 437},
             {"UTF-8(1208)", 1208}}};
}

// The number is matched as a substring of each entry's text, and a later match replaces an earlier
// one. Example: 850 shows "Latin 1(850)", and 1208 shows "UTF-8(1208)".
std::string CodePageFieldText(int codePage)
{
    if (codePage < 0) return {};  // the locale's code page
    const std::string number = std::to_string(codePage);
    std::string shown = number;
    for (const CodePageEntry& e : CodePageEntries()) {
        if (std::string(e.text).find(number) != std::string::npos) shown = e.text;
    }
    return shown;
}

std::optional<int> ParseCodePageField(const std::string& text)
{
    // Example: "Latin 1(850)" has "(" at index 7 and ")" at index 11, so the number is "850".
    // "1208" has neither and is read whole.
    const std::size_t open = text.rfind('(');
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    std::size_t to = text.rfind(')');
    // A ")" before the "(" closes nothing: the number runs to the end.
    if (to == std::string::npos || to < from) to = text.size();
    std::string number = text.substr(from, to - from);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!number.empty() && blank(number.front())) number.erase(number.begin());
    while (!number.empty() && blank(number.back())) number.pop_back();
    // At most five digits keeps the value at or below 99999, so the int cannot overflow before the
    // range check.
    if (number.empty() || number.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The setting is 16 bits wide; 0 is no code page.
    if (value < 1 || value > SHRT_MAX) return std::nullopt;
    return value;
}

NotebookValues ReadNotebookValues(const Settings& s, const ProfileRecords& p)
{
    NotebookValues v;
    v.settings = s;
    const int index = s.DefaultExtension;
    // An index outside both the profile's count and the list's capacity leaves the box empty.
    if (index >= 0 && index < std::min<int>(p.Extensions, kExtensionNameCount))
        v.defaultExtension = p.ExtensionNames[static_cast<std::size_t>(index)].str();
    v.wordSeparators = visibleSeparators(p.WordSeparators);
    v.wordWrapSeparators = visibleSeparators(p.WordWrapSeparators);
    v.charsReqSpace = p.CharsReqSpace.str();
    v.codePage = CodePageFieldText(s.CodePage);
    v.colors = p.colors;
    v.extensionBinds = p.extensionBinds;
    v.toolbar = p.toolbar;
    v.mouseFunctions = p.mouseFunctions;
    return v;
}

NotebookOutcome ApplyNotebook(const NotebookValues& opened, const NotebookValues& edited, const NotebookLimits& limits,
                              Settings& s, ProfileRecords& p)
{
    NotebookOutcome out;
    // The check comes first, so a fault leaves s and p exactly as they were.
    out.fault = checkValues(opened, edited);
    if (!out.fault.empty()) return out;

    const Settings& was = opened.settings;
    const Settings& now = edited.settings;
    // These are read from the live record before anything is written, so the flags at the end
    // report only a change made by this call.
    const bool syntaxWasOn = s.SyntaxHighlighting != 0;
    const bool toolbarWasShown = s.DisplayToolbar != 0;

    // A field is written only when the edited value differs from the opened one. Comparing against
    // `was`, not the live value, keeps a change a command made meanwhile unless the page changed
    // the same field.
    for (const IntField& f : kIntFields) {
        if (now.*f.member != was.*f.member) s.*f.member = std::clamp<std::int32_t>(now.*f.member, f.min, f.max);
    }
    // max(2, limit) keeps clamp's upper bound from falling below its lower bound when the screen
    // limit is under 2.
    if (now.WindowWidth != was.WindowWidth) s.WindowWidth = std::clamp(now.WindowWidth, 2, std::max(2, limits.maxWindowWidth));
    if (now.WindowHeight != was.WindowHeight)
        s.WindowHeight = std::clamp(now.WindowHeight, 2, std::max(2, limits.maxWindowHeight));

    if (edited.defaultExtension != opened.defaultExtension) applyDefaultExtension(edited.defaultExtension, s, p);
    // The stored form adds the five-byte tail back after the visible text.
    if (edited.wordSeparators != opened.wordSeparators) p.WordSeparators.assign(storedSeparators(edited.wordSeparators));
    if (edited.wordWrapSeparators != opened.wordWrapSeparators)
        p.WordWrapSeparators.assign(storedSeparators(edited.wordWrapSeparators));
    if (edited.charsReqSpace != opened.charsReqSpace) p.CharsReqSpace.assign(edited.charsReqSpace);

    if (now.FontName.str() != was.FontName.str()) s.FontName = now.FontName;
    // Dereferencing is valid here because checkValues has already parsed a changed code page. The
    // value is at most SHRT_MAX, so it fits the 16-bit field.
    if (edited.codePage != opened.codePage) s.CodePage = static_cast<std::int16_t>(*ParseCodePageField(edited.codePage));
    std::uint8_t Colors::*const colourMembers[] = {
        &Colors::TextForeground,      &Colors::TextBackground,      &Colors::BlockForeground,
        &Colors::BlockBackground,     &Colors::HighlightForeground, &Colors::HighlightBackground,
        &Colors::ErrorForeground,     &Colors::ErrorBackground,     &Colors::RightMargin,
    };
    // Only the low four bits are kept; for example 20 is stored as 4.
    for (auto m : colourMembers) {
        if (edited.colors.*m != opened.colors.*m) p.colors.*m = static_cast<std::uint8_t>(edited.colors.*m & 15);
    }

    if (now.BackupPath.str() != was.BackupPath.str()) s.BackupPath = now.BackupPath;
    if (now.AutosavePath.str() != was.AutosavePath.str()) s.AutosavePath = now.AutosavePath;

    // Button and Click are clamped to 0..3, and only the bits of 0x7000 are kept of Modifiers.
    for (std::size_t i = 0; i < edited.mouseFunctions.size(); ++i) {
        const MouseFunction& e = edited.mouseFunctions[i];
        if (!sameMouse(e, opened.mouseFunctions[i])) {
            p.mouseFunctions[i].Button = std::clamp(e.Button, 0, 3);
            p.mouseFunctions[i].Click = std::clamp(e.Click, 0, 3);
            p.mouseFunctions[i].Modifiers = e.Modifiers & 0x7000;
        }
    }

    // Case alone is not a change. The second test also skips a name the live record already holds,
    // so keyBindingFileChanged is raised only when the live file name really changes.
    if (lower(now.KeyBindingFile.str()) != lower(was.KeyBindingFile.str()) &&
        lower(now.KeyBindingFile.str()) != lower(s.KeyBindingFile.str())) {
        s.KeyBindingFile = now.KeyBindingFile;
        out.applied.keyBindingFileChanged = true;
    }

    // The whole list is replaced, then cut to kMaxExtensionBinds.
    if (!sameBinds(edited.extensionBinds, opened.extensionBinds)) {
        p.extensionBinds = edited.extensionBinds;
        if (p.extensionBinds.size() > kMaxExtensionBinds) p.extensionBinds.resize(kMaxExtensionBinds);
    }
    if (edited.toolbar != opened.toolbar) {
        p.toolbar = edited.toolbar;
        out.applied.toolbarChanged = true;
    }

    // Only a switch from off to on is reported; switching syntax highlighting off raises no flag.
    out.applied.syntaxSwitchedOn = !syntaxWasOn && s.SyntaxHighlighting != 0;
    out.applied.displayToolbarChanged = toolbarWasShown != (s.DisplayToolbar != 0);
    return out;
}

std::optional<std::string> AddExtensionBind(std::vector<ExtensionBind>& binds, const std::string& extension,
                                            const std::string& syntaxFile)
{
    // The checks run in this order. The syntax file name is not checked, and an extension already
    // in the list is added again.
    if (extension.empty()) return "Type the extension to add first.";
    if (extension.size() > kMaxExtensionText)
        return "An extension takes at most " + std::to_string(kMaxExtensionText) + " characters.";
    if (binds.size() >= kMaxExtensionBinds)
        return "The list holds at most " + std::to_string(kMaxExtensionBinds) + " extensions; remove one first.";
    ExtensionBind b;
    b.extension.assign(extension);
    b.syntaxFile.assign(syntaxFile);
    binds.push_back(b);
    return std::nullopt;
}

// Example: with three bindings, removing row 2 returns 1 and removing row 0 returns 0; removing
// the only one returns -1.
int RemoveExtensionBind(std::vector<ExtensionBind>& binds, int selected)
{
    const int count = static_cast<int>(binds.size());
    if (selected < 0 || selected >= count) return -1;
    binds.erase(binds.begin() + selected);
    if (binds.empty()) return -1;
    return std::min(selected, static_cast<int>(binds.size()) - 1);
}

// Ids that are not in the catalogue, and commands without a toolbar image, are left out of the
// names.
std::vector<std::string> ToolbarEntryNames(const std::vector<std::int32_t>& toolbar)
{
    std::vector<std::string> names;
    for (std::int32_t id : toolbar) {
        if (id == kToolbarSpacer) names.emplace_back(kToolbarSpaceName);
        else if (const CommandInfo* c = FindCommandById(id); c && c->toolbarImage >= 0) names.emplace_back(c->name);
    }
    return names;
}

std::vector<std::string> AvailableToolbarNames(const std::vector<std::int32_t>& toolbar)
{
    // "(Space)" is always offered, since the toolbar may hold any number of spacers. Commands
    // already on the toolbar or without an image are not offered, and a name that several commands
    // share appears once.
    std::vector<std::string> names{kToolbarSpaceName};
    for (const CommandInfo& c : CommandCatalogue()) {
        if (c.toolbarImage < 0 || std::ranges::find(toolbar, c.id) != toolbar.end()) continue;
        if (std::ranges::find(names, c.name) == names.end()) names.emplace_back(c.name);
    }
    // The sort is by byte value, so "(Space)" lands where "(" falls among the names.
    std::ranges::sort(names);
    return names;
}

std::vector<std::int32_t> ToolbarFromNames(const std::vector<std::string>& names)
{
    std::vector<std::int32_t> toolbar;
    for (const std::string& n : names) {
        if (n == kToolbarSpaceName) {
            toolbar.push_back(kToolbarSpacer);
            continue;
        }
        // The first catalogue command with that name and an image wins; a name with no such
        // command adds nothing.
        for (const CommandInfo& c : CommandCatalogue()) {
            if (c.name == n && c.toolbarImage >= 0) {
                toolbar.push_back(c.id);
                break;
            }
        }
    }
    return toolbar;
}

void UnassignDuplicateMouseFunctions(std::array<MouseFunction, kMouseFunctionCount>& functions, int shown)
{
    if (shown < 0 || shown >= kMouseFunctionCount) return;
    const MouseFunction& f = functions[static_cast<std::size_t>(shown)];
    // A shown function with button 0 and click 0 is unassigned and clears nothing. The function
    // shown is itself skipped in the loop, so f stays valid while the others change.
    if (f.Button == 0 && f.Click == 0) return;
    for (int i = 0; i < kMouseFunctionCount; ++i) {
        MouseFunction& other = functions[static_cast<std::size_t>(i)];
        if (i == shown || !sameMouse(other, f)) continue;
        other.Button = 0;
        other.Click = 0;
        other.Modifiers = 0;
    }
}

}  // namespace tev
