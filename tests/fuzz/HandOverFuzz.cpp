// What a second start sends over the single-instance socket: any bytes are
// read as at most one frame within the limit, and a frame read is the one
// its length announced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/CommandString.h"
#include "platform/InstanceChannel.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tev;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string payload;
    const FrameStatus s = DecodeHandOver(bytes, payload);
    if (s == FrameStatus::Complete) {
        TEV_FUZZ_CHECK(payload.size() <= kMaxHandOverBytes);
        TEV_FUZZ_CHECK(payload.size() + 4 <= bytes.size());
        TEV_FUZZ_CHECK(EncodeFrame(payload) == bytes.substr(0, payload.size() + 4));
        // The server hands the payload on as a command string.
        (void)ParseCommandString(payload);
    }
    return 0;
}
