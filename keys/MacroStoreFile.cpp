/*
 * Writes the macro store as little-endian binary, reads it back with a check on every field, and
 * manages the store file at start-up and exit. EncodeMacroStore writes the fields by value.
 * DecodeMacroStore reads the same fields through Reader and refuses the whole input at the first
 * broken rule. LoadMacroStore reads the file with readStoreFile and decodes it into Macros();
 * gLoaded is reset there and set to Macros() after each successful save. SaveMacroStoreIfChanged
 * writes only when Macros() differs from gLoaded. gUntouchable holds a damaged file the load could
 * not set aside, and SaveMacroStore refuses that path.
 */
#include "keys/MacroStoreFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/ProgramState.h"
#include "settings/SettingsSnapshot.h"
#include "commands/CommandTable.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "platform/ProgramReset.h"
#include "platform/ProfileFile.h"
#include "platform/SafeFile.h"
#include "platform/Shell.h"

namespace tev {

namespace {

// The decoder compares these bytes exactly; any other first eight bytes refuse the input as no
// store.
constexpr std::string_view kMagic = "TEVMACR1";
constexpr const char* kTitle = "Macros";

// Example: 0x01020304 is written as the bytes 04 03 02 01.
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// at_ never passes b_.size(), so b_.size() - at_ is the count of bytes left and cannot wrap. A
// read either takes all its bytes or leaves at_ unchanged.
class Reader {
public:
    explicit Reader(std::string_view bytes) : b_(bytes) {}

