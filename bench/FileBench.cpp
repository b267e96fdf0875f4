// Speed of loading and saving files. Sizes: 10 MB and 100 MB; set
// TEV_BENCH_LARGE=1 for 1 GB as well. The files are generated into a
// temporary folder (lines of 40 to 100 bytes) and read from the page
// cache. The baselines read the file counting line feeds (what `wc -l`
// does) and copy it without fsync (what `cat file > copy` does), so the
// figures can be compared on the same machine in one run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "text/TextStore.h"
#include "documents/DocumentTable.h"
#include "documents/Loader.h"
#include "documents/Saving.h"

namespace {

using namespace tev;

std::vector<std::int64_t> Sizes()
{
    std::vector<std::int64_t> s{10'000'000, 100'000'000};
    if (const char* large = std::getenv("TEV_BENCH_LARGE"); large && *large == '1') s.push_back(1'000'000'000);
    return s;
}

// A folder for the generated files, removed when the program ends.
class TempFolderHolder {
public:
    TempFolderHolder()
    {
        path = (std::filesystem::temp_directory_path() / "tev-bench-XXXXXX").string();
        if (!::mkdtemp(path.data())) std::abort();
    }
    ~TempFolderHolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

const std::string& TempFolder()
{
    static TempFolderHolder folder;
    return folder.path;
}

// The generated file of a size, made once per run: ASCII, or UTF-8 text
// with a character of two, three or four bytes in every few.
const std::string& TextFile(std::int64_t bytes, bool utf8 = false)
{
    static std::map<std::pair<std::int64_t, bool>, std::string> files;
    auto it = files.find({bytes, utf8});
    if (it != files.end()) return it->second;
    const std::string name = TempFolder() + "/text-" + std::to_string(bytes) + (utf8 ? "-utf8" : "");
    static const char* const kCharacters[] = {"\xC3\xA9", "\xD0\x96", "\xE2\x86\x92", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    std::vector<char> block(1 << 20);
    std::uint32_t seed = 1;
    int lineLeft = 60;
    for (std::int64_t done = 0; done < bytes;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), bytes - done));
        for (std::size_t i = 0; i < n; ++i) {
            if (--lineLeft == 0) {
                block[i] = '\n';
                seed = seed * 1103515245u + 12345u;
                lineLeft = 40 + static_cast<int>((seed >> 16) % 61);
            } else if (utf8 && lineLeft > 5 && i + 4 < n && i % 7 == 0) {
                // Never across a line end or the block's end: the file stays valid.
                const char* c = kCharacters[(i / 7) % 5];
                const std::size_t len = std::strlen(c);
                std::memcpy(&block[i], c, len);
                i += len - 1;
                lineLeft -= static_cast<int>(len - 1);
            } else {
                block[i] = static_cast<char>('a' + i % 26);
            }
        }
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
        done += static_cast<std::int64_t>(n);
    }
    ::close(fd);
    return files.emplace(std::make_pair(bytes, utf8), name).first->second;
}

std::unique_ptr<DocumentRecord> Windowless()
{
    auto r = NewDocumentRecord(kScratchSlot, -1);
    r->hasWindow = 0;
    return r;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_LoadFile(benchmark::State& state)
{
    SetBuiltInDefaults();
    const std::string& name = TextFile(state.range(0));
    double perByte = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto b = std::make_unique<EditBuffer>();
        auto r = Windowless();
        ReadFileIntoBuffer(*r, *b, name);
        perByte = static_cast<double>(HeapInUse() - before) / static_cast<double>(b->length());
        benchmark::DoNotOptimize(b->lineCount);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["heap_per_text_byte"] = perByte;
}

// Loading with the code page setting meaning UTF-8 (the loader checks
// every byte) against the same load with a single-byte page (no check),
// for an ASCII text (arg 1: 0) and a UTF-8 one (1); arg 2: 1208 or 850.
void BM_LoadFileCodePage(benchmark::State& state)
{
    SetBuiltInDefaults();
    gSettings.CodePage = static_cast<std::int16_t>(state.range(2));
    const std::string& name = TextFile(state.range(0), state.range(1) != 0);
    bool utf8 = false;
    for (auto _ : state) {
        auto b = std::make_unique<EditBuffer>();
        auto r = Windowless();
        ReadFileIntoBuffer(*r, *b, name);
        utf8 = b->utf8;
        benchmark::DoNotOptimize(b->lineCount);
    }
    if (utf8 != (state.range(2) == 1208)) state.SkipWithError("the text was not read as expected");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SaveFile(benchmark::State& state)
{
    SetBuiltInDefaults();
    gSettings.CreateBackup = 0;
    const std::string& name = TextFile(state.range(0));
    EditBuffer b;
    auto r = Windowless();
    ReadFileIntoBuffer(*r, b, name);
    const std::string out = TempFolder() + "/saved";
    for (auto _ : state) {
        if (!SaveDocument(*r, b, out, false)) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(out);
}

// What `wc -l` does: read in large blocks and count line feeds.
void BM_BaselineCountLines(benchmark::State& state)
{
    const std::string& name = TextFile(state.range(0));
    std::vector<unsigned char> block(1 << 17);
    for (auto _ : state) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        std::int64_t lines = 0;
        for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
            lines += CountLineFeeds(block.data(), static_cast<std::size_t>(n));
        ::close(fd);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What `cat file > copy` does: copy through a buffer, no fsync.
void BM_BaselineCopy(benchmark::State& state)
{
    const std::string& name = TextFile(state.range(0));
    const std::string out = TempFolder() + "/copy";
    std::vector<char> block(1 << 17);
    for (auto _ : state) {
        const int in = ::open(name.c_str(), O_RDONLY);
        const int fd = ::open(out.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        for (ssize_t n; (n = ::read(in, block.data(), block.size())) > 0;) {
            if (::write(fd, block.data(), static_cast<std::size_t>(n)) != n) std::abort();
        }
        ::close(in);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(out);
}

void SizesArgs(benchmark::internal::Benchmark* b)
{
    for (std::int64_t s : Sizes()) b->Arg(s);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BaselineCountLines)->Apply(SizesArgs);
BENCHMARK(BM_LoadFile)->Apply(SizesArgs);
void CodePageArgs(benchmark::internal::Benchmark* b)
{
    for (std::int64_t s : Sizes())
        for (std::int64_t text : {0, 1})
            for (std::int64_t page : {850, 1208}) b->Args({s, text, page});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_LoadFileCodePage)->Apply(CodePageArgs);
BENCHMARK(BM_BaselineCopy)->Apply(SizesArgs);
BENCHMARK(BM_SaveFile)->Apply(SizesArgs);

}  // namespace

BENCHMARK_MAIN();
