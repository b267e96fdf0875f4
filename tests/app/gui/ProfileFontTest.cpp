// The editor font through the profile: a face and size it names are
// shown as they stand, and a size set with Ctrl and the wheel is there
// again at the next start.
#include <QFontDatabase>
#include <QFontInfo>
#include <QWheelEvent>

#include "settings/SettingsStore.h"
#include "commands/CommandCatalogue.h"
#include "tests/app/gui/GuiTestSupport.h"
#include "view/gui/EditorFont.h"

namespace tev::test {
namespace {

using ProfileFontTest = GuiTest;

// A new start: the built-in settings, then the profile.
void restartWith(const std::string& profile)
{
    gSettings = Settings{};
    LoadSettings(profile, "", IsToolbarCommand);
}

TEST_F(ProfileFontTest, AProfileFaceAndSizeAreShownAndAWheelSizeIsStored)
{
    const QStringList fixed = FixedPitchFamilies();
    ASSERT_FALSE(fixed.isEmpty());
    const std::string profile = dir / "profile.ini";
    gSettings.FontName.assign(fixed.last().toStdString());
    gSettings.FontSize = 13;
    ASSERT_EQ(SaveSettings(profile, ""), 0);
    restartWith(profile);
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    EditWindow* edit = frame(0).view()->editWindow();
    EXPECT_EQ(QFontInfo(edit->editorFont()).family(), fixed.last());
    EXPECT_EQ(QFontInfo(edit->editorFont()).pointSize(), 13);

    const QPointF at(10, 10);
    QWheelEvent up(at, edit->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &up);
    ASSERT_EQ(SaveSettings(profile, ""), 0);
    restartWith(profile);
    EXPECT_EQ(QString::fromStdString(gSettings.FontName.str()), fixed.last());
    EXPECT_EQ(gSettings.FontSize, 15);
}

TEST_F(ProfileFontTest, AProfileWithoutAFontFollowsTheDesktop)
{
    const std::string profile = dir / "profile.ini";
    gSettings.TabSize = 4;  // a profile with other settings
    ASSERT_EQ(SaveSettings(profile, ""), 0);
    restartWith(profile);
    EXPECT_TRUE(FontLeftAtDefault());
    WriteFile(dir / "a.txt", "text\n");
    open({"a.txt"});
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontInfo shown(frame(0).view()->editWindow()->editorFont());
    EXPECT_TRUE(shown.fixedPitch());
    EXPECT_EQ(shown.pointSize(), desktop.pointSize() > 0 ? desktop.pointSize() : QFontInfo(desktop).pointSize());
}

}  // namespace
}  // namespace tev::test
