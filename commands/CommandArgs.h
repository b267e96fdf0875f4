// A command's stored argument block: a sequence of items, each a 32-bit
// little-endian length followed by that many bytes. Texts are stored with
// their terminating NUL, numbers as 32-bit values (a position or line
// beyond 32 bits as a 64-bit one), code page numbers as 16-bit values.
//
// Blocks come from key binding files, macro files and recordings, so they
// are untrusted: the reader checks every item's length against the block
// and every fixed-size field against its size, and never reads past the
// end. A malformed item makes the read fail; the command is then refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

class CommandArgs {
public:
    CommandArgs() = default;
    explicit CommandArgs(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }

    // Building a block (dialogs, the recorder, tests).
    CommandArgs& addItem(std::span<const unsigned char> item);
    CommandArgs& addText(std::string_view text);  // appends the NUL
    CommandArgs& addInt32(std::int32_t value);
    // 4 bytes while the value fits 32 bits, as every block stored before
    // positions grew; 8 bytes beyond.
    CommandArgs& addNumber(std::int64_t value);
    CommandArgs& addInt16(std::int16_t value);

private:
    std::vector<unsigned char> bytes_;
};

// Reads the items of a block in order. Every read that fails leaves the
// reader failed; later reads fail too.
class ArgReader {
public:
    explicit ArgReader(std::span<const unsigned char> block) : block_(block) {}
    explicit ArgReader(const CommandArgs& args) : block_(args.bytes()) {}

    // The next item's bytes; none when the block ends or the item's length
    // runs past the block.
    std::optional<std::span<const unsigned char>> item();
    // A text item: the bytes before its NUL. The item must hold a NUL.
    std::optional<std::string> text();
    // Fixed-size numbers: the item must be exactly 4 (2) bytes long.
    std::optional<std::int32_t> int32();
    std::optional<std::int16_t> int16();
    // A number item of 4 or 8 bytes (addNumber).
    std::optional<std::int64_t> number();

    bool atEnd() const { return !failed_ && offset_ == block_.size(); }
    bool failed() const { return failed_; }

private:
    std::optional<std::span<const unsigned char>> fail();

    std::span<const unsigned char> block_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

}  // namespace tev
