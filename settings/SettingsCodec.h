// The stored form of the settings records. Every record is written field
// by field at fixed byte offsets, little-endian, so the bytes never depend
// on how the compiler lays out a struct. Decoding lays the stored bytes
// over the encoding of the record's current values (a shorter value
// replaces only its leading bytes, the rest keeps what it was), reads the
// fields back, terminates every text field and brings every number into
// its allowed range, so a damaged profile can never leave an unusable
// value behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace tev {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kSettingsBytes = 940;
constexpr std::size_t kColorsBytes = 10;
constexpr std::size_t kWindowPosBytes = 36;
constexpr std::size_t kPrintSettingBytes = 280;
constexpr std::size_t kFindAndReplaceBytes = 119;
constexpr std::size_t kMultiFindBytes = 524;
constexpr std::size_t kMouseFunctionBytes = 52;
constexpr std::size_t kExtensionNameBytes = 20;
constexpr std::size_t kFileNameBytes = 260;
constexpr std::size_t kExtensionBindBytes = 280;
constexpr std::size_t kToolbarRecordBytes = 12;
constexpr std::size_t kSeparatorBytes = 40;
constexpr int kMaxToolbarButtons = 200;

Bytes EncodeSettings(const Settings& s);
void DecodeSettings(const Bytes& stored, Settings& s);
void ClampSettings(Settings& s);

Bytes EncodeColors(const Colors& c);
void DecodeColors(const Bytes& stored, Colors& c);

Bytes EncodeWindowPos(const WindowPos& w);
void DecodeWindowPos(const Bytes& stored, WindowPos& w);

// The 280-byte record; the three template texts are keys of their own.
Bytes EncodePrintSetting(const PrintSettings& p);
void DecodePrintSetting(const Bytes& stored, PrintSettings& p);

// The 119-byte record; the history texts are keys of their own.
Bytes EncodeFindAndReplace(const FindAndReplace& f);
void DecodeFindAndReplace(const Bytes& stored, FindAndReplace& f);

Bytes EncodeMultiFind(const MultiFind& m);
void DecodeMultiFind(const Bytes& stored, MultiFind& m);

Bytes EncodeMouseFunctions(const std::array<MouseFunction, kMouseFunctionCount>& m);
void DecodeMouseFunctions(const Bytes& stored, std::array<MouseFunction, kMouseFunctionCount>& m);

Bytes EncodeExtensionNames(const std::array<FixedText<20>, kExtensionNameCount>& names);
void DecodeExtensionNames(const Bytes& stored, std::array<FixedText<20>, kExtensionNameCount>& names);

Bytes EncodeFileList(const std::array<FixedText<260>, kRecentFileCount>& list);
void DecodeFileList(const Bytes& stored, std::array<FixedText<260>, kRecentFileCount>& list);

// `count` records; the vector is resized to it (new records empty).
Bytes EncodeExtensionBinds(const std::vector<ExtensionBind>& binds);
void DecodeExtensionBinds(const Bytes& stored, std::size_t count, std::vector<ExtensionBind>& binds);

// Whether an id names a command that may stand in the toolbar. The
// catalogue of commands lies above the settings, so the reader of a
// profile hands its test in (commands/CommandCatalogue.h: IsToolbarCommand).
using ToolbarIdTest = bool (*)(std::int32_t id);

// `count` records; ids that are neither a toolbar command nor a spacer are dropped.
Bytes EncodeToolbar(const std::vector<std::int32_t>& ids);
void DecodeToolbar(const Bytes& stored, std::size_t count, std::vector<std::int32_t>& ids, ToolbarIdTest isToolbarCommand);

Bytes EncodeSeparators(const FixedText<40>& text);
void DecodeSeparators(const Bytes& stored, FixedText<40>& text);
// Makes sure the word separators hold both quotes and the byte 0xFA
// (quotes go in front, 0xFA at the end) without ever passing the field:
// when there is no room, the last other separators give way.
void RepairWordSeparators(FixedText<40>& text);

Bytes EncodeInt32(std::int32_t v);
Bytes EncodeInt16(std::int16_t v);
// A stored number laid over `current` (shorter values replace the low bytes).
std::int32_t DecodeInt32(const Bytes& stored, std::int32_t current);
std::int16_t DecodeInt16(const Bytes& stored, std::int16_t current);

// A text key: the text and its NUL.
Bytes EncodeText(const std::string& text);
// The stored text up to its first NUL.
std::string DecodeText(const Bytes& stored);

}  // namespace tev
