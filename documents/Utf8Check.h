// The loader's check that a text is valid UTF-8, fed the pieces of a file
// in order as they are read. The same rules as core/Utf8.h (a character is
// one valid sequence: no overlong forms, no surrogates, nothing above
// U+10FFFF), but shaped for speed on text that is mostly characters beyond
// ASCII: the next position follows from branches on the lead byte rather
// than from a table loaded per character, so the processor runs ahead of
// the loads; ASCII goes sixteen bytes at a time. Loading a file of any
// script then costs little more than reading it.
#pragma once

#include <cstddef>

namespace tev {

class LoadedUtf8Check {
public:
    void feed(const unsigned char* bytes, std::size_t count);
    bool stillValid() const { return valid_; }
    // Whether everything fed was valid and no sequence was left open.
    bool finish() const { return valid_ && pendingCount_ == 0; }

private:
    bool valid_ = true;
    unsigned char pending_[4]{};
    std::size_t pendingCount_ = 0;
};

}  // namespace tev
