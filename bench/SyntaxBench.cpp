// Speed of syntax colouring: one painted line of source through the line
// highlighter; a whole scan of 100 MB of source for multi-line ranges;
// typing near the top of a 100 MB text, inside an unclosed comment and in
// ordinary code, each keystroke followed by the rows of a screen; with the
// desktop program, the same as a key press to a painted frame (offscreen).
#include <benchmark/benchmark.h>

#ifdef TEV_BENCH_GUI
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <chrono>

#include "text/Geometry.h"
#include "keys/KeyBindings.h"
#include "settings/Settings.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "text/TextStore.h"
#include "platform/ProgramReset.h"
#include "syntax/LineHighlighter.h"
#include "syntax/SyntaxWatcher.h"
#include "view/RowBuilder.h"

namespace {

using namespace tev;

constexpr std::int64_t k100MB = 100LL << 20;

std::shared_ptr<const SyntaxDefinition> Cpp()
{
    std::ifstream in(std::string(TEV_SOURCE_DIR) + "/data/CPP.SYN", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseSyntaxText(text, "CPP.SYN").definition;
}

const char kSource[] =
    "/* A block comment\n"
    "   over two lines */\n"
    "static int count(const char* text, int n)  // counts the letters\n"
    "{\n"
    "    const char* s = \"a string with /* in it\";\n"
    "    for (int i = 0; i < n; ++i) total += text[i] == 'x' ? 1 : 0;\n"
    "    return total;\n"
    "}\n";
const char kPlainSource[] =
    "static int count(const char* text, int n)  // counts the letters\n"
    "{\n"
    "    for (int i = 0; i < n; ++i) total += text[i] == 'x' ? 1 : 0;\n"
    "    return total;\n"
    "}\n";

void Fill(EditBuffer& b, const std::string& head, const char* pattern, std::int64_t bytes)
{
    const std::string unit = pattern;
    std::string all = head;
    BeginLoading(b);
    std::int64_t done = 0;
    std::size_t at = 0;
    while (done < bytes) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kChunkSize, bytes - done));
        auto* p = static_cast<unsigned char*>(std::malloc(kChunkSize));
        for (std::int32_t i = 0; i < n; ++i) {
            if (done + i < static_cast<std::int64_t>(head.size())) {
                p[i] = static_cast<unsigned char>(head[static_cast<std::size_t>(done + i)]);
                continue;
            }
            p[i] = static_cast<unsigned char>(unit[at]);
            at = (at + 1) % unit.size();
        }
        AppendLoadedChunk(b, p, n, kChunkSize);
        done += n;
    }
    FinishLoading(b);
}

void BM_HighlightLine80(benchmark::State& state)
{
    ResetProgramState();
    const auto def = Cpp();
    const SeparatorTable sep = CurrentSeparators();
    const std::string line = "    for (int i = 0; i < count; ++i) total += values[i] * 2;  /* sum */ // twice";
    std::vector<SyntaxAttr> attrs(line.size());
    for (auto _ : state) {
        std::fill(attrs.begin(), attrs.end(), SyntaxAttr{0x70});
        HighlightLine(*def, sep, reinterpret_cast<const unsigned char*>(line.data()), attrs.data(), static_cast<int>(line.size()));
        benchmark::DoNotOptimize(attrs.data());
    }
    state.counters["columns"] = static_cast<double>(line.size());
}
BENCHMARK(BM_HighlightLine80);

