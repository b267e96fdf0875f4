// The stored layout of the settings records: offsets and widths, byte for
// byte round trips, and damaged values brought back into range.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "settings/Settings.h"
#include "settings/SettingsCodec.h"

namespace tev::test {
namespace {

// Reads width little-endian bytes and sign-extends them. For example, FF FF at width 2 gives u =
// 0xFFFF and sign = 0x8000, so (0xFFFF ^ 0x8000) - 0x8000 = 0x7FFF - 0x8000 = -1.
std::int64_t ReadLe(const Bytes& b, std::size_t at, std::size_t width)
{
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < width; ++i) u |= std::uint64_t{b[at + i]} << (8 * i);
    // Sign-extend from the field's width.
    const std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
    return static_cast<std::int64_t>((u ^ sign) - sign);
}

TEST(SettingsCodec, EveryNumberSitsAtItsOffsetWithItsWidth)
{
    struct Field {
        std::size_t offset;
        std::size_t width;
        std::function<void(Settings&, std::int32_t)> set;
        std::int32_t value;
    };
    // Each value lies inside the ranges GarbageIsBroughtIntoRange checks, so decoding keeps it
    // unchanged. Examples are TabSize 13 within 2 to 16 and AutosaveSeconds 599 within 2 to 600.
    const std::vector<Field> fields = {
        {0, 4, [](Settings& s, int v) { s.TabSize = v; }, 13},
        {4, 4, [](Settings& s, int v) { s.ColumnBlocks = v; }, 1},
        {24, 4, [](Settings& s, int v) { s.DefaultExtension = v; }, 3},
        {36, 4, [](Settings& s, int v) { s.SaveLocalIni = v; }, 1},
        {44, 4, [](Settings& s, int v) { s.ShowTabs = v; }, 1},
        {128, 4, [](Settings& s, int v) { s.FontSize = v; }, 14},
        {292, 4, [](Settings& s, int v) { s.AutosaveSeconds = v; }, 599},
        {296, 4, [](Settings& s, int v) { s.WindowWidth = v; }, 132},
        {300, 4, [](Settings& s, int v) { s.WindowHeight = v; }, 50},
        {304, 4, [](Settings& s, int v) { s.UndoBufferSize = v; }, 1023999},
        {320, 4, [](Settings& s, int v) { s.RightMargin = v; }, 9999},
        {328, 4, [](Settings& s, int v) { s.EndOfLine = v; }, 1},
        {344, 4, [](Settings& s, int v) { s.SavedWindowFlags = v; }, 2048},
        {364, 4, [](Settings& s, int v) { s.WarnFileSizeMb = v; }, 1999},
        {368, 2, [](Settings& s, int v) { s.CodePage = static_cast<std::int16_t>(v); }, 850},
        {372, 4, [](Settings& s, int v) { s.NoDuplicateFiles = v; }, 0},
        {376, 4, [](Settings& s, int v) { s.MultipleInstances = v; }, 1},
        {380, 1, [](Settings& s, int v) { s.FrameDrawStyle = static_cast<std::int8_t>(v); }, 3},
        {384, 4, [](Settings& s, int v) { s.IndentSteps = v; }, 19},
        {908, 4, [](Settings& s, int v) { s.BackupExtBak = v; }, 0},
        {912, 4, [](Settings& s, int v) { s.InsertCursorStyle = v; }, 3},
        {920, 4, [](Settings& s, int v) { s.InsertCursorWidth = v; }, 33},
        {932, 4, [](Settings& s, int v) { s.OverwriteCursorHeight = v; }, 77},
        {936, 4, [](Settings& s, int v) { s.WrapCurrentLineOnly = v; }, 0},
    };
    // Each field is set alone on default settings, so a wrong offset shows up as the value missing
    // from its place.
    for (const Field& f : fields) {
        Settings s;
        f.set(s, f.value);
        const Bytes b = EncodeSettings(s);
        ASSERT_EQ(b.size(), kSettingsBytes);
        EXPECT_EQ(ReadLe(b, f.offset, f.width), f.value) << "offset " << f.offset;
        Settings back;
        DecodeSettings(b, back);
        // Decoding and encoding again must give the same bytes.
        EXPECT_EQ(EncodeSettings(back), b) << "offset " << f.offset;
    }
}

TEST(SettingsCodec, TextFieldsSitAtTheirOffsetsAndDefaultsAreAsStored)
{
    Settings s;
    s.FontName = "Mono";
    s.BackupPath = "/backups";
    s.AutosavePath = "/state/tev";
    const Bytes b = EncodeSettings(s);
    // Reads the NUL-terminated string that starts at the given offset.
    const auto text = [&](std::size_t at) { return std::string(reinterpret_cast<const char*>(b.data()) + at); };
    EXPECT_EQ(text(48), "Mono");
    EXPECT_EQ(text(132), "STANDARD.KBD");
    EXPECT_EQ(text(212), "CPP.SYN");
    EXPECT_EQ(text(388), "/backups");
    EXPECT_EQ(text(648), "/state/tev");
    // Default TabSize 8 is stored at offset 0.
    EXPECT_EQ(ReadLe(b, 0, 4), 8);
    EXPECT_EQ(ReadLe(b, 8, 4), 1);
    // The two-byte code page field holds -1 by default, which ReadLe sign-extends.
    EXPECT_EQ(ReadLe(b, 368, 2), -1);
    // The three bytes after the one-byte FrameDrawStyle at 380 are zero up to IndentSteps at 384.
    EXPECT_EQ(b[381] | b[382] | b[383], 0);
}

TEST(SettingsCodec, OtherRecordsHaveTheirSizesAndLayouts)
{
    // Fills gProfile with built-in defaults so the records below have known contents.
    SetBuiltInDefaults();
    EXPECT_EQ(EncodeColors(gProfile.colors), (Bytes{7, 0, 0, 7, 0, 1, 0, 2, 15, 0}));

    const Bytes pos = EncodeWindowPos(WindowPos{});
    ASSERT_EQ(pos.size(), kWindowPosBytes);
    EXPECT_EQ(ReadLe(pos, 8, 4), -1);

    const Bytes print = EncodePrintSetting(gProfile.print);
    ASSERT_EQ(print.size(), kPrintSettingBytes);
    EXPECT_EQ(ReadLe(print, 16, 4), 70);
    EXPECT_STREQ(reinterpret_cast<const char*>(print.data()) + 20, "LPT1");

    const Bytes far = EncodeFindAndReplace(gProfile.findAndReplace);
    ASSERT_EQ(far.size(), kFindAndReplaceBytes);
    EXPECT_EQ(far[16], 1);
    EXPECT_EQ(far[17], 2);
    EXPECT_EQ(far[18], 1);
    EXPECT_EQ(ReadLe(far, 19, 4), 1);

    const Bytes mouse = EncodeMouseFunctions(gProfile.mouseFunctions);
    ASSERT_EQ(mouse.size(), 312u);
    // Mouse records are 52 bytes each, six to the 312 bytes; this reads the field at offset 4 of
    // the second record.
    EXPECT_EQ(ReadLe(mouse, 52 + 4, 4), 0x1000);
    // The sixth record's name starts at offset 12 within it.
    EXPECT_STREQ(reinterpret_cast<const char*>(mouse.data()) + 5 * 52 + 12, "Local menu");

    EXPECT_EQ(EncodeMultiFind(gProfile.multiFind).size(), kMultiFindBytes);
    EXPECT_EQ(EncodeExtensionNames(gProfile.ExtensionNames).size(), 600u);
    EXPECT_EQ(EncodeFileList(gProfile.FileList).size(), 2600u);
    EXPECT_EQ(EncodeExtensionBinds(gProfile.extensionBinds).size(), 7u * 280);
    const Bytes toolbar = EncodeToolbar(gProfile.toolbar);
    ASSERT_EQ(toolbar.size(), 22u * 12);
    // Toolbar records are 12 bytes each; the fifth one holds the spacer.
    EXPECT_EQ(ReadLe(toolbar, 4 * 12, 4), kToolbarSpacer);
}

TEST(SettingsCodec, RandomValidRecordsRoundTripByteForByte)
{
    std::mt19937 rng(7);
    // Values are picked only inside valid ranges, so decoding never has to bring them into range
    // and the bytes can match exactly.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        Settings s;
        s.TabSize = pick(2, 16);
        s.AutoIndent = pick(0, 1);
        s.AutosaveSeconds = pick(2, 600);
        s.UndoBufferSize = pick(10000, 1024000);
        s.RightMargin = pick(2, 10000);
        s.WarnFileSizeMb = pick(1, 2000);
        s.CodePage = static_cast<std::int16_t>(pick(-1, 30000));
        s.FrameDrawStyle = static_cast<std::int8_t>(pick(1, 4));
        // A value with no range must survive unchanged.
        s.Reserved40 = pick(-100000, 100000);
        // At most 79 characters, which must come back whole.
        s.FontName.assign(std::string(static_cast<std::size_t>(pick(0, 79)), static_cast<char>(pick('A', 'Z'))));
        s.AutosavePath.assign("/" + std::string(static_cast<std::size_t>(pick(0, 258)), 'p'));
        const Bytes b = EncodeSettings(s);
        Settings back;
        DecodeSettings(b, back);
        ASSERT_EQ(EncodeSettings(back), b) << "round " << round;
        ASSERT_EQ(back.FontName.str(), s.FontName.str());
        ASSERT_EQ(back.AutosavePath.str(), s.AutosavePath.str());
    }
}

