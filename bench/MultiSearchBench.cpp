// Finding a word across a tree of 10,000 source files (about 200 MB), side
// by side with grep -rnw on the same tree from the page cache: the batch
// mode of the program as a whole process, grep as a whole process, and the
// run in this process (walk, read, search, list).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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