void BM_WholeScan100MB(benchmark::State& state)
{
    ResetProgramState();
    const auto def = Cpp();
    EditBuffer b;
    Fill(b, "", kSource, k100MB);
    const SeparatorTable sep = CurrentSeparators();
    std::size_t ranges = 0;
    for (auto _ : state) ranges = ScanAllRanges(*def, b.chunks, sep).size();
    state.counters["ranges"] = static_cast<double>(ranges);
}
BENCHMARK(BM_WholeScan100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A keystroke (a letter typed, then taken back, alternately) on line 3 of
// 100 MB, and the 40 rows of a screen built from the top afterwards.
void Typing(benchmark::State& state, const std::string& head, const char* pattern, Pos typeAt)
{
    ResetProgramState();
    EditBuffer b;
    Fill(b, head, pattern, k100MB);
    AttachSyntax(b, Cpp(), SyntaxOptions{kMaxTextLength, 4 << 20});
    RowStyle style;
    style.syntaxHighlighting = true;
    RowContext ctx;
    ctx.syntax = SyntaxOf(b);
    bool typed = false;
    for (auto _ : state) {
        if (typed) DeleteText(b, typeAt, 1, 3);
        else InsertText(b, typeAt, "x", 1, 3);
        typed = !typed;
        TextReader reader(b.chunks);
        Pos pos = 0;
        for (int r = 0; r < 40 && pos <= b.length(); ++r) {
            const Row row = BuildTextRow(reader, b.length(), pos, r + 1, style, ctx);
            pos = row.next;
            benchmark::DoNotOptimize(row.attrs.data());
        }
    }
    state.counters["ranges"] = static_cast<double>(SyntaxOf(b)->ranges().size());
}

void BM_TypeInUnclosedComment100MB(benchmark::State& state)
{
    Typing(state, "int a;\n/* a comment never closed\n   typed here\n", kPlainSource, 40);
}
BENCHMARK(BM_TypeInUnclosedComment100MB)->Unit(benchmark::kMicrosecond);

void BM_TypeInCodeNearTop100MB(benchmark::State& state)
{
    Typing(state, "", kSource, 60);
}
BENCHMARK(BM_TypeInCodeNearTop100MB)->Unit(benchmark::kMicrosecond);

// One line of 100 MB (minified script) with a comment every 60 bytes,
// typed into at its middle.
const char kOneLine[] = "var a=f(1,\"s\");/* note */if(a){b=`t`;}else{c='x';}/* end */";
void BM_TypeInMiddleOfOneLine100MB(benchmark::State& state)
{
    Typing(state, "", kOneLine, 50'000'000);
}
BENCHMARK(BM_TypeInMiddleOfOneLine100MB)->Unit(benchmark::kMicrosecond);

// The whole range scan of one line of code (a minified script) of 20, 50
// and 100 MB: linear in the text, however many pairs the line holds.
void BM_WholeScanOneLine(benchmark::State& state)
{
    ResetProgramState();
    const auto def = Cpp();
    EditBuffer b;
    Fill(b, "", kOneLine, state.range(0) << 20);
    const SeparatorTable sep = CurrentSeparators();
    std::size_t ranges = 0;
    for (auto _ : state) ranges = ScanAllRanges(*def, b.chunks, sep).size();
    state.counters["ranges"] = static_cast<double>(ranges);
}
BENCHMARK(BM_WholeScanOneLine)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef TEV_BENCH_GUI
// A key press through the window (a letter, then Backspace, alternately)
// on line 3 of 100 MB and the frame painted, with the document bound.
void KeyToFrame(benchmark::State& state, const std::string& head, const char* pattern)
{
    SetBuiltInDefaults();
    ResetKeyBindings(true);
    EditBuffer b;
    auto view = std::make_unique<DocumentView>(b);
    view->resize(660, 440);
    view->show();
    view->editWindow()->setFocus();
    QApplication::processEvents();
    Fill(b, head, pattern, k100MB);
    AttachSyntax(b, Cpp(), SyntaxOptions{kMaxTextLength, 4 << 20});
    GotoLine(b, 3, true);
    QImage image(QSize(660, 420), QImage::Format_RGB32);
    std::vector<double> ns;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool typing = i++ % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, typing ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier, typing ? "x" : "");
        QApplication::sendEvent(view->editWindow(), &press);
        QPainter p(&image);
        view->editWindow()->render(&p);
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ns.begin(), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000;
    state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000;
}

void BM_KeyToFrameInUnclosedComment100MB(benchmark::State& state)
{
    KeyToFrame(state, "int a;\n/* a comment never closed\n   typed here\n", kPlainSource);
}
BENCHMARK(BM_KeyToFrameInUnclosedComment100MB)->Unit(benchmark::kMicrosecond);

void BM_KeyToFrameInCode100MB(benchmark::State& state)
{
    KeyToFrame(state, "", kSource);
}
BENCHMARK(BM_KeyToFrameInCode100MB)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef TEV_BENCH_GUI
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
