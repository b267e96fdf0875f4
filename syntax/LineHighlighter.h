// Colours one display line by a definition's word tables: symbols, then
// keywords, then words to the end of the line, then pairs, each pass
// overwriting the one before (but no pair starts inside a comment).
// Stateless: a comment that is not closed on
// its line is coloured to the line's end only (multi-line pairs are
// tracked over the text by the range watcher).
#pragma once

#include <array>

#include "syntax/SyntaxDefinition.h"

namespace tev {

// A byte per value: true for word separators (the WordSeparators setting).
using SeparatorTable = std::array<bool, 256>;
SeparatorTable CurrentSeparators();

// Overwrites the attributes of recognised runs of text[0, length).
void HighlightLine(const SyntaxDefinition& def, const SeparatorTable& separators, const unsigned char* text,
                   SyntaxAttr* attrs, int length);

// Whether the match [s, e) of a line of n bytes stands as a whole word:
// a separator (or the line's end) beside it, or a separator at its own
// edge, on both sides.
inline bool IsWholeWord(const SeparatorTable& sep, const unsigned char* text, int n, int s, int e)
{
    const bool left = s == 0 || sep[text[s - 1]] || sep[text[s]];
    const bool right = e >= n || sep[text[e]] || sep[text[e - 1]];
    return left && right;
}

}  // namespace tev
