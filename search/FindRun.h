// One find or replace run on a document: where it starts, what it finds,
// and for a replace each replacement with its prompt. A run takes the
// document's lock for each step and lets it go between steps and while a
// prompt waits, so the window paints meanwhile; it reaches the window only
// through its RunControl (queued calls on the main thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "text/EditBuffer.h"
#include "commands/BufferJobs.h"
#include "search/FindState.h"
#include "search/Matcher.h"

namespace tev {

// Answers of the replace prompt.
enum PromptAnswer : int { kPromptReplace = 1, kPromptCancel = 2, kPromptSkip = 3, kPromptAll = 4 };

// What a run needs from the thread that runs it.
class RunControl {
public:
    virtual ~RunControl() = default;
    // Esc or the terminate command: end the run at the next step.
    virtual bool stopRequested() const = 0;
    // After a step, holding no lock: the window is to catch up.
    virtual void stepDone() = 0;
    // Runs `question` on the main thread and waits for its answer; -1 when
    // the run was stopped meanwhile.
    virtual int ask(std::function<void(std::function<void(int)> answer)> question) = 0;
    // Replacements made so far, for the status line (holding no lock).
    virtual void progress(std::int64_t replaced) {}
};

// The control of a run that is a document job.
class JobRunControl : public RunControl {
public:
    explicit JobRunControl(JobControl& job) : job_(job) {}
    bool stopRequested() const override { return job_.stopRequested(); }
    void stepDone() override { job_.stepDone(); }
    int ask(std::function<void(std::function<void(int)> answer)> question) override
    {
        return job_.ask(std::move(question));
    }

protected:
    JobControl& job_;
};

// The pattern (and for a replace the prepared replacement) that the shared
// find and replace state asks for.
struct SearchTexts {
    PreparedPattern pattern;
    std::string replacement;
};
SearchTexts PrepareSearchTexts(SearchOperation op);

struct SearchRun {
    SearchOperation operation = SearchOperation::Find;
    PreparedPattern pattern;
    std::string replacement;  // prepared (escapes expanded when asked)
    bool backward = false;
    bool blockScope = false;
    // From the start (or end) of the scope rather than from the cursor:
    // the first run after the dialog with the origin "entire scope".
    bool fromScopeStart = false;
    bool prompt = true;
    bool replaceAll = false;
    std::int32_t repeatCount = 1;  // 0: none given
    // Keep every replacement in the undo journal as one step (a document
    // of its own or the batch mode's); the scratch document of a search
    // across files keeps none: its journal is emptied after the run.
    bool journal = true;
    // Ask before a run outgrows the journal and drops its way back; without
    // a window (the batch mode) nobody can answer, and the run goes on as
    // one answered Yes would.
    bool askAtJournalLimit = true;
};

struct SearchOutcome {
    bool found = false;
    std::int64_t replaced = 0;
    bool stopped = false;       // Esc, terminate, or the prompt's Cancel
    bool undoDropped = false;   // the user chose to go on past the journal's size
};

SearchOutcome RunFind(EditBuffer& b, const SearchRun& run, RunControl& control);
SearchOutcome RunReplace(EditBuffer& b, const SearchRun& run, RunControl& control);

// The question shown for each occurrence of a replace with prompting. It
// runs on the main thread and calls `answer` with a PromptAnswer, at once
// or later. The window system installs its dialog; the default asks
// through the shell (Yes replaces, No skips, Cancel stops).
using ReplacePromptHandler = std::function<void(EditBuffer& b, TextMatch occurrence, std::function<void(int)> answer)>;
void SetReplacePrompt(ReplacePromptHandler handler);
void ShowReplacePrompt(EditBuffer& b, TextMatch occurrence, std::function<void(int)> answer);

}  // namespace tev
