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
#include <unordered_map>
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

// The words of a table by their bytes, so that the words that begin at a
// position of a line are found by reading the line there, one step per
// byte (at most kSyntaxWordLength), however many words the table holds.
// A node is a word's prefix; it knows the first entry of the table (the
// lowest index) whose whole text it is, and the first such entry with
// its flag set.
class WordTrie {
public:
    static constexpr std::int32_t kNone = -1;
    struct Node {
        std::int32_t first = kNone;
        std::int32_t firstFlagged = kNone;
    };

    // Entries go in by rising index; empty texts are left out.
    void add(std::string_view text, std::int32_t index, bool flag);
    // The node after `node` (0: the root) and byte c, or kNone.
    std::int32_t child(std::int32_t node, unsigned char c) const
    {
        if (node == 0) return rootChildren_[c];
        const auto it = edges_.find(edgeKey(node, c));
        return it == edges_.end() ? kNone : it->second;
    }
    const Node& node(std::int32_t n) const { return nodes_[static_cast<std::size_t>(n)]; }
    bool empty() const { return nodes_.size() == 1; }

private:
    static std::uint64_t edgeKey(std::int32_t node, unsigned char c)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(node)) << 8) | c;
    }

    std::vector<Node> nodes_{Node{}};
    std::array<std::int32_t, 256> rootChildren_ = filled();
    std::unordered_map<std::uint64_t, std::int32_t> edges_;

    static std::array<std::int32_t, 256> filled()
    {
        std::array<std::int32_t, 256> a;
        a.fill(kNone);
        return a;
    }
};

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
    WordTrie keywordTrie;
    WordTrie symbolTrie;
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
