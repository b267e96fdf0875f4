// A process killed while it writes the macro store leaves the old store or
// the new one, whole, and nothing beside it. The writer is a child process
// that saves two stores in turn until it is killed; the kills land at
// random moments of its saves.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "keys/MacroStoreFile.h"
#include "keys/Macros.h"
#include "platform/ProgramReset.h"
#include "tests/support/TempFiles.h"

namespace tev {
namespace {

MacroStore storeOf(char letter, std::size_t steps)
{
    MacroStore s;
    s.macros.front().name = std::string(1, letter);
    for (std::size_t i = 0; i < steps; ++i)
        s.macros.front().steps.push_back(
            RecordedStep{cmd::InsertString, 0, 0, 0, CommandArgs().addText(std::string(20, letter))});
    return s;
}

TEST(MacroStoreKillTest, AKilledSaveLeavesTheOldOrTheNewStoreWhole)
{
    ResetProgramState();
    test::TempDir dir;
    const std::string path = dir.path() + "/Macros.Tev";
    const MacroStore a = storeOf('a', 60000);
    const MacroStore b = storeOf('b', 70000);
    Macros() = a;
    ASSERT_EQ(SaveMacroStore(path), 0);

    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                Macros() = i % 2 ? a : b;
                SaveMacroStore(path);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(1000, 60000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string why;
        const std::optional<MacroStore> read = DecodeMacroStore(bytes, why);
        ASSERT_TRUE(read) << "round " << round << ": " << why;
        EXPECT_TRUE(*read == a || *read == b) << round;
        // A kill between naming the finished temporary file and renaming
        // it over the store leaves that file, bearing the killed writer's
        // number; the next save removes it (checked below). Anything else
        // is a fault.
        const std::string leftover = ".Macros.Tev.tev-" + std::to_string(child) + "-";
        for (const std::string& name : test::FileNames(dir.path()))
            EXPECT_TRUE(name == "Macros.Tev" || (name.rfind(leftover, 0) == 0 && name.size() == leftover.size() + 6))
                << round << ": " << name;
    }
    ASSERT_EQ(SaveMacroStore(path), 0);
    EXPECT_EQ(test::FileNames(dir.path()), std::vector<std::string>{"Macros.Tev"});
    ResetProgramState();
}

}  // namespace
}  // namespace tev
