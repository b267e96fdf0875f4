/*
 * Binds the multi-file find and replace commands to batch handlers that run on the calling thread.
 * runBatch hands the argument block to ApplyMultiArgument, which writes the texts, options, path,
 * masks and subfolder flag into the global profile and then builds the run back from those
 * settings through MultiRunFromSettings. The run covers the one document being edited and the
 * walked files, with a FoundPrinter as sink and an InlineControl as control. A find prints its
 * listing as hits arrive; a replace prints the changed files and the count at the end. The
 * handlers hold the streams by reference, so both must outlive the registration until
 * UnregisterMultiCommands clears it.
 */
#include "search/MultiCommands.h"

#include <algorithm>
#include <cstdio>

#include "commands/CommandTable.h"
#include "search/FindState.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

namespace {

// The stop test always answers no, so a batch run ends only when its search does.
class InlineControl : public RunControl {
public:
    bool stopRequested() const override { return false; }
    void stepDone() override {}
    // No one to ask in a batch run: a replace with prompting replaces.
    int ask(std::function<void(std::function<void(int)>)>) override { return kPromptReplace; }
};

// The batch mode's listing, written as the run finds it: a file's header
// lines before its first hit, a line per hit, errors to the error stream.
// Nothing is kept but the bytes not yet written.
class FoundPrinter : public FoundSink {
public:
    // With listHits false (a replace), file and hit write nothing, while errors still reach the
    // error stream.
    FoundPrinter(std::ostream& out, std::ostream& err, bool listHits) : out_(out), err_(err), listHits_(listHits) {}

