// UTF-8 as the text of a document: a character is one valid sequence
// (no overlong forms, no surrogates, nothing above U+10FFFF); a byte that
// does not belong to a valid sequence stands alone and is kept exactly.
// A character takes one display column, or two where wcwidth gives two
// (wide East Asian forms); no character takes none, so that every byte of
// the text can be reached by the cursor and column arithmetic stays
// monotonic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextChunk.h"
#include "text/Types.h"

namespace tev {

// Shown for a byte that is not part of a valid sequence.
constexpr char32_t kReplacementGlyph = 0xFFFD;

// The length of the valid sequence at bytes[0] (1 for an ASCII byte), or 0
// when bytes[0] does not start one within `available` bytes (a stray
// continuation byte, a bad or cut-short lead). `*code` receives the
// character when given and valid.
int Utf8SequenceAt(const unsigned char* bytes, std::size_t available, char32_t* code = nullptr);

// The same over the chunk chain, where a sequence may straddle chunks.
int Utf8SequenceAt(const ChunkChain& ch, ReadPoint& p, Pos pos, char32_t* code = nullptr);

// Display columns of a character: 2 for wide forms, else 1.
int CharColumns(char32_t code);

// Whether the bytes are valid UTF-8 throughout (a sequence cut at the end
// is not). ASCII runs go eight bytes at a time.
bool IsValidUtf8(const unsigned char* bytes, std::size_t count);

// Incremental form for loaders: feed pieces in order, then finish().
class Utf8Validator {
public:
    void feed(const unsigned char* bytes, std::size_t count);
    // Whether everything fed was valid and no sequence was left open.
    bool finish() const { return valid_ && pendingCount_ == 0; }
    bool stillValid() const { return valid_; }

private:
    bool valid_ = true;
    unsigned char pending_[4]{};
    std::size_t pendingCount_ = 0;
};

// Appends the UTF-8 bytes of `code` (a valid scalar value) to `out`.
void AppendUtf8(std::string& out, char32_t code);

// Whether a byte continues a sequence (10xxxxxx).
constexpr bool IsContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// The start of the character that holds `pos`: pos itself unless it lies
// inside a valid sequence that starts up to three bytes before it.
Pos CharacterStart(const ChunkChain& ch, ReadPoint& p, Pos pos);

}  // namespace tev
