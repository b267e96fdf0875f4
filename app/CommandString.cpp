#include "app/CommandString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <unistd.h>

#include "app/CommandLine.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "core/Types.h"
#include "documents/Documents.h"
#include "documents/DocumentWindows.h"
#include "documents/FileErrors.h"
#include "platform/Paths.h"

namespace tev {

namespace {

void applyOption(const std::string& item)
{
    if (item.size() < 2) return;
    const std::string_view value = std::string_view(item).substr(2);
    switch (std::toupper(static_cast<unsigned char>(item[1]))) {
    case '3': gProgram.NewShellLayout = 0; break;
    case 'C': gProgram.PendingColumn = std::clamp(ReadOptionNumber(value), 1, kMaxColumn); break;
    case 'D':
        // An unusable directory leaves the current one; the file names then
        // fail or succeed on their own and their loads say so.
        if (!value.empty()) (void)::chdir(std::string(value).c_str());
        break;
    case 'H': gProgram.HexOnOpen = 1; break;
    // Line 0 is no line either: the first line.
    case 'L': gProgram.PendingLine = std::max(ReadOptionNumber(value), 1); break;
    case 'R': gProgram.ReadOnlyMode = 1; break;
    default: break;  // other letters are not ours (a newer or older sender)
    }
}

int parentFor(int requestingSlot)
{
    return requestingSlot == -2 ? gProgram.LastActiveSlot : requestingSlot;
}

}  // namespace

std::vector<std::string> SplitCommandString(std::string_view commands)
{
    std::vector<std::string> items;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = commands.find(kItemSeparator, at);
        items.emplace_back(commands.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return items;
}

std::int32_t ReadOptionNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = std::min(v * 10 + (text[i] - '0'), kLimit);
    }
    if (negative) return static_cast<std::int32_t>(std::max(-v, std::int64_t{std::numeric_limits<std::int32_t>::min()}));
    return static_cast<std::int32_t>(std::min(v, std::int64_t{std::numeric_limits<std::int32_t>::max()}));
}

int ProcessCommandString(const std::string& commands, int requestingSlot, int mode)
{
    gProgram.PendingLine = 1;
    gProgram.PendingColumn = 1;
    const std::vector<std::string> items = SplitCommandString(commands);
    for (const std::string& item : items) {
        if (!item.empty() && item[0] == '-') applyOption(item);
    }

    int opened = 0;
    for (const std::string& item : items) {
        if (item.empty() || item[0] == '-') continue;
        if (item.size() > kMaxPathName) {
            ShowFileError(-1, "File load error:", ENAMETOOLONG);
            continue;
        }
        if (gSettings.NoDuplicateFiles && mode != kOpenUnnamed) {
            std::string full;
            if (FullPathName(item, full) != 0) full = item;
            if (const int slot = FindDocumentByName(full); slot >= 0) {
                windows().refreshErrorList(slot);
                // As at the end of a load: the place is used up.
                windows().showDuplicate(slot, gProgram.PendingLine, gProgram.PendingColumn);
                gProgram.PendingLine = 1;
                gProgram.PendingColumn = 1;
                ++opened;
                continue;
            }
        }
        const int slot = FirstFreeSlot();
        if (slot < 0) continue;  // 25 documents open: skipped without a word
        OpenDocumentWindow(NewDocumentRecord(slot, parentFor(requestingSlot)), item, mode != kOpenNamed);
        ++opened;
    }

    bool anyOpen = false;
    for (int s = 0; s < kUserSlotCount; ++s) anyOpen = anyOpen || SlotInUse(s);
    if (anyOpen && opened > 0) return 1;
    if (const int slot = FirstFreeSlot(); slot >= 0) {
        const int parent = SlotInUse(gProgram.LastActiveSlot) ? gProgram.LastActiveSlot : -1;
        OpenDocumentWindow(NewDocumentRecord(slot, parent), kNoName, true);
    }
    return 1;
}

}  // namespace tev
