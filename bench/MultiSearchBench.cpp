// Finding a word across a tree of 10,000 source files (about 200 MB), side
// by side with grep -rnw and rg -j1 (where installed) on the same tree from
// the page cache: the batch mode of the program as a whole process, the
// others as whole processes, and the run in this process (walk, read,
// search, list).
//
// And a word with a hit every 200 bytes in one file of C-like text (100 MB;
// 1 GB with TEV_BENCH_LARGE=1), against grep -nw: the batch mode reading
// the file from disk, and searching it as the document being edited. The
// "peak_MiB" counter is the process's peak resident memory; the goals are
// the time of grep and, for the peak, 64 MiB from disk and the file's size
// plus 64 MiB as a document.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/BenchText.h"
#include "search/MultiSearch.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileBytes = 20000;

class Tree {
public:
    Tree()
    {
        root_ = (std::filesystem::temp_directory_path() / "tev-multi-bench").string();
        if (std::filesystem::exists(root_ + "/ready")) return;
        std::filesystem::remove_all(root_);
        std::mt19937 rng(7);
        const char* words[] = {"int", "return", "value", "count", "buffer", "const", "struct", "void", "static",
                               "size_t", "if", "for", "while", "else", "index", "pointer", "length", "result"};
        for (int d = 0; d < kFolders; ++d) {
            const std::string folder = root_ + "/src" + std::to_string(d);
            std::filesystem::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                std::string text;
                text.reserve(kFileBytes + 100);
                while (text.size() < kFileBytes) {
                    std::string line = "    ";
                    for (int w = 0; w < 8; ++w) {
                        line += words[rng() % (sizeof words / sizeof *words)];
                        line += (w == 7) ? ";" : " ";
                    }
                    // The word looked for, rarely, and words that merely contain it.
                    if (rng() % 400 == 0) line += " needle";
                    if (rng() % 200 == 0) line += " needles";
                    text += line + "\n";
                }
                std::ofstream(folder + "/file" + std::to_string(f) + ".c", std::ios::binary) << text;
            }
        }
        std::ofstream(root_ + "/ready") << "";
        std::ofstream(root_ + "/doc.txt") << "";
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

const Tree& tree()
{
    static const Tree t;
    return t;
}

void warm()
{
    const std::string cmd = "cat $(find " + tree().root() + " -name '*.c') > /dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
}

void BM_GrepRnw(benchmark::State& state)
{
    warm();
    const std::string cmd = "grep -rnw --include='*.c' needle " + tree().root() + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_GrepRnw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchMultiFindText(benchmark::State& state)
{
    warm();
    const std::string home = tree().root() + "-home";
    std::filesystem::create_directories(home);
    const std::string cmd = "cd " + tree().root() + " && TEV_HOME=" + home + " " TEV_BINARY +
                            " --exec 'MultiFindText(\"needle\" \"W\" \"\" \"*.c\" 1)' doc.txt > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_BatchMultiFindText)->Unit(benchmark::kMillisecond)->Iterations(5);

bool Installed(const char* tool)
{
    const std::string cmd = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

void BM_RgJ1(benchmark::State& state)
{
    if (!Installed("rg")) {
        state.SkipWithError("rg is not installed");
        return;
    }
    warm();
    const std::string cmd = "cd " + tree().root() + " && rg -j1 -nw -g '*.c' needle . | cat > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_RgJ1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchMultiFindTextPiped(benchmark::State& state)
{
    warm();
    const std::string home = tree().root() + "-home";
    std::filesystem::create_directories(home);
    const std::string cmd = "cd " + tree().root() + " && TEV_HOME=" + home + " " TEV_BINARY +
                            " --exec 'MultiFindText(\"needle\" \"W\" \"\" \"*.c\" 1)' doc.txt | cat > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_BatchMultiFindTextPiped)->Unit(benchmark::kMillisecond)->Iterations(5);

// The many-hits file of `megabytes`, written once.
std::string HitsFile(int megabytes)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "tev-hits-bench").string();
    const std::string name = folder + "/c" + std::to_string(megabytes) + ".c";
    if (!std::filesystem::exists(name)) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/empty.txt") << "";
        std::ofstream(name + ".part", std::ios::binary) << tev::CLikeText(std::int64_t{megabytes} << 20);
        std::filesystem::rename(name + ".part", name);
    }
    return name;
}

// Runs a shell command as a whole process; returns its peak resident
// memory in MiB (the shell's exec'd program's, or its largest child's).
double RunMeasured(const std::string& command)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ManyHits(benchmark::State& state, const std::string& command)
{
    double peak = 0;
    for (auto _ : state) peak = std::max(peak, RunMeasured(command));
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = static_cast<double>(state.range(0));
}

void BM_ManyHitsGrepNw(benchmark::State& state)
{
    const std::string file = HitsFile(static_cast<int>(state.range(0)));
    ManyHits(state, "exec grep -nw value " + file + " | cat > /dev/null");
}

void BM_ManyHitsBatchFromDisk(benchmark::State& state)
{
    const std::string file = HitsFile(static_cast<int>(state.range(0)));
    const std::string folder = std::filesystem::path(file).parent_path().string();
    ManyHits(state, "cd " + folder + " && TEV_HOME=" + folder + " " TEV_BINARY +
                        " --exec 'MultiFindText(\"value\" \"W\" \"\" \"" +
                        std::filesystem::path(file).filename().string() + "\" 0)' empty.txt | cat > /dev/null");
}

void BM_ManyHitsBatchAsDocument(benchmark::State& state)
{
    const std::string file = HitsFile(static_cast<int>(state.range(0)));
    const std::string folder = std::filesystem::path(file).parent_path().string();
    ManyHits(state, "cd " + folder + " && TEV_HOME=" + folder + " " TEV_BINARY +
                        " --exec 'MultiFindText(\"value\" \"W\" \"\" \"*.none\" 0)' " + file + " | cat > /dev/null");
}

void ManyHitsSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100);
    if (std::getenv("TEV_BENCH_LARGE")) b->Arg(1024);
    b->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_ManyHitsGrepNw)->Apply(ManyHitsSizes);
BENCHMARK(BM_ManyHitsBatchFromDisk)->Apply(ManyHitsSizes);
BENCHMARK(BM_ManyHitsBatchAsDocument)->Apply(ManyHitsSizes);

class NoStop : public tev::RunControl {
public:
    bool stopRequested() const override { return false; }
    void stepDone() override {}
    int ask(std::function<void(std::function<void(int)>)>) override { return tev::kPromptCancel; }
};

void BM_InProcessMultiFind(benchmark::State& state)
{
    warm();
    tev::MultiRun run;
    run.pattern = tev::PreparePattern("needle", tev::SearchOptions{true, true, false, false},
                                      tev::SeparatorClass(" \t\n;(){}[],.*/+-=<>&|!\"'"));
    run.path = tree().root();
    run.masks = "*.c";
    run.subfolders = true;
    std::int64_t hits = 0;
    for (auto _ : state) {
        auto list = std::make_shared<tev::FoundList>();
        tev::MultiSearch search(run, list);
        NoStop control;
        tev::RunAcrossDocuments(search, {}, control);
        hits = search.count();
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_InProcessMultiFind)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
