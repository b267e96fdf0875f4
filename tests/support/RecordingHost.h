// A BufferHost that records every call as a line of text, for tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/BufferHost.h"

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

    void repaintAll() override { calls.push_back("repaintAll"); }
    void repaintChange(TextLine line, TextPos pos, LineDelta rowDelta) override
    {
        calls.push_back("repaintChange " + std::to_string(line.value) + " " + std::to_string(pos.value) + " " +
                        std::to_string(rowDelta.value));
    }
    void repaintLines(TextLine first, TextLine last) override
    {
        calls.push_back("repaintLines " + std::to_string(first.value) + " " + std::to_string(last.value));
    }
    void scrollRowImage(std::int32_t d) override { calls.push_back("scrollRowImage " + std::to_string(d)); }
    void scrollColumnImage(std::int32_t d) override { calls.push_back("scrollColumnImage " + std::to_string(d)); }
    void hideCaret() override { calls.push_back("hideCaret"); }
    void showCaret() override { calls.push_back("showCaret"); }
    void refreshCaret() override { calls.push_back("refreshCaret"); }
    void refreshScrollBars() override { calls.push_back("refreshScrollBars"); }
    void refreshStatus() override { calls.push_back("refreshStatus"); }
    void refreshMenus() override { calls.push_back("refreshMenus"); }
    void windowListChanged() override { calls.push_back("windowListChanged"); }
    void reportError(const std::string& text) override { calls.push_back("reportError " + text); }
    void showStatusMessage(const std::string& text) override { calls.push_back("showStatusMessage " + text); }
    void clearStatusMessage() override { calls.push_back("clearStatusMessage"); }
    void processPendingRepaint() override { calls.push_back("processPendingRepaint"); }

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
