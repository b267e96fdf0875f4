// The recent-file list: ten names, most recent first, kept in the profile.
#pragma once

#include <string>

namespace tev {

// A named document's file was loaded: its name moves to the top (found
// entries move, nothing is duplicated; with ten entries the oldest drops).
// An unnamed document changes nothing. Names that do not fit the
// profile's 260-byte field are left out. Every window's menu is told.
void UpdateRecentFiles(const std::string& name, bool named);

}  // namespace tev
