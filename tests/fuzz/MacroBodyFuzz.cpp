// Macro bodies as the batch mode takes them (--exec): any bytes give steps
// or an error, and the steps name commands or macros that exist, with
// argument blocks the commands can read.
//
// The batch mode reads the body against the names of the key binding file
// in force, so an input may bring its own: "BINDINGS\0BODY" parses the
// text before the first NUL as a key binding file first. An input without
// a NUL is a body read against the catalogue and two fixed macros.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/CommandCatalogue.h"
#include "keys/KeyBindings.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

// The catalogue and two macros, one hiding a command's name.
const KeyBindingSet& fixedNames()
{
    static const KeyBindingSet set = [] {
        KeyBindingSet s = KeyBindingSet::CatalogueOnly();
        const auto error = ParseKeyBindings("MACRO Twice CursorDown CursorDown END\n"
                                            "MACRO Tab \"    \" END\n",
                                            s);
        if (error) Fail("the fixed binding file does not parse", __FILE__, __LINE__);
        return s;
    }();
    return set;
}

bool known(const KeyBindingSet& names, CommandId id)
{
    if (id == cmd::InsertString || FindCommandById(id)) return true;
    for (const CommandName& n : names.names)
        if (n.id == id) return true;
    return false;
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    KeyBindingSet own;
    const KeyBindingSet* names = &fuzz::fixedNames();
    if (const std::size_t nul = body.find('\0'); nul != std::string_view::npos) {
        own = KeyBindingSet::CatalogueOnly();
        // A file that does not parse leaves the built-ins, as at start-up.
        if (ParseKeyBindings(body.substr(0, nul), own)) own = KeyBindingSet::BuiltIn();
        names = &own;
        body.remove_prefix(nul + 1);
    }
    std::vector<CommandMacroStep> steps;
    if (const auto error = ParseMacroBody(body, *names, steps)) {
        TEV_FUZZ_CHECK(!error->message.empty());
        return 0;
    }
    // A step takes at least one byte of the body.
    TEV_FUZZ_CHECK(steps.size() <= body.size());
    for (const CommandMacroStep& s : steps) {
        TEV_FUZZ_CHECK(fuzz::known(*names, s.command));
        TEV_FUZZ_CHECK(fuzz::WellFormedArguments(s.args));
    }
    return 0;
}
