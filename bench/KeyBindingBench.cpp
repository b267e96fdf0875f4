// Reading a key binding file of 150,000 command macros. Every macro calls a
// catalogue command and the macro before it, so each step is a name looked
// up among the catalogue and all macros defined so far; the goal is under
// one second for the whole file.
#include <benchmark/benchmark.h>

#include <string>

#include "keys/KeyBindings.h"

namespace {

using namespace tev;

constexpr int kMacros = 150'000;

std::string macroFile(int count)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 40);
    for (int i = 0; i < count; ++i) {
        text += "MACRO M" + std::to_string(i) + " CursorDown \"x\"";
        if (i > 0) text += " m" + std::to_string(i - 1);
        text += " END\n";
    }
    text += "M" + std::to_string(count - 1) + " Ctrl-K+Ctrl-M\n";
    return text;
}

void BM_ParseMacroFile(benchmark::State& state)
{
    const std::string text = macroFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KeyBindingSet set = KeyBindingSet::CatalogueOnly();
        const auto error = ParseKeyBindings(text, set);
        if (error) state.SkipWithError(error->message.c_str());
        benchmark::DoNotOptimize(set.macroSteps.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseMacroFile)->Arg(kMacros)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
