// The loader's check that a text is valid UTF-8, fed the pieces of a file
// in order as they are read. The same rules as text/Utf8.h (a character is
// one valid sequence: no overlong forms, no surrogates, nothing above
// U+10FFFF), but fast on text of any script: sixteen bytes at a time with
// byte shuffles where the processor has them (a character at a time costs
// more than reading the file when most characters are beyond ASCII), else
// through core's Utf8Validator.
#pragma once

#include <cstddef>
#include <memory>

#include "text/Utf8.h"

namespace tev {

class LoadedUtf8Check {
public:
    // useVectors false: the character-at-a-time check (tests of both).
    explicit LoadedUtf8Check(bool useVectors = true);
    ~LoadedUtf8Check();
    void feed(const unsigned char* bytes, std::size_t count);
    // False once an error is seen (up to the last whole block fed).
    bool stillValid() const { return valid_; }
    // After the last piece: whether everything fed was valid and no
    // sequence was left open.
    bool finish();

private:
    struct Vectors;
    std::unique_ptr<Vectors> vectors_;  // none where the processor lacks the shuffles
    bool valid_ = true;
    Utf8Validator fallback_;
};

}  // namespace tev
