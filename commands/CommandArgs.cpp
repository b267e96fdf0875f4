/*
 * Encodes and decodes command argument blocks as items, each a 4-byte little-endian length
 * followed by its payload. CommandArgs appends items to a byte vector. ArgReader walks a span with
 * an offset: item() checks each length against the bytes left, and the typed readers then check
 * the item's size before converting. The first failure sets failed_, which makes every later read
 * return nothing, so a caller may read all fields and test failed() once.
 */
#include "commands/CommandArgs.h"

#include <algorithm>
#include <cstdint>

namespace tev {

namespace {

void putLittleEndian(std::vector<unsigned char>& out, std::uint32_t v, int bytes)
{
    // Writes the low `bytes` bytes of v, lowest first: v = 0x01020304 with bytes = 2 writes 04 03.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::uint32_t getLittleEndian(std::span<const unsigned char> in)
{
    std::uint32_t v = 0;
    // Holds at most 4 bytes without loss; callers pass 2-byte items, 4-byte items or the 4-byte
    // halves of an 8-byte item.
    for (std::size_t i = 0; i < in.size(); ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return v;
}

}  // namespace

CommandArgs& CommandArgs::addItem(std::span<const unsigned char> item)
{
    putLittleEndian(bytes_, static_cast<std::uint32_t>(item.size()), 4);
    bytes_.insert(bytes_.end(), item.begin(), item.end());
    return *this;
}

CommandArgs& CommandArgs::addText(std::string_view text)
{
    std::vector<unsigned char> item(text.begin(), text.end());
    item.push_back(0);
    return addItem(item);
}

CommandArgs& CommandArgs::addNumber(std::int64_t value)
{
    // -1 fits, so it is stored as the 4 bytes FF FF FF FF; 5000000000 exceeds INT32_MAX and takes
    // the 8-byte form below.
    if (value >= INT32_MIN && value <= INT32_MAX) return addInt32(static_cast<std::int32_t>(value));
    putLittleEndian(bytes_, 8, 4);
    const auto v = static_cast<std::uint64_t>(value);
    // Low half first, then high, which number() rebuilds from first(4) and subspan(4).
    putLittleEndian(bytes_, static_cast<std::uint32_t>(v), 4);
    putLittleEndian(bytes_, static_cast<std::uint32_t>(v >> 32), 4);
    return *this;
}

CommandArgs& CommandArgs::addInt32(std::int32_t value)
{
    putLittleEndian(bytes_, 4, 4);
    putLittleEndian(bytes_, static_cast<std::uint32_t>(value), 4);
    return *this;
}

CommandArgs& CommandArgs::addInt16(std::int16_t value)
{
    putLittleEndian(bytes_, 2, 4);
    putLittleEndian(bytes_, static_cast<std::uint16_t>(value), 2);
    return *this;
}

std::optional<std::span<const unsigned char>> ArgReader::fail()
{
    failed_ = true;
    return std::nullopt;
}

std::optional<std::span<const unsigned char>> ArgReader::item()
{
    if (failed_) return std::nullopt;
    // Every advance of offset_ is checked against what is left, so offset_ never exceeds
    // block_.size() and this subtraction cannot wrap.
    const std::size_t left = block_.size() - offset_;
    if (left < 4) return fail();
    // The length is unsigned on the wire; compared against what is left it
    // can never make the read run past the block, whatever its value.
    const std::uint32_t length = getLittleEndian(block_.subspan(offset_, 4));
    // With 10 bytes left, a length of 7 fails: the prefix takes 4, leaving room for only 6.
    if (length > left - 4) return fail();
    const auto bytes = block_.subspan(offset_ + 4, length);
    offset_ += 4 + static_cast<std::size_t>(length);
    return bytes;
}

std::optional<std::string> ArgReader::text()
{
    const auto bytes = item();
    if (!bytes) return std::nullopt;
    // Bytes after the first NUL are dropped from the returned text.
    const auto nul = std::find(bytes->begin(), bytes->end(), 0);
    if (nul == bytes->end()) {
        failed_ = true;
        return std::nullopt;
    }
    return std::string(bytes->begin(), nul);
}

std::optional<std::int32_t> ArgReader::int32()
{
    const auto bytes = item();
    if (!bytes) return std::nullopt;
    if (bytes->size() != 4) {
        failed_ = true;
        return std::nullopt;
    }
    return static_cast<std::int32_t>(getLittleEndian(*bytes));
}

std::optional<std::int64_t> ArgReader::number()
{
    const auto bytes = item();
    if (!bytes) return std::nullopt;
    // A 4-byte item is sign-extended through int32_t, matching the short form addNumber writes for
    // values that fit 32 bits.
    if (bytes->size() == 4) return static_cast<std::int32_t>(getLittleEndian(*bytes));
    if (bytes->size() != 8) {
        failed_ = true;
        return std::nullopt;
    }
    const std::uint64_t low = getLittleEndian(bytes->first(4));
    const std::uint64_t high = getLittleEndian(bytes->subspan(4));
    // high is 64-bit, so shifting it by 32 keeps all its bits.
    return static_cast<std::int64_t>(low | high << 32);
}

std::optional<std::int16_t> ArgReader::int16()
{
    const auto bytes = item();
    if (!bytes) return std::nullopt;
    if (bytes->size() != 2) {
        failed_ = true;
        return std::nullopt;
    }
    return static_cast<std::int16_t>(getLittleEndian(*bytes));
}

}  // namespace tev
