// A document's line end: deciding it from a loaded text, the bytes the
// editor inserts for it, and converting every line end of a text to one
// kind (ConvertLineEnds).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/EditBuffer.h"

namespace tev {

// The line end of the text's first line: kEolCrLf when its first line feed
// follows a carriage return, kEolLf when not, `fallback` when the text has
// no line feed at all.
std::int32_t FirstLineEnd(const ChunkChain& chain, std::int32_t fallback);

// The bytes of a line break of the document: "\r\n" or "\n".
std::string_view LineBreakBytes(const EditBuffer& b);

// "CRLF" or "LF".
std::string_view LineEndName(std::int32_t kind);
// The kind an argument names ("CRLF" or "LF", in any case); none otherwise.
std::optional<std::int32_t> LineEndFromName(std::string_view name);

// Converts every line end of the text to `to` (kEolCrLf: every line feed
// not after a carriage return gets one; kEolLf: every CR LF loses its CR)
// as one undo step, and makes `to` the document's line end. The cursor,
// the block, the window's top, the position slots and the error marks stay
// on their characters. Returns the number of line ends changed; -1 when the
// text would grow past what it can hold (refused like any insertion,
// nothing changed).
std::int64_t ConvertLineEnds(EditBuffer& b, std::int32_t to);

}  // namespace tev
