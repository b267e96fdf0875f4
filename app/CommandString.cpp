/*
 * Turns a command string into a CommandStringRequest and then acts on it. ParseCommandString cuts
 * the string at any NUL, splits it with SplitCommandString and sorts each item into options
 * (readOption) or file names; nothing global changes at that stage. ProcessCommandRequest then
 * writes the pending line and column and the layout and hex flags into gProgram, enters each -D
 * folder, and opens or brings forward one document per file. The pending line and column are used
 * up by the first document that takes them. When nothing new ends up open, an unnamed document is
 * opened.
 */
#include "app/CommandString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <unistd.h>

#include "app/CommandLine.h"
#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"
#include "text/Types.h"
#include "documents/Documents.h"
#include "documents/DocumentWindows.h"
#include "documents/FileErrors.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// One option item into the request; letters of other senders (newer or
// older) are not ours and are passed over.
void readOption(std::string_view item, CommandStringRequest& request)
{
    // A lone "-" has no option letter, so it is skipped.
    if (item.size() < 2) return;
    const std::string_view value = item.substr(2);
    // The cast keeps bytes above 0x7F from reaching toupper as negative values. Example: "-c42"
    // gives 42, which is then clamped to 1..kMaxColumn.
    switch (std::toupper(static_cast<unsigned char>(item[1]))) {
    case '3': request.olderLayout = true; break;
    case 'C': request.column = std::clamp(ReadOptionNumber(value), 1, kMaxColumn); break;
    case 'D':
        if (!value.empty()) request.directories.emplace_back(value);
        break;
    case 'H': request.hexOnOpen = true; break;
    // Line 0 is no line either: the first line.
    case 'L': request.line = std::max<std::int64_t>(ReadOptionLine(value), 1); break;
    case 'R': request.readOnly = true; break;
    default: break;
    }
}

// Only -2 is translated, to the last active slot; any other value is passed through as the parent.
int parentFor(int requestingSlot)
{
    return requestingSlot == -2 ? gProgram.LastActiveSlot : requestingSlot;
}

}  // namespace

// Every separator starts a new item, so an empty string gives one empty item. "a\x01\x01b" gives
// "a", "" and "b", and a trailing separator gives a trailing empty item; ParseCommandString skips
// the empty ones.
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

// ReadOptionLine is already bounded by kMaxTextLength; this clamp narrows the result to int32, so
// a negative value stays negative.
std::int32_t ReadOptionNumber(std::string_view text)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ReadOptionLine(text), std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

// Digits are read only after blanks and a single sign; "-L 12x" yields 12 and "+-3" yields 0.
std::int64_t ReadOptionLine(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    // Once v reaches kMaxTextLength/10, the result is pinned at kMaxTextLength, so v*10 is never
    // computed past that bound and cannot overflow int64.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = v >= kMaxTextLength / 10 ? kMaxTextLength : std::min<std::int64_t>(v * 10 + (text[i] - '0'), kMaxTextLength);
    return negative ? -v : v;
}

CommandStringRequest ParseCommandString(std::string_view commands)
{
    // find returns npos when there is no NUL, and substr(0, npos) keeps the whole string.
    commands = commands.substr(0, commands.find('\0'));
    CommandStringRequest request;
    for (std::string& item : SplitCommandString(commands)) {
        if (item.empty()) continue;
        if (item[0] == '-') readOption(item, request);
        else request.files.push_back(std::move(item));
    }
    return request;
}

int ProcessCommandString(const std::string& commands, int requestingSlot, int mode)
{
    return ProcessCommandRequest(ParseCommandString(commands), requestingSlot, mode);
}

int ProcessCommandRequest(const CommandStringRequest& request, int requestingSlot, int mode)
{
    // The options act before any file, wherever they stand.
    gProgram.PendingLine = request.line.value_or(1);
    gProgram.PendingColumn = request.column.value_or(1);
    if (request.olderLayout) gProgram.NewShellLayout = 0;
    if (request.hexOnOpen) gProgram.HexOnOpen = 1;
    PublishSettings();
    // A relative name after a failed -D would open, and later save, a file
    // in a folder nobody meant.
    bool folderFailed = false;
    // The folders are entered one after another with chdir, so each relative -D is resolved
    // against the one before it. The process's working directory stays changed after this call,
    // and a failure does not stop the remaining folders.
    for (const std::string& dir : request.directories) {
        if (::chdir(dir.c_str()) == 0) continue;
        shell().showMessage(-1, "File load error:",
                            "Cannot change to the folder " + dir + ": " + FileErrorText(errno) +
                                ". Files named relative to it are not opened.",
                            MessageIcon::Error);
        folderFailed = true;
    }

    int opened = 0;
    std::vector<std::string> notOpened;  // no slot left
    for (const std::string& item : request.files) {
        // Items are never empty, so item[0] exists. Absolute names are still opened after a failed
        // folder.
        if (folderFailed && item[0] != '/') continue;
        if (item.size() > kMaxPathName) {
            ShowFileError(-1, "File load error:", ENAMETOOLONG);
            continue;
        }
        // When the full path cannot be formed, the name as given is looked up instead.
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
        // A file with no free slot is kept for one combined message, and the remaining files are
        // still tried.
        const int slot = FirstFreeSlot();
        if (slot < 0) {
            notOpened.push_back(item);
            continue;
        }
        auto record = NewDocumentRecord(slot, parentFor(requestingSlot));
        // -R makes read-only the files this request names, not the windows
        // open already (a second start hands its request over).
        record->readOnly = request.readOnly ? 1 : 0;
        OpenDocumentWindow(std::move(record), item, mode != kOpenNamed);
        ++opened;
    }

    if (!notOpened.empty()) {
        std::string text = std::to_string(notOpened.size()) + (notOpened.size() == 1 ? " file was" : " files were") +
                           " not opened: " + std::to_string(kUserSlotCount) +
                           " documents are open, as many as Tev holds at once.";
        for (const std::string& f : notOpened) text += "\n" + f;
        shell().showMessage(-1, "File load error:", text, MessageIcon::Error);
    }
    bool anyOpen = false;
    // Documents opened earlier, not only by this request, count here.
    for (int s = 0; s < kUserSlotCount; ++s) anyOpen = anyOpen || SlotInUse(s);
    // A new unnamed document opens when nothing is open, or when this request opened nothing
    // (every file skipped or refused), provided a slot is free.
    if (anyOpen && opened > 0) return 1;
    if (const int slot = FirstFreeSlot(); slot >= 0) {
        // The unnamed document gets the last active slot as parent only while that slot is in use,
        // else -1.
        const int parent = SlotInUse(gProgram.LastActiveSlot) ? gProgram.LastActiveSlot : -1;
        OpenDocumentWindow(NewDocumentRecord(slot, parent), kNoName, true);
    }
    return 1;
}

}  // namespace tev
