// Key binding files: any bytes give a set of bindings or an error, and a
// set that parsed is one the key lookup and the menus can work with.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "keys/KeyBindings.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

// Keys of this many bindings are pressed; each press scans every binding.
constexpr std::size_t kPressedBindings = 64;

// A key code as the window would deliver it.
void press(KeyCode code)
{
    unsigned flags = 0;
    if (code & kKeyCtrl) flags |= kEventCtrl;
    if (code & kKeyAlt) flags |= kEventAlt;
    if (code & kKeyShift) flags |= kEventShift;
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    if (code & kKeyVirtual) LookupKey(flags | kEventVirtualKey, 0, low);
    else LookupKey(flags | kEventChar, low, 0);
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    KeyBindingSet set = KeyBindingSet::CatalogueOnly();
    const std::size_t catalogueNames = set.names.size();
    if (const auto error = ParseKeyBindings(text, set)) {
        TEV_FUZZ_CHECK(!error->message.empty());
        return 0;
    }

    for (const KeyBinding& b : set.bindings) {
        TEV_FUZZ_CHECK(b.keyCount >= 1 && b.keyCount <= kMaxKeysPerBinding);
        TEV_FUZZ_CHECK(fuzz::WellFormedArguments(b.args));
    }
    // Every macro name points at its first step, and its steps end with the
    // terminator before the next macro begins.
    for (std::size_t i = catalogueNames; i < set.names.size(); ++i) {
        const CommandId first = set.names[i].id - cmd::FirstBindingMacro;
        TEV_FUZZ_CHECK(first >= 0 && static_cast<std::size_t>(first) < set.macroSteps.size());
        TEV_FUZZ_CHECK(set.names[i].name.size() < 32);
    }
    TEV_FUZZ_CHECK(set.macroSteps.empty() || set.macroSteps.back().command == -1);
    for (const CommandMacroStep& s : set.macroSteps) TEV_FUZZ_CHECK(fuzz::WellFormedArguments(s.args));

    // What the program does with a set it read: install it, show the menu
    // texts, look keys up, find the macros.
    InstallKeyBindings(set);
    for (const MenuKeyRow& row : MenuKeyRows()) (void)MenuKeyTextForRow(row);
    for (std::size_t i = 0; i < set.bindings.size() && i < fuzz::kPressedBindings; ++i)
        for (int k = 0; k < set.bindings[i].keyCount; ++k) fuzz::press(set.bindings[i].keys[static_cast<std::size_t>(k)]);
    for (const CommandName& n : set.names) (void)MacroStartIndex(n.id);
    ResetKeyBindings(true);
    return 0;
}
