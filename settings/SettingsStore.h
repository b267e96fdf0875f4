// Reading and writing the settings profiles.
//
// The global profile (ProgramDir + ProfileName, "TEV.INI" by default) is
// read at start-up and written at every exit. The local profile
// "TevLocal.INI" in the start-up directory is read after it, key by key
// overriding the global values, and written at exit when SaveLocalIni is
// on. Every value lives under the application name "YAX".
//
// A local profile comes from whatever directory the editor is started in,
// so it is trusted only when it is a regular file owned by the user and
// writable by nobody else, and even then it never sets the settings that
// name files or folders the program writes to or reads code from
// (AutosavePath, BackupPath, PrintPort, KeyBindingFile).
//
// A profile is never replaced unless it was read (or is not there): one
// that cannot be read (another format, garbage, no read permission) is
// set aside under another name by start-up, and one that is not trusted
// is left alone. AutosavePath is stored empty while it names the default
// folder, so that the default follows the XDG variables of each run.
#pragma once

#include <string>
#include <vector>

#include "platform/ProfileFile.h"
#include "settings/SettingsCodec.h"

namespace tev {

constexpr const char* kProfileApplication = "YAX";
constexpr const char* kLocalProfileName = "TevLocal.INI";
constexpr std::int32_t kProgramRevision = 1057;

struct SettingsLoad {
    bool globalRead = false;
    bool localRead = false;
    // A local profile was there but not trusted; why, for the user.
    std::string localIgnored;
    // A profile was there but could not be read; why (ProfileErrorText).
    std::string globalUnreadable;
    std::string localUnreadable;
    // Values that were read but refused (a path with control bytes), one
    // message each; the setting keeps its earlier value.
    std::vector<std::string> refused;
};

// Main thread. Reads the global, then the local profile into gSettings
// and gProfile (which hold the defaults), and publishes them for the
// workers. An empty path skips that profile. `isToolbarCommand` tells the
// toolbar's commands from other ids.
SettingsLoad LoadSettings(const std::string& globalPath, const std::string& localPath, ToolbarIdTest isToolbarCommand);
// Writes the global profile, and the local one when SaveLocalIni is on.
// A profile that is there but cannot be read, and a local one that is not
// trusted, are left as they are (their read error, or EPERM). Failures are
// not reported (the run is over); returns 0 or the first error code.
// `failure`, when given, receives the message of a write that failed (a
// full disk, a folder that cannot be made); profiles left alone on
// purpose were reported when they were read.
int SaveSettings(const std::string& globalPath, const std::string& localPath, std::string* failure = nullptr);

// What start-up does about profiles that could not be read, and the
// messages that tell the user (once each). When the run writes the
// settings back (`writesBack`), every such profile it would write is set
// aside now (SetProfileAside), so that the new one replaces nothing; a
// profile that cannot be set aside stays, and is then never written.
std::vector<std::string> HandleUnreadableProfiles(const SettingsLoad& load, const std::string& globalPath,
                                                  const std::string& localPath, bool writesBack);
// The title those messages are shown under.
constexpr const char* kSettingsMessageTitle = "Settings:";

// The records from one profile; `local` keeps the path settings. A path
// setting holding control bytes (a line break, an escape) is refused: it
// keeps its earlier value and a message naming `path` goes to `refused`.
void ApplyProfile(const ProfileFile& profile, bool local, ToolbarIdTest isToolbarCommand, const std::string& path = {},
                  std::vector<std::string>* refused = nullptr);
// Every key in the stored order.
ProfileFile BuildProfile();

// ProgramDir + ProfileName; a ProfileName that is an absolute path (from
// -I) stands for itself.
std::string GlobalProfilePath();

// Opens a local profile for reading if it may be trusted: a descriptor,
// or -1 with the reason in `why` ("" when there is no file).
int OpenTrustedLocalProfile(const std::string& path, std::string& why);

}  // namespace tev