    bool u32(std::uint32_t& v)
    {
        if (b_.size() - at_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
        at_ += 4;
        return true;
    }
    // The u32 bits are reinterpreted, so 0xFFFFFFFF reads back as -1.
    bool i32(std::int32_t& v)
    {
        std::uint32_t u;
        if (!u32(u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool bytes(std::size_t n, std::string_view& out)
    {
        if (b_.size() - at_ < n) return false;
        out = b_.substr(at_, n);
        at_ += n;
        return true;
    }
    bool atEnd() const { return at_ == b_.size(); }

private:
    std::string_view b_;
    std::size_t at_ = 0;
};

// Accepts the typed-character id, any id from FirstBindingMacro up (not checked against any
// binding file), or an id that has a catalogue row.
bool knownCommand(CommandId id)
{
    return id == cmd::TypedCharacter || id >= cmd::FirstBindingMacro || CommandRowOf(id) != nullptr;
}

// Whole items, exactly filling the block.
bool wellFormedArgument(std::string_view block)
{
    // Reading item by item fails when the last item is cut short or its length runs past the
    // block.
    const auto* p = reinterpret_cast<const unsigned char*>(block.data());
    ArgReader r(std::span<const unsigned char>(p, block.size()));
    while (!r.atEnd())
        if (!r.item()) return false;
    return true;
}

// Sets why and returns no store, so each check reads as a single return.
std::optional<MacroStore> fail(std::string& why, std::string text)
{
    why = std::move(text);
    return std::nullopt;
}

}  // namespace

std::string EncodeMacroStore(const MacroStore& store)
{
    std::string out(kMagic);
    // The header fields go in the order count, recordIndex, currentMacro; the decoder requires
    // recordIndex to equal count - 1.
    putU32(out, static_cast<std::uint32_t>(store.macros.size()));
    putU32(out, static_cast<std::uint32_t>(store.recordIndex()));
    putU32(out, static_cast<std::uint32_t>(store.currentMacro));
    for (const RecordedMacro& m : store.macros) {
        // Names are cut to the 48 bytes the decoder accepts.
        const std::string name = CutMacroName(m.name);
        putU32(out, static_cast<std::uint32_t>(name.size()));
        out += name;
        // Steps past kMaxRecordedSteps are not written, which matches the decoder's limit.
        const std::size_t steps = std::min(m.steps.size(), kMaxRecordedSteps);
        putU32(out, static_cast<std::uint32_t>(steps));
        for (std::size_t i = 0; i < steps; ++i) {
            const RecordedStep& s = m.steps[i];
            putU32(out, static_cast<std::uint32_t>(s.command));
            putU32(out, static_cast<std::uint32_t>(s.count));
            putU32(out, static_cast<std::uint32_t>(s.keyCode));
            putU32(out, static_cast<std::uint32_t>(s.character));
            // A length of 0 stands for no argument, and no bytes follow it.
            const std::size_t length = s.argument ? s.argument->bytes().size() : 0;
            putU32(out, static_cast<std::uint32_t>(length));
            if (length) out.append(reinterpret_cast<const char*>(s.argument->bytes().data()), length);
        }
    }
    return out;
}

std::optional<MacroStore> DecodeMacroStore(std::string_view bytes, std::string& why)
{
    // The size is checked before anything is parsed.
    if (bytes.size() > kMaxMacroStoreBytes) return fail(why, "it is larger than the largest store");
    Reader r(bytes);
    std::string_view magic;
    if (!r.bytes(kMagic.size(), magic) || magic != kMagic) return fail(why, "it is no macro store of this program");
    std::uint32_t count = 0, recordIndex = 0, current = 0;
    if (!r.u32(count) || !r.u32(recordIndex) || !r.u32(current)) return fail(why, "it is cut short");
    // count >= 1 is checked here first, so count - 1 on the next line cannot wrap.
    if (count < 1 || count > kMaxMacros) return fail(why, "its number of macros is impossible");
    if (recordIndex != count - 1) return fail(why, "its recording slot is not the last macro");
    if (current >= count) return fail(why, "its current macro does not exist");
    MacroStore store;
    // A default MacroStore holds one empty slot. Clearing it lets the loop build exactly count
    // macros.
    store.macros.clear();
    store.currentMacro = current;
    for (std::uint32_t m = 0; m < count; ++m) {
        RecordedMacro macro;
        std::uint32_t nameLength = 0;
        std::string_view name;
        if (!r.u32(nameLength)) return fail(why, "it is cut short");
        if (nameLength > kMaxMacroNameLength) return fail(why, "a macro name is too long");
        if (!r.bytes(nameLength, name)) return fail(why, "it is cut short");
        if (name.find('\0') != std::string_view::npos) return fail(why, "a macro name holds a NUL byte");
        macro.name.assign(name);
        std::uint32_t stepCount = 0;
        if (!r.u32(stepCount)) return fail(why, "it is cut short");
        if (stepCount > kMaxRecordedSteps) return fail(why, "a macro has too many steps");
        // Each step takes at least 20 bytes: a count beyond what is left
        // is refused before anything is reserved for it.
        if (stepCount > bytes.size() / 20) return fail(why, "it is cut short");
        // Example: a 1000-byte input allows at most 50 steps in any one macro.
        macro.steps.reserve(stepCount);
        for (std::uint32_t i = 0; i < stepCount; ++i) {
            RecordedStep s;
            std::uint32_t length = 0;
            // Each step has five 4-byte fields, 20 bytes before its argument.
            if (!r.i32(s.command) || !r.i32(s.count) || !r.i32(s.keyCode) || !r.i32(s.character) || !r.u32(length))
                return fail(why, "it is cut short");
            if (!knownCommand(s.command)) return fail(why, "a step names no command");
            if (length) {
                std::string_view block;
                if (!r.bytes(length, block)) return fail(why, "it is cut short");
                if (!wellFormedArgument(block)) return fail(why, "a step's argument is malformed");
                // The argument bytes are copied out of the input, so the store does not refer to
                // the caller's buffer.
                s.argument = CommandArgs(std::vector<unsigned char>(block.begin(), block.end()));
            }
            macro.steps.push_back(std::move(s));
        }
        store.macros.push_back(std::move(macro));
    }
    // Bytes after the last macro refuse the whole input.
    if (!r.atEnd()) return fail(why, "it runs on after its last macro");
    return store;
}

std::string MacroStorePath()
{
    const std::string& name = CurrentProgram().MacroFileName;
    // A name starting with '/' is used as it is; any other name is joined to the configuration
    // folder.
    if (!name.empty() && name.front() == '/') return name;
    return JoinPath(ConfigDir(), name);
}

namespace {

// 0 with the bytes, ENOENT without a file, or the error.
int readStoreFile(const std::string& path, std::string& bytes)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and the S_ISREG check
    // then refuses it. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st {};
    int error = 0;
    // The fstat size check refuses a large file early. The read loop checks the size again because
    // the file can grow after fstat.
    if (::fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = kErrNotRegularFile;
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxMacroStoreBytes) error = EFBIG;
    char buffer[65536];
    while (!error) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read broken by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        else if (n == 0) break;
        else if (bytes.size() + static_cast<std::size_t>(n) > kMaxMacroStoreBytes) error = EFBIG;
        else bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The descriptor is closed on every path after a successful open; 0 means bytes holds the
    // whole file.
    return error;
}

// A store that could be neither read nor set aside is never overwritten.
std::string gUntouchable;
// The store as the last load left it.
MacroStore gLoaded;

// kErrNotRegularFile has its own text; every other code goes to ProfileErrorText.
std::string errorText(int code)
{
    if (code == kErrNotRegularFile) return "it is no regular file";
    return ProfileErrorText(code);
}

}  // namespace

std::string LoadMacroStore(const std::string& path)
{
    // Everything is reset before reading, so every failure path leaves an empty store and no
    // earlier untouchable mark.
    Macros() = MacroStore{};
    gLoaded = MacroStore{};
    gUntouchable.clear();
    std::string bytes;
    const int error = readStoreFile(path, bytes);
    // A missing file is the normal first run: empty store, no message.
    if (error == ENOENT) return {};
    std::string why;
    if (error) why = errorText(error);
    else if (std::optional<MacroStore> loaded = DecodeMacroStore(bytes, why)) {
        Macros() = std::move(*loaded);
        return {};
    }
    std::string message = "The macro store " + path + " cannot be read: " + why + ".";
    std::string keptAs;
    // A file that is not regular is never renamed. That file, and any file that could not be set
    // aside, goes into gUntouchable so the exit does not overwrite it.
    if (error != kErrNotRegularFile && SetProfileAside(path, keptAs) == 0)
        message += " It was kept as " + keptAs + ", and the editor starts without macros.";
    else {
        message += " The editor starts without macros and leaves the file as it is.";
        gUntouchable = path;
    }
    shell().showMessage(-1, kTitle, message, MessageIcon::Warning);
    return message;
}

int SaveMacroStore(const std::string& path)
{
    // The untouchable path returns EEXIST with no message.
    if (path == gUntouchable) return EEXIST;
    // EEXIST from EnsureDirectory only means the folder is already there.
    if (const int e = EnsureDirectory(DirName(path)); e != 0 && e != EEXIST) {
        shell().showMessage(-1, kTitle, "The macros could not be saved to " + path + ": " + errorText(e) + ".",
                            MessageIcon::Error);
        return e;
    }
    const int error = ReplaceFile(path, EncodeMacroStore(Macros()));
    if (error != 0)
        shell().showMessage(-1, kTitle, "The macros could not be saved to " + path + ": " + errorText(error) + ".",
                            MessageIcon::Error);
    // gLoaded moves only on success, so after a failed save the store still counts as changed and
    // SaveMacroStoreIfChanged tries again.
    if (error == 0) gLoaded = Macros();
    return error;
}

int SaveMacroStoreIfChanged(const std::string& path)
{
    // MacroStore equality compares the macros and currentMacro only; the recording flag does not
    // count.
    if (Macros() == gLoaded) return 0;
    return SaveMacroStore(path);
}

namespace {
// The reset at kLayerKeys forgets the untouchable path and the last saved store.
const ResetRegistration kReset{kLayerKeys, [] {
    gUntouchable.clear();
    gLoaded = MacroStore{};
}};
}  // namespace

}  // namespace tev
