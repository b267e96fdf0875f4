// Profiles: any bytes of a profile file are read and their records decoded
// as start-up does, and what comes out is a set of values in range that
// stays the same when it is written and read again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "commands/CommandCatalogue.h"
#include "platform/ProfileFile.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

void checkRanges()
{
    const Settings& s = gSettings;
    TEV_FUZZ_CHECK(s.TabSize >= kMinTabSize && s.TabSize <= kMaxTabSize);
    TEV_FUZZ_CHECK(s.UndoBufferSize >= kMinUndoBufferSize && s.UndoBufferSize <= kMaxUndoBufferSize);
    TEV_FUZZ_CHECK(s.DefaultExtension >= 0 && s.DefaultExtension < std::max<int>(gProfile.Extensions, 1));
    TEV_FUZZ_CHECK(s.FontName.bytes.back() == 0 && s.KeyBindingFile.bytes.back() == 0);
    TEV_FUZZ_CHECK(s.BackupPath.bytes.back() == 0 && s.AutosavePath.bytes.back() == 0);
    TEV_FUZZ_CHECK(gProfile.Extensions >= 0 && gProfile.Extensions <= kExtensionNameCount);
    TEV_FUZZ_CHECK(gProfile.extensionBinds.size() <= static_cast<std::size_t>(kMaxExtensionBinds));
    TEV_FUZZ_CHECK(gProfile.toolbar.size() <= 200);
    TEV_FUZZ_CHECK(gProfile.findAndReplace.FindIndex >= 0 && gProfile.findAndReplace.FindIndex <= 9);
    TEV_FUZZ_CHECK(gProfile.findAndReplace.ReplaceIndex >= 0 && gProfile.findAndReplace.ReplaceIndex <= 9);
    const std::string separators = gProfile.WordSeparators.str();
    TEV_FUZZ_CHECK(separators.find('"') != std::string::npos && separators.find('\'') != std::string::npos);
    TEV_FUZZ_CHECK(separators.find('\xFA') != std::string::npos);
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    SetBuiltInDefaults();
    ProfileFile profile;
    profile.parse(std::string_view(reinterpret_cast<const char*>(data), size));

    // What was read is what would be written.
    const std::string written = profile.serialise();
    ProfileFile reread;
    reread.parse(written);
    TEV_FUZZ_CHECK(reread.serialise() == written);

    // As start-up reads it: the global profile, then the same file as a
    // local one, which never names the files and folders the program
    // writes to or reads code from.
    ApplyProfile(profile, false, IsToolbarCommand);
    const Settings global = gSettings;
    const std::string printPort = gProfile.print.PrintPort.str();
    ApplyProfile(profile, true, IsToolbarCommand);
    TEV_FUZZ_CHECK(gSettings.AutosavePath.bytes == global.AutosavePath.bytes);
    TEV_FUZZ_CHECK(gSettings.BackupPath.bytes == global.BackupPath.bytes);
    TEV_FUZZ_CHECK(gSettings.KeyBindingFile.bytes == global.KeyBindingFile.bytes);
    TEV_FUZZ_CHECK(gProfile.print.PrintPort.str() == printPort);
    fuzz::checkRanges();

    // The values in force survive a save and the next start unchanged.
    const std::string saved = BuildProfile().serialise();
    ProfileFile next;
    next.parse(saved);
    ApplyProfile(next, false, IsToolbarCommand);
    TEV_FUZZ_CHECK(BuildProfile().serialise() == saved);
    return 0;
}
