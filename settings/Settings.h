// The persistent settings records. Plain data only: no toolkit, no I/O.
// Start-up fills them with SetBuiltInDefaults(); the settings store reads
// and writes them; dialogs change them in memory on the main thread.
// Field names are the names under which every subsystem cites a setting.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tev {

// A NUL-terminated text in a fixed-size field, as stored in the profile.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    FixedText() = default;
    FixedText(const char* text) { assign(text); }  // NOLINT: implicit by design
    void assign(const std::string& text)
    {
        bytes.fill(0);
        const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
        for (std::size_t i = 0; i < n; ++i) bytes[i] = text[i];
    }
    std::string str() const
    {
        std::size_t n = 0;
        while (n < N && bytes[n] != 0) ++n;
        return std::string(bytes.data(), n);
    }
    bool empty() const { return bytes[0] == 0; }
    static constexpr std::size_t capacity() { return N; }
    bool operator==(const FixedText&) const = default;
};

constexpr int kMinTabSize = 2;
constexpr int kMaxTabSize = 16;
// The longest memo text kept, in bytes (the memo's field holds no more).
constexpr int kMemoLimit = 10000;
constexpr int kMinUndoBufferSize = 10000;
constexpr int kMaxUndoBufferSize = 1024000;

// End of line written by InsertLineBreak.
enum EndOfLineKind : std::int32_t { kEolCrLf = 1, kEolLf = 2 };

struct Settings {
    std::int32_t TabSize = 8;
    std::int32_t ColumnBlocks = 0;
    std::int32_t InsertMode = 1;
    std::int32_t AutoIndent = 1;
    std::int32_t UseTabChar = 1;
    std::int32_t CreateBackup = 1;
    std::int32_t DefaultExtension = 0;
    std::int32_t SyntaxHighlighting = 1;
    std::int32_t OptimalFill = 1;
    std::int32_t SaveLocalIni = 0;
    std::int32_t Reserved40 = 0;
    std::int32_t ShowTabs = 0;
    FixedText<80> FontName = "Courier";
    std::int32_t FontSize = 8;
    FixedText<80> KeyBindingFile = "STANDARD.KBD";
    FixedText<80> ReservedSyntaxFile = "CPP.SYN";
    std::int32_t AutosaveSeconds = 120;
    std::int32_t WindowWidth = 81;
    std::int32_t WindowHeight = 25;
    std::int32_t UndoBufferSize = 500000;
    std::int32_t PersistentBlocks = 0;
    std::int32_t Reserved312 = 0;
    std::int32_t ShowRightMargin = 1;
    std::int32_t RightMargin = 80;
    std::int32_t WordWrap = 0;
    std::int32_t EndOfLine = kEolLf;  // this platform's line end
    std::int32_t PasteWordIntoFind = 1;
    std::int32_t PasteBlockIntoFind = 0;
    std::int32_t SaveWindowPos = 1;
    std::int32_t SavedWindowFlags = 0;
    std::int32_t CursorAfterBlock = 1;
    std::int32_t MsgBoxOnNotFound = 0;
    std::int32_t DisplayToolbar = 1;
    std::int32_t ShowToolbarDescription = 1;
    std::int32_t WarnFileSizeMb = 1024;  // files of some megabytes are ordinary here
    std::int16_t CodePage = -1;
    std::int16_t Reserved370 = 0;
    std::int32_t NoDuplicateFiles = 1;
    std::int32_t MultipleInstances = 0;
    std::int8_t FrameDrawStyle = 1;
    std::int32_t IndentSteps = 1;
    FixedText<260> BackupPath = "";
    FixedText<260> AutosavePath = "";  // empty: the state folder of each run (not stored)
    std::int32_t BackupExtBak = 1;
    std::int32_t InsertCursorStyle = 4;
    std::int32_t OverwriteCursorStyle = 4;
    std::int32_t InsertCursorWidth = 50;
    std::int32_t OverwriteCursorWidth = 100;
    std::int32_t InsertCursorHeight = 100;
    std::int32_t OverwriteCursorHeight = 100;
    std::int32_t WrapCurrentLineOnly = 1;

    bool operator==(const Settings&) const = default;
};

