// A BufferHost that records every call as a line of text, for tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/BufferHost.h"

namespace tev::test {

class RecordingHost : public BufferHost {
public:
    std::vector<std::string> calls;

    void clear() { calls.clear(); }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    int updates = 0;  // applyUpdate calls: one per command that painted

    // Each part of an update is recorded as a line of its own.
    void applyUpdate(const WindowUpdate& u) override
    {
        ++updates;
        const RepaintRequest& p = u.paint;
        if (p.whole) calls.push_back("repaintAll");
        if (p.lineChangePending)
            calls.push_back("repaintChange " + std::to_string(p.lineChange.line.value) + " " +
                            std::to_string(p.lineChange.pos.value) + " " + std::to_string(p.lineChange.rowDelta.value));
        if (p.hasLines())
            calls.push_back("repaintLines " + std::to_string(p.firstLine) + " " + std::to_string(p.lastLine));
        if (p.rowsScrolled != 0) calls.push_back("scrollRowImage " + std::to_string(p.rowsScrolled));
        if (p.columnsScrolled != 0) calls.push_back("scrollColumnImage " + std::to_string(p.columnsScrolled));
        if (u.paintPending) calls.push_back("processPendingRepaint");
        if (u.caret) calls.push_back("refreshCaret");
        if (u.scrollBars) calls.push_back("refreshScrollBars");
        if (u.status) calls.push_back("refreshStatus");
        if (u.menus) calls.push_back("refreshMenus");
    }
    void windowListChanged() override { calls.push_back("windowListChanged"); }
    void reportError(const std::string& text) override { calls.push_back("reportError " + text); }
    void showStatusMessage(const std::string& text) override { calls.push_back("showStatusMessage " + text); }
    void clearStatusMessage() override { calls.push_back("clearStatusMessage"); }

    // Answers of the argument dialog, taken front first; none left: cancelled.
    std::vector<std::vector<unsigned char>> dialogAnswers;
    // Called while the dialog would be open (a test looks at the document
    // from another thread there).
    std::function<void()> whileAsking;
    bool askCommandArgument(std::int32_t id, std::vector<unsigned char>& argument) override
    {
        calls.push_back("askCommandArgument " + std::to_string(id));
        if (whileAsking) whileAsking();
        if (dialogAnswers.empty()) return false;
        argument = dialogAnswers.front();
        dialogAnswers.erase(dialogAnswers.begin());
        return true;
    }
};

}  // namespace tev::test