TEST(SettingsCodec, GarbageIsBroughtIntoRange)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 500; ++round) {
        // Lengths from 0 to 1200 bytes cover records both shorter and longer than full size, and
        // every decoder gets the same bytes.
        Bytes garbage(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 1200)(rng)));
        for (auto& c : garbage) c = static_cast<unsigned char>(rng());
        Settings s;
        DecodeSettings(garbage, s);
        ASSERT_GE(s.TabSize, 2);
        ASSERT_LE(s.TabSize, 16);
        ASSERT_GE(s.AutosaveSeconds, 2);
        ASSERT_LE(s.AutosaveSeconds, 600);
        ASSERT_GE(s.UndoBufferSize, kMinUndoBufferSize);
        ASSERT_LE(s.UndoBufferSize, kMaxUndoBufferSize);
        ASSERT_GE(s.RightMargin, 2);
        ASSERT_LE(s.RightMargin, 10000);
        ASSERT_TRUE(s.EndOfLine == 1 || s.EndOfLine == 2);
        ASSERT_GE(s.WarnFileSizeMb, 1);
        ASSERT_LE(s.WarnFileSizeMb, 2000);
        ASSERT_GE(s.FrameDrawStyle, 1);
        ASSERT_LE(s.FrameDrawStyle, 4);
        ASSERT_GE(s.IndentSteps, 1);
        ASSERT_LE(s.IndentSteps, 20);
        ASSERT_GE(s.DefaultExtension, 0);
        ASSERT_LT(s.DefaultExtension, kExtensionNameCount);
        ASSERT_TRUE(s.AutoIndent == 0 || s.AutoIndent == 1);
        ASSERT_GE(s.InsertCursorWidth, 1);
        ASSERT_LE(s.InsertCursorWidth, 100);
        ASSERT_LT(s.FontName.str().size(), 80u);
        ASSERT_LT(s.AutosavePath.str().size(), 260u);

        FindAndReplace f;
        DecodeFindAndReplace(garbage, f);
        ASSERT_TRUE(f.Direction == 1 || f.Direction == 2);
        ASSERT_TRUE(f.Scope == 1 || f.Scope == 2);
        ASSERT_GE(f.FindIndex, 0);
        ASSERT_LE(f.FindIndex, 9);
        ASSERT_GE(f.RepeatCount, 1);

        std::array<MouseFunction, kMouseFunctionCount> m{};
        DecodeMouseFunctions(garbage, m);
        for (const MouseFunction& mf : m) {
            ASSERT_LE(mf.Button, 3);
            ASSERT_GE(mf.Button, 0);
            ASSERT_EQ(mf.Modifiers & ~0x7000, 0);
            ASSERT_LT(mf.Name.str().size(), 40u);
        }
        std::vector<std::int32_t> toolbar;
        // The test accepts ids 0 to 136; garbage.size() / 12 records are requested.
        DecodeToolbar(garbage, garbage.size() / 12, toolbar, [](std::int32_t id) { return id >= 0 && id <= 136; });
        for (std::int32_t id : toolbar) ASSERT_TRUE(id == kToolbarSpacer || (id >= 0 && id <= 136));

        Colors c;
        DecodeColors(garbage, c);
        ASSERT_LE(c.TextForeground, 15);
        ASSERT_LE(c.RightMargin, 15);
    }
}

