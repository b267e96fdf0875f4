// Runs commands by name on a buffer and compares the outcome with a
// fixture: the text with the cursor and block marked in it.
//
// Marked texts: '|' is the cursor, '[' and ']' the begin and end of a
// normal block; the markers are not part of the text (fixtures avoid these
// three characters in their texts).
//
// Commands, one string each:
//   "CursorDown"        a command by its catalogue name (any case)
//   "CursorDown:3"      with a count of 3 (3 merged repeats of the key)
//   "Type:abc"          the characters typed one by one (cmd::TypedCharacter)
//   "InsertString=xy"   with a text argument block in its request
//   "RepeatNextCommand#3"  with a 32-bit number argument block in its request
//   "!ro" "!rw" "!printing" "!insert" "!overwrite"   change the state between commands
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/EditBuffer.h"
#include "commands/Dispatcher.h"
#include "platform/ProgramReset.h"

namespace tev::test {

struct CommandFixture {
    const char* name;
    // Space-separated: ro printing viewer hex digits overwrite noindent
    // spaces (UseTabChar off) nofill (OptimalFill off) persistent crlf
    // tab=N rows=N cols=N margin=N (right margin); wrap (word wrap
    // reflowing paragraphs), wrapline (word wrap of the cursor line only);
    // noafter (CursorAfterBlock off) indent=N style=N (FrameDrawStyle);
    // utf8 (the text is UTF-8); highsep (the word separators take bytes
    // 0xAB and 0xBB too); full: the store takes the text for one of the
    // largest it can hold (keep the cursor inside the text: nothing may be
    // read beyond it).
    const char* options;
    const char* before;
    std::vector<std::string> commands;
    const char* after;
    Column column = 0;         // expected cursor column; 0: that of the marker
    const char* status = "";   // expected status text of the last command; "": any
    Column startColumn = 0;    // cursor column before (a virtual column); 0: that of the marker
};

// Test output names the fixture.
void PrintTo(const CommandFixture& f, std::ostream* os);

// A text with its markers taken out.
struct MarkedText {
    std::string text;
    Pos cursor = 0;
    Pos blockBegin = -1;
    Pos blockEnd = -1;
};
MarkedText ParseMarked(const std::string& marked);
// The buffer's text with its cursor and block marked.
std::string Marked(EditBuffer& b);

// Applies the options (settings, program state, buffer state) and loads the
// marked text with its cursor and block.
void Prepare(EditBuffer& b, const std::string& options, const std::string& marked, Column startColumn);
// Runs one command string; the status of the command.
CommandStatus RunNamed(EditBuffer& b, const std::string& command);

// Runs a whole fixture and checks the result.
::testing::AssertionResult RunFixture(const CommandFixture& f);


}  // namespace tev::test