// Colour indexes 0-15 of the text items.
struct Colors {
    std::uint8_t TextForeground = 7;
    std::uint8_t TextBackground = 0;
    std::uint8_t BlockForeground = 0;
    std::uint8_t BlockBackground = 7;
    std::uint8_t HighlightForeground = 0;
    std::uint8_t HighlightBackground = 1;
    std::uint8_t ErrorForeground = 0;
    std::uint8_t ErrorBackground = 2;
    std::uint8_t RightMargin = 15;
    std::uint8_t Reserved = 0;

    bool operator==(const Colors&) const = default;
};

struct FindAndReplace {
    std::int32_t CaseSensitive = 1;
    std::int32_t WholeWords = 0;
    std::int32_t EscapeCharacters = 0;
    std::int32_t PromptOnReplace = 1;
    std::int8_t Direction = 1;  // 1 forward, 2 backward
    std::int8_t Scope = 2;      // 1 block, 2 whole text
    std::int8_t Origin = 1;     // 1 from cursor, 2 entire scope
    std::int32_t RepeatCount = 1;
    std::int32_t FindIndex = 0;
    std::int32_t ReplaceIndex = 0;
    std::int32_t RegularExpressions = 0;
    std::int32_t ReplaceAll = 0;
    std::array<std::string, 10> FindHistory{};
    std::array<std::string, 10> ReplaceHistory{};

    bool operator==(const FindAndReplace&) const = default;
};

struct MultiFind {
    FixedText<260> SearchPath = "";
    FixedText<260> FileMasks = "";
    std::int32_t Subdirectories = 0;

    bool operator==(const MultiFind&) const = default;
};

struct MouseFunction {
    std::int32_t Button = 0;     // 1-3, 0 unassigned
    std::int32_t Modifiers = 0;  // 0x1000 Control, 0x2000 Alt, 0x4000 Shift
    std::int32_t Click = 0;      // 1 down, 2 single, 3 double, 0 unassigned
    FixedText<40> Name = "";

    bool operator==(const MouseFunction&) const = default;
};
constexpr int kMouseFunctionCount = 6;

struct PrintSettings {
    std::int32_t PrintSource = 1;  // 1 all, 2 selected block, 4 line range
    std::int32_t PrintFromLine = 1;
    std::int32_t PrintToLine = 1;
    std::int32_t PrintLeftMargin = 0;
    std::int32_t PrintPageLength = 70;
    FixedText<260> PrintPort = "LPT1";
    std::string PrinterInit;
    std::string Header = "&n&l&l";
    std::string Footer = "&l&l-------&l&p&f";

    bool operator==(const PrintSettings&) const = default;
};

struct WindowPos {
    std::int32_t flags = 0;
    std::int32_t height = 0;
    std::int32_t width = -1;  // -1: no position saved
    std::int32_t y = 0;
    std::int32_t x = 0;

    bool operator==(const WindowPos&) const = default;
};

struct ExtensionBind {
    FixedText<20> extension;
    FixedText<260> syntaxFile;

    bool operator==(const ExtensionBind&) const = default;
};
constexpr int kMaxExtensionBinds = 30;

constexpr std::int32_t kToolbarSpacer = 99999;
constexpr int kRecentFileCount = 10;
constexpr int kExtensionNameCount = 30;

// Everything persistent besides Settings.
struct ProfileRecords {
    std::int16_t Extensions = 6;
    std::array<FixedText<20>, kExtensionNameCount> ExtensionNames{};
    std::string MemoText;
    std::array<FixedText<260>, kRecentFileCount> FileList{};
    Colors colors;
    std::vector<ExtensionBind> extensionBinds;
    FixedText<40> WordSeparators;
    WindowPos windowPos;
    FixedText<40> WordWrapSeparators;
    FixedText<40> CharsReqSpace = ",.:;!?";
    PrintSettings print;
    std::vector<std::int32_t> toolbar;  // CommandIds, kToolbarSpacer for a gap
    FindAndReplace findAndReplace;
    MultiFind multiFind;
    std::array<MouseFunction, kMouseFunctionCount> mouseFunctions{};

    bool operator==(const ProfileRecords&) const = default;
};

extern Settings gSettings;
extern ProfileRecords gProfile;

// Puts every record back to its built-in default.
void SetBuiltInDefaults();

// Read through CurrentSettings(), so that workers read their snapshot.
// Tab size as the geometry uses it: a damaged profile must never make it 0.
int EffectiveTabSize();
// Undo size clamped to its allowed range.
int EffectiveUndoBufferSize();

}  // namespace tev
