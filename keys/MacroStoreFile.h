// The macro store file: every recorded macro, named or not, kept between
// runs in the configuration folder ("Macros.Tev", another name with -M).
//
// Format (all numbers little-endian; no padding; nothing after the end):
//
//   magic          8 bytes  "TEVMACR1"
//   count          u32      macros, the recording slot included: 1 .. kMaxMacros
//   recordIndex    u32      always count - 1 (the recording slot is the last)
//   currentMacro   u32      the macro PlayMacro plays: < count
//   count times, in index order:
//     nameLength   u32      0 .. 48
//     name         nameLength bytes, no NUL
//     stepCount    u32      0 .. kMaxRecordedSteps
//     stepCount times, in order:
//       command    i32      -1 (a typed character), a command of the
//                           catalogue, or 500 and above (a command macro)
//       count keyCode character  3 x i32  the request the step was given
//       argLength  u32      0: no argument; otherwise the bytes of the
//                           argument block that follow, which must be
//                           whole items (a u32 length, then that many
//                           bytes) filling exactly argLength bytes
//
// Every field is written from its value, nothing from memory as it lies,
// so the file holds no addresses and no stale bytes. A file that breaks
// any of these rules, is cut short or runs on, is refused whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "keys/Macros.h"

namespace tev {

constexpr std::size_t kMaxMacroStoreBytes = std::size_t{256} << 20;

std::string EncodeMacroStore(const MacroStore& store);
// The store the bytes describe, or why they describe none.
std::optional<MacroStore> DecodeMacroStore(std::string_view bytes, std::string& why);

// The store file of this run: the configuration folder and the macro
// store file name (absolute names are taken as they are).
std::string MacroStorePath();

// Start-up: reads the store file into Macros(). No file: the empty store,
// silently. A file that cannot be read or is damaged is renamed aside (its
// name with ".unreadable" appended) so that the exit does not overwrite
// it, the user is told once through the shell, and the store starts
// empty. Returns the message shown, empty when there was none.
std::string LoadMacroStore(const std::string& path);

// Exit: writes Macros() atomically (platform/SafeFile.h). A failure is
// told through the shell and leaves the old file as it was; returns 0 or
// the error code.
int SaveMacroStore(const std::string& path);
// The exit's save: writes only when the store differs from what
// LoadMacroStore read (a run that recorded nothing leaves no file behind).
int SaveMacroStoreIfChanged(const std::string& path);

}  // namespace tev
