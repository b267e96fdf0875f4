/*
 * Finds the definition file for a document by the ending of its name, and loads definitions
 * through one process-wide cache guarded by a mutex. Finding, reading and parsing a file happen
 * outside the lock. The lock is taken again to publish the result: if another thread has already
 * published a definition of the same name, that one is returned, and this parse and its messages
 * are dropped. At most kSyntaxCacheSlots definitions are kept, and the program-reset hook empties
 * the cache. Messages reach the user through tasks posted to the shell.
 */
#include "syntax/SyntaxLibrary.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/ProgramReset.h"
#include "platform/Shell.h"
#include "settings/Settings.h"
#include "settings/SettingsSnapshot.h"

namespace tev {

namespace {

// The built-in endings after the user's bindings: what programmers on
// Linux expect to be coloured out of the box.
const std::pair<const char*, const char*> kBuiltInBindings[] = {
    {".hpp", "CPP.SYN"},        {".hh", "CPP.SYN"},          {".hxx", "CPP.SYN"},      {".cc", "CPP.SYN"},
    {".cxx", "CPP.SYN"},        {".c", "C.SYN"},             {".py", "PYTHON.SYN"},    {".pyw", "PYTHON.SYN"},
    {".sh", "SHELL.SYN"},       {".bash", "SHELL.SYN"},      {"/.bashrc", "SHELL.SYN"}, {"/.profile", "SHELL.SYN"},
    {"/Makefile", "MAKEFILE.SYN"}, {"/GNUmakefile", "MAKEFILE.SYN"}, {".mk", "MAKEFILE.SYN"},
    {"/CMakeLists.txt", "CMAKE.SYN"}, {".cmake", "CMAKE.SYN"}, {".rs", "RUST.SYN"},     {".go", "GO.SYN"},
    {".js", "JS.SYN"},          {".mjs", "JS.SYN"},          {".cjs", "JS.SYN"},       {".jsx", "JS.SYN"},
    {".ts", "JS.SYN"},          {".tsx", "JS.SYN"},          {".java", "JAVA.SYN"},    {".json", "JSON.SYN"},
    {".yaml", "YAML.SYN"},      {".yml", "YAML.SYN"},        {".md", "MARKDOWN.SYN"},  {".markdown", "MARKDOWN.SYN"},
    {".xml", "XML.SYN"},        {".xsd", "XML.SYN"},         {".svg", "XML.SYN"},      {".css", "CSS.SYN"},
    {".sql", "SQL.SYN"},        {".diff", "DIFF.SYN"},       {".patch", "DIFF.SYN"},
};

// Slots are searched by name one after another; nothing is ever evicted, so once the cache is
// full, further definitions are simply not stored.
struct Cache {
    std::mutex lock;
    std::vector<std::shared_ptr<const SyntaxDefinition>> slots;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// The syntax layer comes right after the keys.
const ResetRegistration kReset{kLayerKeys + 1, [] {
                                   // Documents that still hold a definition keep it alive through
                                   // their shared_ptr; only later loads read the files again.
                                   std::lock_guard g(cache().lock);
                                   cache().slots.clear();
                               }};

bool endsWithNoCase(const std::string& name, const std::string& ending)
{
    // The name must be strictly longer than the ending: "src/Makefile" matches "/Makefile", but a
    // name that equals an ending does not.
    if (name.size() <= ending.size()) return false;
    // The comparison starts from the back and folds only ASCII letters, so "main.C" matches ".c"
    // while "foo.cc" does not.
    return std::equal(ending.rbegin(), ending.rend(), name.rbegin(), [](char a, char b) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return up(a) == up(b);
    });
}

std::shared_ptr<const SyntaxDefinition> cached(const std::string& syntaxFile)
{
    std::lock_guard g(cache().lock);
    for (const auto& d : cache().slots)
        if (d->name == syntaxFile) return d;
    return nullptr;
}

}  // namespace

std::string SyntaxFileFor(const std::string& fileName)
{
    // The user's bindings are tried first and the first match wins, so they override the built-in
    // endings.
    for (const ExtensionBind& b : CurrentProfile().extensionBinds)
        if (endsWithNoCase(fileName, b.extension.str())) return b.syntaxFile.str();
    for (const auto& [ending, file] : kBuiltInBindings)
        if (endsWithNoCase(fileName, ending)) return file;
    return {};
}

void ReportSyntaxMessages(const std::string& path, const SyntaxParse& parse)
{
    for (const SyntaxFileMessage& m : parse.messages) {
        std::string text = m.text + "\n" + path + ", line " + std::to_string(m.line);
        // The text is moved into the posted task, so it outlives this call until the shell runs
        // the task.
        shell().post([text = std::move(text)] { shell().showMessage(-1, kSyntaxErrorTitle, text, MessageIcon::Error); });
    }
}

std::shared_ptr<const SyntaxDefinition> LoadSyntaxDefinition(const std::string& syntaxFile)
{
    if (syntaxFile.empty()) return nullptr;
    if (auto d = cached(syntaxFile)) return d;
    const std::string path = FindDataFile(syntaxFile);
    if (path.empty()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // Read one byte past the bound to tell a file that is too large.
    std::string text(kMaxSyntaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reaching end of file before the buffer is full sets failbit and eofbit, which is the normal
    // case, so only bad() counts as a read error here.
    if (in.bad()) return nullptr;
    text.resize(static_cast<std::size_t>(in.gcount()));
    SyntaxParse parse;
    if (text.size() > kMaxSyntaxFileBytes) parse.messages.push_back({1, kSyntaxFileTooLargeText, true});
    else parse = ParseSyntaxText(text, syntaxFile);
    if (!parse.definition) {
        ReportSyntaxMessages(path, parse);
        return nullptr;
    }
    {
        std::lock_guard g(cache().lock);
        // Another thread may have read the same file meanwhile: the first
        // one published wins, and its messages were the ones shown.
        for (const auto& d : cache().slots)
            if (d->name == syntaxFile) return d;
        // When the cache is full, the new definition is still returned to this caller but is not
        // stored.
        if (cache().slots.size() < kSyntaxCacheSlots) cache().slots.push_back(parse.definition);
    }
    // The messages are posted after the lock is released, and only for the parse that was
    // published or used.
    ReportSyntaxMessages(path, parse);
    return parse.definition;
}

std::shared_ptr<const SyntaxDefinition> SyntaxDefinitionFor(const std::string& fileName)
{
    // When no binding matches, the empty name makes LoadSyntaxDefinition return null at its first
    // check.
    return LoadSyntaxDefinition(SyntaxFileFor(fileName));
}

std::size_t CachedSyntaxDefinitions()
{
    std::lock_guard g(cache().lock);
    return cache().slots.size();
}

}  // namespace tev
