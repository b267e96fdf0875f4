// A syntax definition: the word tables read from one definition file
// (*.SYN), sorted and indexed by first byte once, then never changed.
// Definitions are shared between documents and threads as
// shared_ptr<const SyntaxDefinition>; nothing writes to one after it is
// built, so readers need no lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

// Foreground colour index in bits 0-3, background in bits 4-7; equal
// halves draw that foreground on the normal text background.
using SyntaxAttr = std::uint8_t;

struct SyntaxWord {
    std::string text;        // as stored: upper case when read case-insensitively
    SyntaxAttr attr = 0;
    // Keywords: coloured inside longer words too. To-end-of-line words: a
    // comment word (ends the pass, and no range opens after it on its line).
    bool flag = false;
};

struct SyntaxPair {
    std::string start;
    std::string end;         // never empty
    SyntaxAttr attr = 0;
    bool multiLine = false;  // tracked over lines as a highlight range
    bool endOverlapsItself = false;  // the end word has a border ("**", "'''")
};

// Entries [first, last] of a table that begin with one byte; first -1: none.
struct IndexSlot {
    std::int32_t first = -1;
    std::int32_t last = -1;
};
using FirstByteIndex = std::array<IndexSlot, 256>;

struct SyntaxDefinition {
    std::string name;                    // the file name the bindings use
    std::vector<SyntaxWord> keywords;    // sorted by text
    std::vector<SyntaxWord> toEndOfLine; // sorted by text
    std::vector<SyntaxPair> pairs;       // sorted by start word, a word before its prefixes
    std::vector<SyntaxWord> symbols;     // grouped by first byte, file order within a group
    FirstByteIndex keywordIndex;
    FirstByteIndex toEndOfLineIndex;
    FirstByteIndex pairIndex;
    FirstByteIndex symbolIndex;
    bool caseInsensitive = false;
    unsigned char literal = 0;           // 0: none
    bool anyMultiLine = false;
};

// The palette position of a definition file as a colour index (6 and 7
// change places).
int SyntaxColourIndex(int position);

// A problem met while reading a definition file.
struct SyntaxFileMessage {
    int line = 0;        // 1-based line of the file
    std::string text;
    bool fatal = false;  // the definition is not usable
};

struct SyntaxParse {
    std::shared_ptr<const SyntaxDefinition> definition;  // null when a fatal message was given
    std::vector<SyntaxFileMessage> messages;
};

constexpr const char* kSyntaxErrorTitle = "Syntax highlighting control file error";
constexpr const char* kObsoleteHeaderText =
    "@INSENS_KEYWORD and @INSENS_WORDTOEOL are no longer used. Use @CASE_INSENSITIVE header instead. See online help.";
constexpr const char* kMissingEndWordText = "Error in pair list: End word is missing.";
// Longest piece of a line taken at once, and longest word.
constexpr std::size_t kSyntaxPieceLength = 79;
constexpr std::size_t kSyntaxWordLength = 40;

// Parses the text of a definition file called `name`. Pure: any bytes give
// a definition or a fatal message, never a crash.
SyntaxParse ParseSyntaxText(std::string_view text, const std::string& name);

}  // namespace tev
