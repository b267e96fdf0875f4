// Reading profiles as other systems and other versions leave them, and
// setting aside one that cannot be read without ever replacing a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProfileFile.h"
#include "tests/support/TempFiles.h"

namespace tev::test {
namespace {

// Every case starts from a profile holding Old/Entry, so each parse, even a failing one, must
// clear the earlier entries.
TEST(ProfileFileRead, ForeignLineEndsAndByteOrderMarkAreReadAndWhatCannotBeReadIsAnError)
{
    // Each body line holds section, key and the bytes as hex, and 616263 must read back as abc.
    const std::string body = "YAX TabSize 04000000\nYAX Name 616263\n";
    struct Case {
        const char* what;
        std::string text;
        int code;
        std::size_t entries;
    };
    const std::string crlf = "TEV-PROFILE 1\r\nYAX TabSize 04000000\r\nYAX Name 616263\r\n";
    // A TEV-PROFILE header of version 1 comes first. CR LF endings, a UTF-8 byte-order mark, a
    // missing last line feed and empty input are all accepted. Any version above 1 gives
    // kErrNewerProfile, while no header, version 0, binary data or UTF-16 gives kErrNotAProfile.
    const Case cases[] = {
        {"as written", "TEV-PROFILE 1\n" + body, 0, 2},
        {"CR LF line ends", crlf, 0, 2},
        {"byte-order mark", "\xEF\xBB\xBFTEV-PROFILE 1\n" + body, 0, 2},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF" + crlf, 0, 2},
        {"no line end after the last line", "TEV-PROFILE 1\nYAX TabSize 04000000", 0, 1},
        {"empty file", "", 0, 0},
        {"only a byte-order mark and blank lines", "\xEF\xBB\xBF\n\r\n", 0, 0},
        {"newer format", "TEV-PROFILE 2\n" + body, kErrNewerProfile, 0},
        {"much newer format", "TEV-PROFILE 17\r\n" + body, kErrNewerProfile, 0},
        {"no header", body, kErrNotAProfile, 0},
        {"header of version 0", "TEV-PROFILE 0\n" + body, kErrNotAProfile, 0},
        {"binary garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12), kErrNotAProfile, 0},
        {"a UTF-16 text", std::string("\xff\xfeT\0E\0V\0", 8), kErrNotAProfile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFile p;
        p.set("Old", "Entry", "x");
        EXPECT_EQ(p.parse(c.text), c.code);
        EXPECT_EQ(p.size(), c.entries);
        EXPECT_EQ(p.find("Old", "Entry"), nullptr);
        // Only the cases that read the whole body have the Name key.
        if (c.entries == 2) {
            ASSERT_NE(p.find("YAX", "Name"), nullptr);
            EXPECT_EQ(*p.find("YAX", "Name"), (ProfileFile::Bytes{'a', 'b', 'c'}));
        }
    }
}

// read returns system errors as errno values, such as EISDIR for a folder, and format errors as
// their own codes. ProfileErrorText gives the text for either kind.
TEST(ProfileFileRead, ReadReportsWhyAFileCannotBeRead)
{
    TempDir dir;
    WriteFile(dir / "newer.ini", "TEV-PROFILE 2\n");
    WriteFile(dir / "crlf.ini", "TEV-PROFILE 1\r\nYAX K 01\r\n");
    ASSERT_EQ(::mkdir((dir / "folder.ini").c_str(), 0700), 0);
    ProfileFile p;
    EXPECT_EQ(p.read(dir / "newer.ini"), kErrNewerProfile);
    EXPECT_EQ(p.read(dir / "none.ini"), ENOENT);
    EXPECT_EQ(p.read(dir / "folder.ini"), EISDIR);
    // A successful read after failed ones holds only this file's one entry.
    EXPECT_EQ(p.read(dir / "crlf.ini"), 0);
    EXPECT_EQ(p.size(), 1u);
    EXPECT_EQ(ProfileErrorText(kErrNewerProfile), "it was written by a newer version of Tev");
    EXPECT_EQ(ProfileErrorText(kErrNotAProfile), "it is not a Tev settings file");
    EXPECT_EQ(ProfileErrorText(EACCES), "Permission denied");
}

// TEV.INI.unreadable already exists, so the first set-aside takes the -2 suffix and each later one
// takes the next free number, giving -2, -3 and -4.
TEST(ProfileFileSetAside, KeepsTheFileUnderAFreeNameAndNeverReplacesOne)
{
    TempDir dir;
    const std::string path = dir / "TEV.INI";
    WriteFile(dir / "TEV.INI.unreadable", "kept earlier");
    std::vector<std::string> kept;
    for (int round = 1; round <= 3; ++round) {
        WriteFile(path, "garbage " + std::to_string(round));
        std::string keptAs;
        ASSERT_EQ(SetProfileAside(path, keptAs), 0);
        kept.push_back(keptAs);
        // The original name is free afterwards, and the kept file has the written content.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadFile(keptAs), "garbage " + std::to_string(round));
    }
    EXPECT_EQ(kept, (std::vector<std::string>{path + ".unreadable-2", path + ".unreadable-3", path + ".unreadable-4"}));
    // The file that held the plain name keeps its earlier content.
    EXPECT_EQ(ReadFile(dir / "TEV.INI.unreadable"), "kept earlier");

    std::string keptAs;
    // Setting aside a file that does not exist gives ENOENT.
    EXPECT_EQ(SetProfileAside(dir / "missing.ini", keptAs), ENOENT);
}

}  // namespace
}  // namespace tev::test
