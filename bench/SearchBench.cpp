// Speed of searching and replacing in a 100 MB text of C-like lines (set
// TEV_BENCH_LARGE=1 for 1 GB as well). The goals: a plain search without
// a match at 1.4 GB/s or more (4 GB/s stretch), a regular expression that
// starts with a class at 0.5 GB/s, one that starts with a literal at
// 1 GB/s; a replace-all of a whole word by one of the same length moves no
// bytes but the hits'.
//
// Texts that would make a search read bytes again for each start, with
// no match: ".*Z" over one line without Z (forward, and backward from its
// end) and "q*x" over "qqq...", 50 ms for 1 MB and 2 s for 100 MB at
// most; a 10 KB plain pattern over "abab...", 1 s for 100 MB at most (and
// the same as the literal start of a regular expression).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchText.h"
#include "text/TextStore.h"
#include "search/FindRun.h"
#include "search/Matcher.h"

namespace {

using namespace tev;

std::unique_ptr<EditBuffer> Load(const std::string& text)
{
    auto b = std::make_unique<EditBuffer>();
    LoadBenchText(*b, text);
    return b;
}

std::int64_t Size(const benchmark::State& state)
{
    return state.range(0) << 20;
}

const std::string& Text(std::int64_t bytes)
{
    static std::string text;
    if (static_cast<std::int64_t>(text.size()) != bytes) text = CLikeText(bytes);
    return text;
}

const ByteClass kSeparators = SeparatorClass(" :;.,/\\=-+*><[]{}()&|\"'\t\r\n");

void Search(benchmark::State& state, const char* pattern, bool regex, bool caseSensitive)
{
    const std::unique_ptr<EditBuffer> b = Load(Text(Size(state)));
    SearchOptions o;
    o.regularExpressions = regex;
    o.caseSensitive = caseSensitive;
    const Matcher m(PreparePattern(pattern, o, kSeparators));
    for (auto _ : state) {
        ReadPoint rp{b->chunks.head(), 0, 0};
        auto r = m.findForward(b->chunks, rp, 0, 0, b->length(), false);
        if (r) state.SkipWithError("found");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * b->length());
}

// A text of `bytes` bytes repeating `unit`, without a line end.
std::unique_ptr<EditBuffer> Repeated(const std::string& unit, std::int64_t bytes)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes) + unit.size());
    while (static_cast<std::int64_t>(text.size()) < bytes) text += unit;
    text.resize(static_cast<std::size_t>(bytes));
    return Load(text);
}

void SearchRepeated(benchmark::State& state, const std::string& unit, const std::string& pattern, bool regex,
                    bool backward = false)
{
    const std::unique_ptr<EditBuffer> b = Repeated(unit, Size(state));
    SearchOptions o;
    o.regularExpressions = regex;
    const Matcher m(PreparePattern(pattern, o, kSeparators));
    for (auto _ : state) {
        ReadPoint rp{b->chunks.head(), 0, 0};
        auto r = backward ? m.findBackward(b->chunks, rp, b->length(), 0, b->length())
                          : m.findForward(b->chunks, rp, 0, 0, b->length(), false);
        if (r) state.SkipWithError("found");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * b->length());
}

std::string LongPlainPattern()
{
    std::string p;
    for (int i = 0; i < 5 * 1024; ++i) p += "ab";
    p.back() = 'c';
    return p;
}

void BM_RegexDotStarOneLine(benchmark::State& s) { SearchRepeated(s, "abcdefgh", ".*Z", true); }
void BM_RegexDotStarOneLineBackward(benchmark::State& s) { SearchRepeated(s, "abcdefgh", ".*Z", true, true); }
void BM_RegexStarRun(benchmark::State& s) { SearchRepeated(s, "q", "q*x", true); }
void BM_PlainLongPatternPeriodic(benchmark::State& s) { SearchRepeated(s, "ab", LongPlainPattern(), false); }
void BM_RegexLongLiteralPeriodic(benchmark::State& s) { SearchRepeated(s, "ab", LongPlainPattern() + "[0-9]", true); }

void BM_PlainNoMatch(benchmark::State& s) { Search(s, "zebra_quux", false, true); }
void BM_PlainNoMatchIgnoringCase(benchmark::State& s) { Search(s, "zebra_quux", false, false); }
void BM_PlainCommonLettersNoMatch(benchmark::State& s) { Search(s, "retain", false, true); }
void BM_RegexClassNoMatch(benchmark::State& s) { Search(s, "[0-9]+q", true, true); }
void BM_RegexLiteralNoMatch(benchmark::State& s) { Search(s, "zebra[0-9]+", true, true); }

class NoWindowControl : public RunControl {
public:
    bool stopRequested() const override { return false; }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)>) override { return kPromptCancel; }
};

// Replacing every whole word "value", as the batch mode does (no window:
// no journal), by a word of the same length or a longer one.
void Replace(benchmark::State& state, const char* replacement, bool utf8 = false)
{
    const std::string& text = Text(Size(state));
    std::int64_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<EditBuffer> b = Load(text);
        b->utf8 = utf8;
        SearchRun run;
        run.operation = SearchOperation::Replace;
        SearchOptions o;
        o.wholeWords = true;
        run.pattern = PreparePattern("value", o, kSeparators);
        run.replacement = replacement;
        run.prompt = false;
        run.replaceAll = true;
        run.fromScopeStart = true;
        run.journal = false;
        NoWindowControl control;
        state.ResumeTiming();
        hits = RunReplace(*b, run, control).replaced;
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReplaceAllSameLength(benchmark::State& s) { Replace(s, "datum"); }
void BM_ReplaceAllLonger(benchmark::State& s) { Replace(s, "datum_x"); }
// The same text read as UTF-8: a replacement of the same characters'
// widths is written in place there too.
void BM_ReplaceAllSameLengthUtf8(benchmark::State& s) { Replace(s, "datum", true); }

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100);
    // Replace-all in 500 MB and 1 GB: the second should take about twice
    // the first.
    if (std::getenv("TEV_BENCH_LARGE")) b->Arg(512)->Arg(1024);
    b->Unit(benchmark::kMillisecond);
}

void Megabytes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RegexDotStarOneLine)->Apply(Megabytes);
BENCHMARK(BM_RegexDotStarOneLineBackward)->Apply(Megabytes);
BENCHMARK(BM_RegexStarRun)->Apply(Megabytes);
BENCHMARK(BM_PlainLongPatternPeriodic)->Apply(Megabytes);
BENCHMARK(BM_RegexLongLiteralPeriodic)->Apply(Megabytes);
BENCHMARK(BM_PlainNoMatch)->Apply(Sizes);
BENCHMARK(BM_PlainNoMatchIgnoringCase)->Apply(Sizes);
BENCHMARK(BM_PlainCommonLettersNoMatch)->Apply(Sizes);
BENCHMARK(BM_RegexClassNoMatch)->Apply(Sizes);
BENCHMARK(BM_RegexLiteralNoMatch)->Apply(Sizes);
BENCHMARK(BM_ReplaceAllSameLength)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ReplaceAllLonger)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_ReplaceAllSameLengthUtf8)->Apply(Sizes)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
