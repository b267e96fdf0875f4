// The macro store file as it is read at start-up: any bytes give a store
// or a reason, never a crash or an allocation the file does not pay for.
// A store that is read writes back as the very same bytes (the format has
// one spelling per store), and every macro in it exports as a key binding
// file that the key binding parser reads without an error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "keys/KeyBindings.h"
#include "keys/MacroExport.h"
#include "keys/MacroStoreFile.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<MacroStore> store = DecodeMacroStore(bytes, why);
    if (!store) {
        TEV_FUZZ_CHECK(!why.empty());
        return 0;
    }
    TEV_FUZZ_CHECK(!store->macros.empty() && store->macros.size() <= kMaxMacros);
    TEV_FUZZ_CHECK(store->currentMacro < store->macros.size());
    TEV_FUZZ_CHECK(EncodeMacroStore(*store) == bytes);
    for (const RecordedMacro& m : store->macros) {
        TEV_FUZZ_CHECK(m.name.size() <= kMaxMacroNameLength);
        for (const RecordedStep& s : m.steps)
            if (s.argument) TEV_FUZZ_CHECK(fuzz::WellFormedArguments(s.argument->bytes()));
        const MacroExport out = ExportMacroText(m);
        KeyBindingSet set = KeyBindingSet::CatalogueOnly();
        TEV_FUZZ_CHECK(!ParseKeyBindings(out.text, set));
        TEV_FUZZ_CHECK(set.findCommand(out.name).has_value());
    }
    return 0;
}
