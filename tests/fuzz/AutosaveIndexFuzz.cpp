// The index entry beside an autosave file, as a start reads it: any bytes
// are refused or read, and an entry read is written back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/Autosave.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    long pid = 0;
    UnsavedAutosave entry;
    if (ParseAutosaveIndex(bytes, pid, entry)) {
        TEV_FUZZ_CHECK(pid > 0);
        TEV_FUZZ_CHECK(AutosaveIndexText(pid, entry.named, entry.document) == bytes);
    }
    return 0;
}
