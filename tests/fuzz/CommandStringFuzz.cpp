// Command strings, as a second start of the program hands them over: any
// bytes read as options and file names without acting on them, and what is
// read is usable as it stands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "app/CommandString.h"
#include "text/Types.h"
#include "tests/fuzz/FuzzCheck.h"

namespace tev::fuzz {
namespace {

bool usableName(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos && name.find(kItemSeparator) == std::string::npos;
}

}  // namespace
}  // namespace tev::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    const std::string_view commands(reinterpret_cast<const char*>(data), size);
    const CommandStringRequest request = ParseCommandString(commands);
    for (const std::string& file : request.files) {
        TEV_FUZZ_CHECK(fuzz::usableName(file));
        TEV_FUZZ_CHECK(file[0] != '-');
    }
    for (const std::string& dir : request.directories) TEV_FUZZ_CHECK(fuzz::usableName(dir));
    if (request.line) TEV_FUZZ_CHECK(*request.line >= 1);
    if (request.column) TEV_FUZZ_CHECK(*request.column >= 1 && *request.column <= kMaxColumn);
    return 0;
}
