/*
 * Turns the port name of the settings into a print target. ListPrintQueues asks lpstat for the
 * queue names and the default queue, and puts the default first. ResolvePrintTarget checks a port
 * name against that list, then maps LPT1 to LPT6 to the default queue, and otherwise treats the
 * name as a file path. A path ending in ".pdf" is a PDF target. PrintWouldReplaceFile tells
 * whether the target path is already an existing regular file.
 */
#include "print/PrintTarget.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/Paths.h"
#include "print/ProgramRun.h"

namespace tev {

namespace {

std::string trimmed(const std::string& s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isOldPortName(const std::string& name)
{
    const std::string n = lower(name);
    // The test ignores case. "LPT1" becomes "lpt1": four characters, the "lpt" prefix and a digit
    // from 1 to 6, so it matches. "lpt7" and "lpt10" do not.
    return n.size() == 4 && n.rfind("lpt", 0) == 0 && n[3] >= '1' && n[3] <= '6';
}

}  // namespace

PrintQueues ListPrintQueues()
{
    PrintQueues q;
    const ProgramOutcome list = RunProgram({"lpstat", "-e"}, -1, 3000);
    if (list.exitCode == 0) {
        std::istringstream in(list.output);
        std::string line;
        while (std::getline(in, line)) {
            line = trimmed(line);
            // Lines that contain a space are skipped, so only one-word queue names are kept.
            if (!line.empty() && line.find(' ') == std::string::npos) q.names.push_back(line);
        }
    }
    const ProgramOutcome def = RunProgram({"lpstat", "-d"}, -1, 3000);
    if (def.exitCode == 0) {
        const std::size_t colon = def.output.find(':');
        // The text after the first colon, trimmed, is the default. "system default destination:
        // office" gives "office".
        if (colon != std::string::npos) q.defaultQueue = trimmed(def.output.substr(colon + 1));
    }
    auto at = std::find(q.names.begin(), q.names.end(), q.defaultQueue);
    // The rotate moves the default to the front and keeps the order of the others, so [a, b, c]
    // with default c becomes [c, a, b]. A default that is not in the list is cleared.
    if (at != q.names.end()) std::rotate(q.names.begin(), at, at + 1);
    else q.defaultQueue.clear();
    return q;
}

bool ResolvePrintTarget(const std::string& port, const PrintQueues& queues, PrintTarget& target, std::string& error)
{
    const std::string name = trimmed(port);
    if (name.empty()) {
        error = "No printer queue or file name is given.";
        return false;
    }
    // An exact queue name comes before the LPT mapping and file paths.
    if (std::find(queues.names.begin(), queues.names.end(), name) != queues.names.end()) {
        target = {PrintTargetKind::Queue, name};
        return true;
    }
    if (isOldPortName(name)) {
        if (queues.defaultQueue.empty()) {
            error = "There is no default print queue to print to " + name + ".";
            return false;
        }
        target = {PrintTargetKind::Queue, queues.defaultQueue};
        return true;
    }
    std::string full;
    // When FullPathName fails, the name is used as given.
    if (FullPathName(name, full) != 0) full = name;
    const std::string l = lower(name);
    // The test ignores case, so "Out.PDF" counts. The name must be longer than four characters, so
    // a bare ".pdf" is a plain file.
    const bool pdf = l.size() > 4 && l.compare(l.size() - 4, 4, ".pdf") == 0;
    target = {pdf ? PrintTargetKind::Pdf : PrintTargetKind::File, full};
    return true;
}

bool PrintWouldReplaceFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace tev
