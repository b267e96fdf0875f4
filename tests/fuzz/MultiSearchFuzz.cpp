// The listing of a search across files over any bytes ("PATTERN\0TEXT",
// the first byte choosing the options), and the argument block of the two
// commands as a key binding file may hold it. Each hit lies in the text
// with a line from 1 and a column from 1 to 9999, every listed line keeps
// the length limit, and no block is taken that does not hold its items.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "commands/CommandArgs.h"
#include "search/FileWalker.h"
#include "search/MultiCommands.h"
#include "search/MultiSearch.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

class NoStop : public tev::RunControl {
public:
    bool stopRequested() const override { return false; }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)>) override { return tev::kPromptCancel; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    if (size < 2) return 0;
    const unsigned flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    // The same bytes as an argument block and as a mask list.
    const std::optional<MultiRun> parsed =
        ApplyMultiArgument(CommandArgs(std::vector<unsigned char>(rest.begin(), rest.end())), flags & 0x40);
    if (parsed) TEV_FUZZ_CHECK(parsed->path.size() < 260 && parsed->masks.size() < 260);
    for (const std::string& m : SplitMasks(rest)) {
        TEV_FUZZ_CHECK(!m.empty() && m.find_first_of(";,") == std::string::npos && m[0] != ' ');
        MatchesMask({m}, m);
    }

    const std::size_t nul = rest.find('\0');
    const std::string_view pattern = rest.substr(0, nul);
    const std::string text(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));
    if (text.size() > 8192 || pattern.size() > 256) return 0;
    MultiRun run;
    SearchOptions o;
    o.caseSensitive = !(flags & 1);
    o.wholeWords = flags & 2;
    o.regularExpressions = flags & 4;
    o.escapeCharacters = flags & 8;
    run.pattern = PreparePattern(pattern, o, SeparatorClass(" .,;()\t\n"));
    run.tabSize = 2 + static_cast<std::int32_t>(flags >> 4);
    auto list = std::make_shared<FoundList>();
    MultiSearch search(run, list);
    NoStop control;
    search.searchBytes("f", text, control);
    std::int64_t lines = 1;
    for (char c : text) lines += c == '\n';
    std::vector<std::string> shown;
    for (const FoundEntry& e : list->entriesFrom(0)) {
        if (e.kind == FoundEntry::Kind::Hit) {
            TEV_FUZZ_CHECK(e.line >= 1 && e.line <= lines);
            TEV_FUZZ_CHECK(e.column >= 1 && e.column <= 9999);
        }
        AppendFoundLines(e, shown);
    }
    for (const std::string& l : shown) TEV_FUZZ_CHECK(l.size() <= kFoundLineLimit);
    return 0;
}
