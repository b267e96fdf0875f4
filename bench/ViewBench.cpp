// Painting speed of the edit view (offscreen): a screen whose single line
// is 100 MB, a screen at the end of a large text, and a key press followed
// by the painted frame, in a text of short lines and at the end of a line
// of 100 MB. TEV_BENCH_LARGE=1 adds the 1 GB text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "settings/Settings.h"
#include "text/Geometry.h"
#include "text/TextStore.h"
#include "keys/KeyBindings.h"
#include "view/gui/DocumentView.h"
#include "view/gui/EditWindow.h"

namespace {

using namespace tev;

// `bytes` of text: one line when lineLength is 0, else lines of that length;
// ASCII letters, or for `utf8` a run of "abé中" (sequences cross chunk
// borders) read as UTF-8.
void Fill(EditBuffer& b, std::int64_t bytes, int lineLength, bool utf8 = false)
{
    static const unsigned char kUtf8[] = {'a', 'b', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD};
    BeginLoading(b);
    std::int64_t column = 0;
    for (std::int64_t done = 0; done < bytes; done += kChunkSize) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kChunkSize, bytes - done));
        auto* p = static_cast<unsigned char*>(std::malloc(kChunkSize));
        for (std::int32_t i = 0; i < n; ++i) {
            if (lineLength > 0 && ++column == lineLength) {
                p[i] = '\n';
                column = 0;
            } else if (utf8) {
                p[i] = kUtf8[static_cast<std::size_t>((done + i) % 7)];
            } else {
                p[i] = static_cast<unsigned char>('a' + (i % 26));
            }
        }
        AppendLoadedChunk(b, p, n, kChunkSize);
    }
    FinishLoading(b);
    b.utf8 = utf8;
}

struct Screen {
    EditBuffer buffer;
    std::unique_ptr<DocumentView> view;
    QImage image{QSize(660, 420), QImage::Format_RGB32};

    Screen()
    {
        view = std::make_unique<DocumentView>(buffer);
        view->resize(660, 440);
        view->show();
        view->editWindow()->setFocus();
        QApplication::processEvents();
    }
    void paint()
    {
        QPainter p(&image);
        view->editWindow()->render(&p);
    }
};

void BM_PaintSingleLine100MB(benchmark::State& state)
{
    SetBuiltInDefaults();
    Screen s;
    Fill(s.buffer, 100'000'000, 0);
    GotoPosition(s.buffer, 50'000'000, true, true);
    for (auto _ : state) s.paint();
}

void BM_PaintAtEnd(benchmark::State& state)
{
    SetBuiltInDefaults();
    Screen s;
    Fill(s.buffer, state.range(0), 64);
    GotoPosition(s.buffer, s.buffer.length(), true, true);
    for (auto _ : state) s.paint();
}

// A key press through the window's own key handling, then the frame painted.
void BM_KeyToFrame(benchmark::State& state)
{
    SetBuiltInDefaults();
    ResetKeyBindings(true);
    Screen s;
    Fill(s.buffer, 100'000'000, 64);
    GotoLine(s.buffer, s.buffer.lineCount / 2, true);
    std::vector<double> ns;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Alternate typing a character and deleting it, so the text stays.
        const bool typing = i++ % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, typing ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier, typing ? "x" : "");
        QApplication::sendEvent(s.view->editWindow(), &press);
        s.paint();
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ns.begin(), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000;
    state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000;
}

// Key press to painted frame at the end of a single line of 100 MB: typing
// and deleting a character (argument 0), or a step left and right (1); a
// second argument of 1 makes the line UTF-8 text with characters of two
// and three bytes.
void BM_KeyToFrameAtEndOfLongLine(benchmark::State& state)
{
    SetBuiltInDefaults();
    ResetKeyBindings(true);
    Screen s;
    Fill(s.buffer, 100'000'000, 0, state.range(1) != 0);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(s.view->editWindow(), &end);
    s.paint();
    const bool typing = state.range(0) == 0;
    std::vector<double> ns;
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool first = i++ % 2 == 0;
        const int key = typing ? (first ? Qt::Key_X : Qt::Key_Backspace) : (first ? Qt::Key_Left : Qt::Key_Right);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typing && first ? "x" : "");
        QApplication::sendEvent(s.view->editWindow(), &press);
        s.paint();
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ns.begin(), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000;
    state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000;
    state.counters["column"] = s.buffer.cursor.column;
}

}  // namespace

BENCHMARK(BM_PaintSingleLine100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintAtEnd)->Apply([](auto* bm) {
    bm->Arg(100'000'000);
    if (const char* large = std::getenv("TEV_BENCH_LARGE"); large && *large == '1') bm->Arg(1'000'000'000);
})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyToFrameAtEndOfLongLine)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// A screen of UTF-8 rows (every character decoded and drawn on its own
// unless ASCII) against the same screen of ASCII rows.
void BM_PaintUtf8Screen(benchmark::State& state)
{
    SetBuiltInDefaults();
    Screen s;
    Fill(s.buffer, 1'000'000, 70, state.range(0) != 0);
    for (auto _ : state) s.paint();
}
BENCHMARK(BM_PaintUtf8Screen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
