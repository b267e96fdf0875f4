// Definition files as the program finds and keeps them: the binding of a
// file name to a definition file by its ending, and the cache of parsed
// definitions.
//
// Any thread may bind (loaders, the scratch document of a search): the
// cache is guarded, a definition is built before it is published and is
// never changed afterwards, and the messages about a file go to the main
// thread through the shell, naming the file and the line.
#pragma once

#include <memory>
#include <string>

#include "syntax/SyntaxDefinition.h"

namespace tev {

// Most distinct definitions kept; a further one is still read and used,
// only not kept (it is read again the next time it is needed).
constexpr std::size_t kSyntaxCacheSlots = 20;
// Larger definition files are refused (a definition is a few kilobytes).
constexpr std::size_t kMaxSyntaxFileBytes = 4u << 20;
constexpr const char* kSyntaxFileTooLargeText = "The syntax highlighting control file is larger than 4 MB and is not used.";

// The definition file for a document's full file name, or "" when no
// binding matches. The user's bindings (the settings) come first, then the
// built-in ones for the usual endings on Linux. An ending matches when the
// name is longer than it and ends with it, letters compared without regard
// to case; an ending "/Makefile" so binds exactly that file name.
std::string SyntaxFileFor(const std::string& fileName);

// The parsed definition of a definition file (looked for as the program's
// data files are: the user's copy first), from the cache or read now.
// Null when the file is missing or unreadable (nothing said) or has a
// fatal error (said on the main thread).
std::shared_ptr<const SyntaxDefinition> LoadSyntaxDefinition(const std::string& syntaxFile);

// Both steps for a document's file name.
std::shared_ptr<const SyntaxDefinition> SyntaxDefinitionFor(const std::string& fileName);

// The messages of a parse, shown on the main thread ("... \n<path>, line n").
void ReportSyntaxMessages(const std::string& path, const SyntaxParse& parse);

// Number of cached definitions (tests).
std::size_t CachedSyntaxDefinitions();

}  // namespace tev
