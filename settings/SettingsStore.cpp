/*
 * Moves the settings between the live records (gSettings, gProfile) and profile files of keyed
 * byte values under kProfileApplication, and decides which files on disk may be read or replaced.
 * LoadSettings applies the global and then the local profile through ApplyProfile, so local keys
 * override global ones, then publishes the result. SaveSettings encodes everything once with
 * BuildProfile and writes each path only after the existing file reads as a profile and, for the
 * local one, passes OpenTrustedLocalProfile. HandleUnreadableProfiles turns a load's errors and
 * refusals into messages.
 */
#include "settings/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

#include "settings/ProgramState.h"
#include "settings/Settings.h"
#include "settings/SettingsCodec.h"
#include "settings/SettingsSnapshot.h"
#include "platform/Paths.h"

namespace tev {

namespace {

std::string findKey(int i)
{
    // ApplyProfile and BuildProfile both build the history keys here, so reading and writing
    // always agree on the names Find0 to Find9 and Replace0 to Replace9.
    return "Find" + std::to_string(i);
}

std::string replaceKey(int i)
{
    return "Replace" + std::to_string(i);
}

// True when the text holds a byte no file name should: C0 controls, DEL.
bool hasControlBytes(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Converted to unsigned first: with a signed char a UTF-8 byte such as 0xC3 would be
        // negative and pass the < 0x20 test, refusing every non-ASCII path.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// The text with its control bytes shown as \xNN, for a message.
std::string shownWithEscapes(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            // High nibble, then low nibble: a line feed, 0x0A, is shown as \x0A.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string GlobalProfilePath()
{
    // No separator is inserted, so a relative name is appended to ProgramDir as it stands; an
    // empty ProfileName yields ProgramDir alone.
    if (!gProgram.ProfileName.empty() && gProgram.ProfileName[0] == '/') return gProgram.ProfileName;
    return gProgram.ProgramDir + gProgram.ProfileName;
}

void ApplyProfile(const ProfileFile& profile, bool local, ToolbarIdTest isToolbarCommand, const std::string& path,
                  std::vector<std::string>* refused)
{
    // An absent key gives null and its block is skipped, so a profile overrides only the values it
    // holds.
    const auto get = [&](const char* key) { return profile.find(kProfileApplication, key); };

    if (const Bytes* v = get("Settings")) {
        // Decoded into a copy, so that single members can be put back from the values in force
        // before the whole is committed.
        Settings s = gSettings;
        DecodeSettings(*v, s);
        if (local) {
            // A local profile keeps the path settings in force (from the global profile or the
            // defaults), whatever the local file says.
            s.AutosavePath = gSettings.AutosavePath;
            s.BackupPath = gSettings.BackupPath;
            s.KeyBindingFile = gSettings.KeyBindingFile;
        }
        // Earlier versions stored the default folder itself; the empty
        // setting follows the XDG variables of each run instead.
        if (s.AutosavePath.str() == StateDir()) s.AutosavePath.assign("");
        // A name with a line break or an escape in it makes folders nobody
        // can see or type; such a value is refused, not used.
        const auto refuse = [&](auto Settings::*member, const char* what) {
            // One check serves each path setting through a pointer to member; a refused value
            // reverts to what gSettings held before this profile.
            if (!hasControlBytes((s.*member).str())) return;
            if (refused)
                refused->push_back((path.empty() ? std::string("The profile") : path) + ": the " + what + " \"" +
                                   shownWithEscapes((s.*member).str()) +
                                   "\" holds control characters; it is not used.");
            s.*member = gSettings.*member;
        };
        refuse(&Settings::BackupPath, "backup path");
        refuse(&Settings::AutosavePath, "autosave path");
        refuse(&Settings::KeyBindingFile, "key binding file");
        gSettings = s;
    }
    if (const Bytes* v = get("Extensions"))
        gProfile.Extensions = std::clamp<std::int16_t>(DecodeInt16(*v, gProfile.Extensions), 0, kExtensionNameCount);
    if (const Bytes* v = get("ExtensionNames")) DecodeExtensionNames(*v, gProfile.ExtensionNames);

    auto memoSize = static_cast<std::int32_t>(gProfile.MemoText.size());
    // The memo length defaults to the text in force and, when stored, is clamped to [0,
    // kMemoLimit].
    if (const Bytes* v = get("MemoSize")) memoSize = std::clamp(DecodeInt32(*v, memoSize), 0, kMemoLimit);
    if (const Bytes* v = get("MemoText")) {
        // Example: MemoSize 10 with 40 stored bytes keeps the first 10; MemoSize 100 with 40
        // stored keeps all 40.
        const std::size_t n = std::min(static_cast<std::size_t>(memoSize), v->size());
        gProfile.MemoText = DecodeText(Bytes(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(n)));
    } else if (gProfile.MemoText.size() > static_cast<std::size_t>(memoSize)) {
        gProfile.MemoText.resize(static_cast<std::size_t>(memoSize));
    }

    if (const Bytes* v = get("FileList")) DecodeFileList(*v, gProfile.FileList);
    if (const Bytes* v = get("Colors")) DecodeColors(*v, gProfile.colors);

    std::size_t binds = gProfile.extensionBinds.size();
    if (const Bytes* v = get("ExtensionBinds"))
        binds = static_cast<std::size_t>(std::clamp(DecodeInt32(*v, static_cast<std::int32_t>(binds)), 0, kMaxExtensionBinds));
    if (const Bytes* v = get("ExtensionBind")) DecodeExtensionBinds(*v, binds, gProfile.extensionBinds);
    else gProfile.extensionBinds.resize(binds);

    if (const Bytes* v = get("Separators")) DecodeSeparators(*v, gProfile.WordSeparators);
    if (const Bytes* v = get("WindowPos")) DecodeWindowPos(*v, gProfile.windowPos);
    if (const Bytes* v = get("wwDelimitors")) DecodeSeparators(*v, gProfile.WordWrapSeparators);
    if (const Bytes* v = get("SpaceReq")) DecodeSeparators(*v, gProfile.CharsReqSpace);

    if (const Bytes* v = get("PrintSetting")) {
        PrintSettings p = gProfile.print;
        DecodePrintSetting(*v, p);
        // A local profile keeps the print port in force, as it keeps the path settings.
        if (local) p.PrintPort = gProfile.print.PrintPort;
        gProfile.print = p;
    }
    if (const Bytes* v = get("PrinterInit")) gProfile.print.PrinterInit = DecodeText(*v);
    if (const Bytes* v = get("Header")) gProfile.print.Header = DecodeText(*v);
    if (const Bytes* v = get("Footer")) gProfile.print.Footer = DecodeText(*v);

    if (const Bytes* count = get("ToolBarButtons")) {
        // The toolbar is rebuilt only when its count is stored; missing ToolBar records decode as
        // empty bytes against the clamped count.
        const std::int32_t n = std::clamp(DecodeInt32(*count, static_cast<std::int32_t>(gProfile.toolbar.size())), 0, kMaxToolbarButtons);
        const Bytes* records = get("ToolBar");
        DecodeToolbar(records ? *records : Bytes{}, static_cast<std::size_t>(n), gProfile.toolbar, isToolbarCommand);
    }

    if (const Bytes* v = get("FindAndReplace")) {
        FindAndReplace& f = gProfile.findAndReplace;
        DecodeFindAndReplace(*v, f);
        // All ten slots are rewritten, a slot with no key becoming empty; as BuildProfile stops at
        // the first empty entry, a history of A, empty, C saves as Find0 alone and reads back as A
        // and nine empty slots.
        for (int i = 0; i < 10; ++i) {
            const Bytes* find = profile.find(kProfileApplication, findKey(i));
            const Bytes* replace = profile.find(kProfileApplication, replaceKey(i));
            f.FindHistory[static_cast<std::size_t>(i)] = find ? DecodeText(*find) : std::string();
            f.ReplaceHistory[static_cast<std::size_t>(i)] = replace ? DecodeText(*replace) : std::string();
        }
    }
    if (const Bytes* v = get("MultiFind")) {
        MultiFind m = gProfile.multiFind;
        DecodeMultiFind(*v, m);
        // Refused like the path settings above, but for the global profile as well, and a local
        // profile may set it.
        if (hasControlBytes(m.SearchPath.str())) {
            if (refused)
                refused->push_back((path.empty() ? std::string("The profile") : path) + ": the search path \"" +
                                   shownWithEscapes(m.SearchPath.str()) + "\" holds control characters; it is not used.");
            m.SearchPath = gProfile.multiFind.SearchPath;
        }
        gProfile.multiFind = m;
    }
    if (const Bytes* v = get("MouseFunctions")) DecodeMouseFunctions(*v, gProfile.mouseFunctions);

    // Values that depend on another key are checked once both are in.
    if (gSettings.DefaultExtension >= std::max<int>(gProfile.Extensions, 1)) gSettings.DefaultExtension = 0;
    RepairWordSeparators(gProfile.WordSeparators);
}

ProfileFile BuildProfile()
{
    ProfileFile p;
    const auto put = [&](const std::string& key, Bytes value) { p.set(kProfileApplication, key, std::move(value)); };
    put("Settings", EncodeSettings(gSettings));
    put("Extensions", EncodeInt16(gProfile.Extensions));
    put("ExtensionNames", EncodeExtensionNames(gProfile.ExtensionNames));
    // The real text length, so on reading MemoSize cuts nothing unless the text exceeds
    // kMemoLimit.
    put("MemoSize", EncodeInt32(static_cast<std::int32_t>(gProfile.MemoText.size())));
    put("MemoText", Bytes(gProfile.MemoText.begin(), gProfile.MemoText.end()));
    put("FileList", EncodeFileList(gProfile.FileList));
    put("Colors", EncodeColors(gProfile.colors));
    put("Revision", EncodeInt32(kProgramRevision));
    put("ExtensionBinds", EncodeInt32(static_cast<std::int32_t>(gProfile.extensionBinds.size())));
    put("ExtensionBind", EncodeExtensionBinds(gProfile.extensionBinds));
    put("Separators", EncodeSeparators(gProfile.WordSeparators));
    put("WindowPos", EncodeWindowPos(gProfile.windowPos));
    put("wwDelimitors", EncodeSeparators(gProfile.WordWrapSeparators));
    put("SpaceReq", EncodeSeparators(gProfile.CharsReqSpace));
    put("PrintSetting", EncodePrintSetting(gProfile.print));
    put("PrinterInit", EncodeText(gProfile.print.PrinterInit));
    put("Header", EncodeText(gProfile.print.Header));
    put("Footer", EncodeText(gProfile.print.Footer));
    put("ToolBarButtons", EncodeInt32(static_cast<std::int32_t>(gProfile.toolbar.size())));
    put("ToolBar", EncodeToolbar(gProfile.toolbar));
    put("FindAndReplace", EncodeFindAndReplace(gProfile.findAndReplace));
    // Histories up to the first empty entry.
    for (int i = 0; i < 10; ++i) {
        const std::string& t = gProfile.findAndReplace.FindHistory[static_cast<std::size_t>(i)];
        if (t.empty()) break;
        put(findKey(i), EncodeText(t));
    }
    for (int i = 0; i < 10; ++i) {
        const std::string& t = gProfile.findAndReplace.ReplaceHistory[static_cast<std::size_t>(i)];
        if (t.empty()) break;
        put(replaceKey(i), EncodeText(t));
    }
    put("MultiFind", EncodeMultiFind(gProfile.multiFind));
    put("MouseFunctions", EncodeMouseFunctions(gProfile.mouseFunctions));
    return p;
}

int OpenTrustedLocalProfile(const std::string& path, std::string& why)
{
    why.clear();
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one, O_CLOEXEC keeps the descriptor from child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file leaves why empty, which callers take as no file rather than as distrust.
        if (errno != ENOENT) why = "it cannot be opened";
        return -1;
    }
    // Checked on the open file, so the name cannot be swapped in between.
    struct stat st {};
    // Checked in turn, the first failure giving the reason: a regular file, owned by the effective
    // user, with no group or other write bit.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) why = "it is not a regular file";
    else if (st.st_uid != ::geteuid()) why = "it is owned by another user";
    else if (st.st_mode & (S_IWGRP | S_IWOTH)) why = "others may write to it";
    if (!why.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SettingsLoad LoadSettings(const std::string& globalPath, const std::string& localPath, ToolbarIdTest isToolbarCommand)
{
    SettingsLoad result;
    ProfileFile profile;
    if (!globalPath.empty()) {
        // A missing global profile is normal and leaves no message; any other error is kept as
        // text for HandleUnreadableProfiles.
        const int e = profile.read(globalPath);
        if (e == 0) {
            ApplyProfile(profile, false, isToolbarCommand, globalPath, &result.refused);
            result.globalRead = true;
        } else if (e != ENOENT) {
            result.globalUnreadable = ProfileErrorText(e);
        }
    }
    if (!localPath.empty()) {
        // An untrusted local profile gives -1 with its reason already in localIgnored, and is not
        // read.
        const int fd = OpenTrustedLocalProfile(localPath, result.localIgnored);
        if (fd >= 0) {
            if (const int e = profile.readFrom(fd); e == 0) {
                // Applied after the global profile, so its keys win except the path and print-port
                // settings it keeps.
                ApplyProfile(profile, true, isToolbarCommand, localPath, &result.refused);
                result.localRead = true;
            } else {
                result.localUnreadable = ProfileErrorText(e);
            }
            ::close(fd);
        }
    }
    // Published whether or not either profile was read, so workers see the defaults too.
    PublishSettings();
    return result;
}

namespace {

// 0 when the profile at `path` may be replaced: it is not there, or it
// reads as a profile.
int mayReplace(const std::string& path)
{
    ProfileFile existing;
    // The whole file is parsed; ENOENT becomes 0 so a missing profile may be created, and any
    // other read error blocks the write.
    const int e = existing.read(path);
    return e == ENOENT ? 0 : e;
}

}  // namespace

int SaveSettings(const std::string& globalPath, const std::string& localPath, std::string* failure)
{
    const ProfileFile profile = BuildProfile();
    int first = 0;
    const auto written = [&](const std::string& path, int e) {
        // Only the first failure becomes the message; the code passes through. Refusals from
        // mayReplace and distrust bypass this, being reported at load.
        if (e && failure && failure->empty())
            *failure = "The settings could not be written to " + path + ": " + ProfileErrorText(e) + ".";
        return e;
    };
    if (!globalPath.empty()) {
        int e = written(DirName(globalPath), EnsureDirectory(DirName(globalPath)));
        if (!e) e = mayReplace(globalPath);
        if (!e) e = written(globalPath, profile.write(globalPath));
        first = e;
    }
    if (gSettings.SaveLocalIni && !localPath.empty()) {
        std::string why;
        const int fd = OpenTrustedLocalProfile(localPath, why);
        if (fd >= 0) ::close(fd);
        // A missing local profile passes (why empty) and is created; one present but untrusted or
        // unopenable gives EPERM and is left alone.
        int e = why.empty() ? 0 : EPERM;
        if (!e) e = mayReplace(localPath);
        if (!e) e = written(localPath, profile.write(localPath));
        // The global profile's error takes precedence in the return value.
        if (!first) first = e;
    }
    return first;
}

std::vector<std::string> HandleUnreadableProfiles(const SettingsLoad& load, const std::string& globalPath,
                                                  const std::string& localPath, bool writesBack)
{
    std::vector<std::string> messages;
    const auto handle = [&](const std::string& path, const std::string& why, bool written) {
        if (why.empty() || path.empty()) return;
        std::string text = path + " cannot be read (" + why + "). ";
        std::string keptAs;
        if (!written) {
            text += "This run uses the settings without it and leaves the file as it is.";
        } else if (const int e = SetProfileAside(path, keptAs)) {
            text += "It could not be set aside (" + ProfileErrorText(e) +
                    "), so it is left as it is and the settings of this run are not saved in it.";
        } else {
            text += "It has been kept as " + keptAs + "; this run starts without it and writes a new " + BaseName(path) +
                    " at exit.";
        }
        messages.push_back(text);
    };
    handle(globalPath, load.globalUnreadable, writesBack);
    // The local profile is written back only when SaveLocalIni says so
    // (the global profile's value: the local one was not read).
    handle(localPath, load.localUnreadable, writesBack && gSettings.SaveLocalIni);
    messages.insert(messages.end(), load.refused.begin(), load.refused.end());
    return messages;
}

}  // namespace tev
