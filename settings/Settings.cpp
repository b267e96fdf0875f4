#include "settings/Settings.h"

#include <algorithm>

#include "platform/ProgramReset.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

Settings gSettings;
ProfileRecords gProfile;

namespace {

std::string separatorDefault(const char* visible)
{
    std::string s = visible;
    s += '\t';
    s += '\r';
    s += '\n';
    s += static_cast<char>(0xFA);
    s += '\t';
    return s;
}

}  // namespace

void SetBuiltInDefaults()
{
    gSettings = Settings{};
    gProfile = ProfileRecords{};

    static const char* const kExtensionNames[] = {"", ".CPP", ".C", ".ASM", ".TXT", ".DOC"};
    for (std::size_t i = 0; i < std::size(kExtensionNames); ++i) gProfile.ExtensionNames[i] = kExtensionNames[i];

    gProfile.extensionBinds = {
        {".CPP", "CPP.SYN"},   {".H", "CPP.SYN"},   {".IPF", "IPF.SYN"}, {".HTML", "HTML.SYN"},
        {".HTM", "HTML.SYN"}, {".HS", "HASKELL.SYN"}, {".TEX", "TEX.SYN"},
    };

    // The backtick quotes like the other two quotes (Markdown code, shell
    // and Go strings, JavaScript templates): without it a pair of them
    // could never stand as a whole word.
    gProfile.WordSeparators.assign(separatorDefault(" :;.,/\\=-+*><[]{}()&|\"'`"));
    gProfile.WordWrapSeparators.assign(separatorDefault(" ;.,=-+*&"));

    gProfile.mouseFunctions = {{
        {1, 0x0000, 3, "Mark word"},
        {1, 0x1000, 3, "Mark line"},
        {1, 0x0000, 1, "Mark block"},
        {1, 0x4000, 1, "Mark column block"},
        {1, 0x1000, 1, "Mark regular block"},
        {2, 0x0000, 2, "Local menu"},
    }};
    // NewFile LoadFile SaveText SaveAs | CopyBlockToClipbrd CutBlockToClipbrd
    // PasteBlockFromClipbrd | FindText ReplaceText RepeatFind | Undo Redo |
    // RecordMacro PlayMacro | HexEdit | Print
    constexpr std::int32_t gap = kToolbarSpacer;
    gProfile.toolbar = {100, 95, 79, 97, gap, 14, 53, 54, gap, 28, 29, 30, gap, 56, 57, gap, 55, 58, gap, 82, gap, 109};
}

int EffectiveTabSize()
{
    return std::clamp<int>(CurrentSettings().TabSize, kMinTabSize, kMaxTabSize);
}

int EffectiveUndoBufferSize()
{
    return std::clamp<int>(CurrentSettings().UndoBufferSize, kMinUndoBufferSize, kMaxUndoBufferSize);
}

namespace {
const ResetRegistration kReset{kLayerSettings, [] { SetBuiltInDefaults(); }};
}  // namespace

}  // namespace tev
