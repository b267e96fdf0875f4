// Export of a recorded macro as a command macro of a key binding file (a
// MACRO ... END block), which the user can then bind to a key.
//
// Only what reads back identically is written; the rest is left out and
// listed. A key binding file has no escapes, so a double quote or a NUL
// byte cannot stand in a text; a step that calls a command macro of the
// key binding file, or a command without a name, cannot be named in a
// file of its own. Typed characters are written as quoted texts (read
// back as InsertString steps); a cursor motion that merged n keystrokes
// is written as RepeatNextCommand( n ) before it. The macro's name is made
// a word the parser reads back: blanks, tabs and every character that
// would end a word become "_", an empty name is "Unnamed", and it is cut
// to the 29 characters a macro name keeps.
#pragma once

#include <string>
#include <vector>

#include "keys/Macros.h"

namespace tev {

struct MacroExport {
    std::string text;                  // the file's contents; lines end in CR LF
    std::string name;                  // the name as written
    std::vector<std::string> leftOut;  // one line per step or name change the file does not keep
};

MacroExport ExportMacroText(const RecordedMacro& macro);

// Writes the export to `path` atomically. Returns 0 or the error code;
// `result` tells what was written and what was left out.
int ExportMacroAsKbd(const RecordedMacro& macro, const std::string& path, MacroExport& result);

}  // namespace tev
