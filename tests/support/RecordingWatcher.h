// A BufferWatcher that records every announcement as a line of text, with
// the thread it came on, for tests.
#pragma once

#include <string>
#include <vector>

#include "text/BufferWatcher.h"
#include "text/EditBuffer.h"

namespace tev::test {

class RecordingWatcher : public BufferWatcher {
public:
    std::vector<std::string> calls;

    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    void textChanged(EditBuffer&, const BufferChange& c) override
    {
        calls.push_back("textChanged " + std::to_string(c.from.value) + " " + std::to_string(c.to.value) + " " +
                        std::to_string(c.line.value) + " " + std::to_string(c.lineDelta.value));
    }
    void wholeTextChanged(EditBuffer&) override { calls.push_back("wholeTextChanged"); }
    void modifiedChanged(EditBuffer& b) override { calls.push_back("modifiedChanged " + std::to_string(b.modified)); }
    void emptied(EditBuffer&) override { calls.push_back("emptied"); }
};

}  // namespace tev::test
