/*
 * Keeps the last search operation in a file-level variable that a layer-6 reset clears, and reads
 * and writes the shared find and replace settings: two ten-entry histories with a current index,
 * and the option fields. ApplyFindArgument reads the texts of an argument block, adds them to
 * their histories and then applies its options string. FindArgumentOf builds a block in the same
 * order from the fields, encoding each option that differs from its default as a letter and ending
 * with the repeat count.
 */
#include "search/FindState.h"

#include <limits>

#include "platform/ProgramReset.h"

namespace tev {

namespace {

SearchOperation gLastOperation = SearchOperation::None;

constexpr int kLayerSearch = 6;
const ResetRegistration kReset{kLayerSearch, [] { gLastOperation = SearchOperation::None; }};

// An index outside 0..9, such as -1 for a history never filled, gives "" rather than reading out
// of range.
std::string currentOf(const std::array<std::string, 10>& history, std::int32_t index)
{
    if (index < 0 || index >= 10) return {};
    return history[static_cast<std::size_t>(index)];
}

}  // namespace

SearchOperation LastSearchOperation()
{
    return gLastOperation;
}

void SetLastSearchOperation(SearchOperation op)
{
    gLastOperation = op;
}

void AddToHistory(std::array<std::string, 10>& history, std::int32_t& index, const std::string& text)
{
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!history[i].empty() && history[i] == text) {
            index = static_cast<std::int32_t>(i);
            return;
        }
    }
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (history[i].empty()) {
            history[i] = text;
            index = static_cast<std::int32_t>(i);
            return;
        }
    }
    // All ten are used: every entry moves down one, entry 0 is dropped, and the text takes entry
    // 9, which becomes current.
    for (std::size_t i = 1; i < history.size(); ++i) history[i - 1] = std::move(history[i]);
    history.back() = text;
    index = static_cast<std::int32_t>(history.size() - 1);
}

std::string CurrentFindText(const FindAndReplace& f)
{
    return currentOf(f.FindHistory, f.FindIndex);
}

std::string CurrentReplaceText(const FindAndReplace& f)
{
    return currentOf(f.ReplaceHistory, f.ReplaceIndex);
}

void ApplyFindOptions(FindAndReplace& f, std::string_view options)
{
    // Every options string starts from these defaults; ReplaceAll is not reset, so an 'A' from an
    // earlier call stays in force.
    f.CaseSensitive = 1;
    f.PromptOnReplace = 1;
    f.WholeWords = 0;
    f.EscapeCharacters = 0;
    f.Direction = 1;
    f.Scope = 2;
    f.Origin = 1;
    f.RegularExpressions = 0;
    f.RepeatCount = 1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const char c = options[i];
        if (c >= '0' && c <= '9') {
            // A count of any number of digits: saturates rather than wraps.
            std::int64_t v = 0;
            // Clamping at each digit keeps v at most max*10+9, which fits in 64 bits;
            // "99999999999" ends as 2147483647.
            for (; i < options.size() && options[i] >= '0' && options[i] <= '9'; ++i)
                v = std::min<std::int64_t>(v * 10 + (options[i] - '0'), std::numeric_limits<std::int32_t>::max());
            f.RepeatCount = static_cast<std::int32_t>(v);
            // The inner loop leaves i on the first non-digit; stepping back lets the outer loop
            // read it, so "3B" sets the count 3 and then backward.
            --i;
            continue;
        }
        switch (c) {
        case 'A': case 'a': f.ReplaceAll = 1; break;
        case 'B': case 'b': f.Direction = 2; break;
        case 'D': case 'd': f.Origin = 2; break;
        case 'E': case 'e': f.EscapeCharacters = 1; break;
        case 'G': case 'g': f.RegularExpressions = 1; break;
        case 'N': case 'n': f.PromptOnReplace = 0; break;
        case 'S': case 's': f.Scope = 1; break;
        case 'U': case 'u': f.CaseSensitive = 0; break;
        case 'W': case 'w': f.WholeWords = 1; break;
        default: break;
        }
    }
}

std::optional<std::string> ApplyFindArgument(FindAndReplace& f, const CommandArgs& argument, bool replace)
{
    ArgReader r(argument);
    const std::optional<std::string> find = r.text();
    std::optional<std::string> replacement;
    if (replace) replacement = r.text();
    // The options may be left out: the argument defaults apply.
    std::optional<std::string> options = r.atEnd() ? std::optional<std::string>("") : r.text();
    // Malformed: a text that could not be read, a failed reader, or items left after the options.
    if (!find || (replace && !replacement) || !options || r.failed() || !r.atEnd()) return std::nullopt;
    // Returns "" before any history or option changes, so the state stays as it was.
    if (find->empty()) return find;
    AddToHistory(f.FindHistory, f.FindIndex, *find);
    if (replace) AddToHistory(f.ReplaceHistory, f.ReplaceIndex, *replacement);
    ApplyFindOptions(f, *options);
    return find;
}

CommandArgs FindArgumentOf(const FindAndReplace& f, const std::string& find, const std::string* replacement)
{
    std::string options;
    if (!f.CaseSensitive) options += 'U';
    if (f.WholeWords) options += 'W';
    if (f.EscapeCharacters) options += 'E';
    if (f.RegularExpressions) options += 'G';
    if (f.Direction == 2) options += 'B';
    if (f.Origin == 2) options += 'D';
    if (f.Scope == 1) options += 'S';
    // A find keeps the replace's prompt setting as the dialog left it.
    if (!f.PromptOnReplace) options += 'N';
    // The count always ends the string: not case sensitive, backward, count 2 gives "UB2".
    options += std::to_string(f.RepeatCount);
    CommandArgs args;
    args.addText(find);
    if (replacement) args.addText(*replacement);
    args.addText(options);
    return args;
}

}  // namespace tev