    void file(const std::string& name, std::int32_t, bool) override
    {
        if (!listHits_) return;
        // The same three header lines AppendFoundLines gives a File entry: 80 stars, the name, 80
        // dashes.
        buffer_.append(80, '*').append("\n").append(name).append("\n").append(80, '-').append("\n");
    }
    void hit(std::int32_t line, std::int32_t column, std::int64_t, const std::string& text) override
    {
        if (!listHits_) return;
        // As FoundHitLine: "(line, column): text", at most kFoundLineLimit.
        const std::size_t start = buffer_.size();
        char head[32];
        const int n = std::snprintf(head, sizeof head, "(%d, %d): ", line, column);
        buffer_.append(head, static_cast<std::size_t>(n));
        // The text gets what the head leaves of the limit: a head "(12, 5): " of 9 bytes leaves
        // kFoundLineLimit - 9 bytes of text.
        buffer_.append(text, 0, kFoundLineLimit - std::min(kFoundLineLimit, static_cast<std::size_t>(n)));
        // Trims a line whose head alone runs past the limit.
        if (buffer_.size() - start > kFoundLineLimit) buffer_.resize(start + kFoundLineLimit);
        buffer_.push_back('\n');
        // Bytes are held until 64 KiB pile up, so a long listing is written in large pieces.
        if (buffer_.size() >= kWriteAt) flush();
    }
    void error(const std::string& name, const std::string& message) override
    {
        // The pending listing is written before the error message, so the output holds every hit
        // found before the failing file.
        flush();
        err_ << "tev: " << name << ": " << message << "\n";
        ++errors_;
    }
    void flush() override
    {
        if (buffer_.empty()) return;
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    std::size_t errors() const { return errors_; }

private:
    static constexpr std::size_t kWriteAt = 1 << 16;
    std::ostream& out_;
    std::ostream& err_;
    bool listHits_;
    std::string buffer_;
    std::size_t errors_ = 0;
};

std::string replacedText(std::int64_t n)
{
    return "Replaced " + std::to_string(n) + " occurences";
}

CommandStatus runBatch(EditBuffer& b, const CommandCall& call, bool replace, std::ostream& out, std::ostream& err,
                       const std::function<std::string()>& documentName)
{
    if (!call.argument) return CommandStatus::RefusedNoArgument;
    std::optional<MultiRun> run = ApplyMultiArgument(*call.argument, replace);
    if (!run) return CommandStatus::RefusedBadArgument;
    auto printer = std::make_shared<FoundPrinter>(out, err, !replace);
    MultiSearch search(std::move(*run), printer);
    InlineControl control;
    const std::vector<RunDocument> documents{RunDocument{&b, documentName ? documentName() : std::string(), true, -1, {}}};
    RunAcrossDocuments(search, documents, control);
    printer->flush();
    const std::size_t errors = printer->errors();
    // Only a replace turns errors into a failure; a find that met errors still returns Done.
    if (replace) {
        for (const std::string& f : search.changedFiles()) out << f << "\n";
        out << replacedText(search.count()) << "\n";
        if (errors > 0) {
            b.refusal = std::to_string(errors) + (errors == 1 ? " file" : " files") + " could not be searched or written";
            return CommandStatus::Failed;
        }
    }
    out.flush();
    return CommandStatus::Done;
}

}  // namespace

MultiRun MultiRunFromSettings(SearchOperation op)
{
    const FindAndReplace& f = CurrentProfile().findAndReplace;
    MultiRun run;
    run.operation = op;
    SearchTexts texts = PrepareSearchTexts(op);
    run.pattern = std::move(texts.pattern);
    run.replacement = std::move(texts.replacement);
    run.prompt = f.PromptOnReplace != 0;
    run.path = CurrentProfile().multiFind.SearchPath.str();
    run.masks = CurrentProfile().multiFind.FileMasks.str();
    run.subfolders = CurrentProfile().multiFind.Subdirectories != 0;
    run.tabSize = CurrentSettings().TabSize;
    return run;
}

std::optional<MultiRun> ApplyMultiArgument(const CommandArgs& argument, bool replace)
{
    ArgReader r(argument);
    const std::optional<std::string> find = r.text();
    std::optional<std::string> replacement;
    if (replace) replacement = r.text();
    const std::optional<std::string> options = r.text();
    const std::optional<std::string> path = r.text();
    const std::optional<std::string> masks = r.text();
    // Each check here and below comes before the profile is written, so a malformed block leaves
    // the settings unchanged.
    if (!find || (replace && !replacement) || !options || !path || !masks || r.failed()) return std::nullopt;
    std::int32_t subfolders = 0;
    if (!r.atEnd()) {
        // A number is tried first; if it fails, the copy taken before the attempt reads the item
        // as text, where only "1" counts as set, and r moves on to the copy's position.
        ArgReader copy = r;
        if (const std::optional<std::int64_t> n = r.number()) subfolders = *n != 0;
        else if (const std::optional<std::string> t = copy.text()) subfolders = *t == "1", r = copy;
        else return std::nullopt;
    }
    if (!r.atEnd() || path->size() >= 260 || masks->size() >= 260) return std::nullopt;
    FindAndReplace& f = gProfile.findAndReplace;
    // An empty find text stays out of the histories, and its run keeps an empty pattern, so the
    // Matcher reports empty and nothing is searched.
    if (!find->empty()) {
        AddToHistory(f.FindHistory, f.FindIndex, *find);
        if (replace) AddToHistory(f.ReplaceHistory, f.ReplaceIndex, *replacement);
    }
    ApplyFindOptions(f, *options);
    gProfile.multiFind.SearchPath.assign(*path);
    gProfile.multiFind.FileMasks.assign(*masks);
    gProfile.multiFind.Subdirectories = subfolders != 0;
    // The run is built from the profile just written, so it sees the options ApplyFindOptions set.
    MultiRun run = MultiRunFromSettings(replace ? SearchOperation::Replace : SearchOperation::Find);
    if (find->empty()) run.pattern.text.clear();
    return run;
}

void RegisterBatchMultiCommands(std::ostream& out, std::ostream& err, std::function<std::string()> documentName)
{
    // The lambdas capture the streams by reference and documentName by value.
    SetCommandHandler(cmd::MultiFindText, [&out, &err, documentName](EditBuffer& b, const CommandCall& c) {
        return runBatch(b, c, false, out, err, documentName);
    });
    SetCommandHandler(cmd::MultiReplaceText, [&out, &err, documentName](EditBuffer& b, const CommandCall& c) {
        return runBatch(b, c, true, out, err, documentName);
    });
}

void UnregisterMultiCommands()
{
    SetCommandHandler(cmd::MultiFindText, nullptr);
    SetCommandHandler(cmd::MultiReplaceText, nullptr);
}

}  // namespace tev