// The reader's test decides which ids stay; spacers always do, in their
// places, and no more than kMaxToolbarButtons records are read.
TEST(SettingsCodec, TheToolbarKeepsSpacersAndTheIdsTheTestAccepts)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> stored;
        std::size_t count;
        std::vector<std::int32_t> expected;
    };
    // The reader's test keeps only even ids.
    const auto even = [](std::int32_t id) { return id % 2 == 0; };
    const std::vector<Case> cases = {
        {"all kept", {100, kToolbarSpacer, 56}, 3, {100, kToolbarSpacer, 56}},
        {"odd ids dropped, order kept", {3, 100, kToolbarSpacer, 57, 56}, 5, {100, kToolbarSpacer, 56}},
        {"only the counted records", {100, 56, 58}, 2, {100, 56}},
        {"spacers of a count past the records", {100}, 3, {100, kToolbarSpacer, kToolbarSpacer}},
        {"the cap", std::vector<std::int32_t>(kMaxToolbarButtons + 5, 2), kMaxToolbarButtons + 5,
         std::vector<std::int32_t>(kMaxToolbarButtons, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> ids;
        DecodeToolbar(EncodeToolbar(c.stored), c.count, ids, even);
        EXPECT_EQ(ids, c.expected);
    }
}

TEST(SettingsCodec, AShortValueReplacesOnlyItsLeadingBytes)
{
    Settings s;
    s.TabSize = 4;
    s.AutosaveSeconds = 300;
    Settings stored;
    stored.TabSize = 6;
    stored.ColumnBlocks = 1;
    Bytes prefix = EncodeSettings(stored);
    // Only the first 8 bytes are kept, covering TabSize and ColumnBlocks.
    prefix.resize(8);  // TabSize and ColumnBlocks only
    DecodeSettings(prefix, s);
    EXPECT_EQ(s.TabSize, 6);
    EXPECT_EQ(s.ColumnBlocks, 1);
    // A value past the short input keeps what the Settings already held.
    EXPECT_EQ(s.AutosaveSeconds, 300);

    // Half a number: only its low bytes change.
    EXPECT_EQ(DecodeInt32(Bytes{0x34, 0x12}, 0x7F000000), 0x7F001234);
    // With no bytes, the given value is returned.
    EXPECT_EQ(DecodeInt32(Bytes{}, 77), 77);
}

TEST(SettingsCodec, WordSeparatorRepairStaysInsideTheField)
{
    // The test expects this byte as the last of the three separators checked.
    const std::string mark(1, static_cast<char>(0xFA));
    struct Case {
        std::string in;
        std::string out;
    };
    // Missing quotes go first, ' before ", and a missing mark goes last. A separator already
    // present is not added again: "'x" plus the mark only gains ".
    const std::vector<Case> cases = {
        {" ,;" + mark, "'\" ,;" + mark},
        {"\"'" + mark, "\"'" + mark},
        {"abc", "'\"abc" + mark},
        {"'x" + mark, "\"'x" + mark},
        // A field full of the three themselves: repeats give way, so the
        // one that was missing still finds room.
        {std::string(39, '"'), "'" + std::string(37, '"') + mark},
        {std::string(39, static_cast<char>(0xFA)), "'\"" + std::string(37, static_cast<char>(0xFA))},
        {std::string(20, '\'') + std::string(19, '"'), std::string(20, '\'') + std::string(18, '"') + mark},
    };
    for (const Case& c : cases) {
        // The field holds 40 bytes, so at most 39 characters plus the terminator.
        FixedText<40> t;
        t.assign(c.in);
        RepairWordSeparators(t);
        EXPECT_EQ(t.str(), c.out) << c.in;
    }
    // A full field: the repair never writes past it, and the control bytes
    // at the end stay as long as visible separators can give way.
    const std::string full = std::string(34, 'x') + "\t\r\n \t";
    FixedText<40> t;
    t.assign(full);
    ASSERT_EQ(t.str().size(), 39u);
    RepairWordSeparators(t);
    const std::string r = t.str();
    // The length stays 39: to make room for the three separators, three x's give way.
    EXPECT_EQ(r.size(), 39u);
    // The terminator in the last byte is kept.
    EXPECT_EQ(t.bytes[39], 0);
    EXPECT_EQ(r.substr(0, 2), "'\"");
    EXPECT_EQ(r.back(), static_cast<char>(0xFA));
    EXPECT_NE(r.find("\t\r\n \t"), std::string::npos);
}

}  // namespace
}  // namespace tev::test
