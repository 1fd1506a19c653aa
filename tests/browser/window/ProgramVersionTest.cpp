// The one version of CMakeLists.txt, as the about box, the bug report, the automation object
// and --version give it.
#include "browser/window/ProgramVersion.h"

#include "browser/automation/AutomationApi.h"
#include "browser/dialogs/BugReport.h"
#include "browser/dialogs/SmallDialogs.h"
#include "browser/window/MainOptionIndexes.h"
#include "settings/WendlarixOptions.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

#include "browser/automation/WindowAutomation.h"

namespace {

// Takes the version from the project() line with a pattern of digits and dots, so "VERSION 1.2.3"
// gives "1.2.3". Either failure returns a text starting with '<', which no captured version can,
// so the caller needs to test only that character.
QString VersionOfCMakeLists()
{
    QFile F(QStringLiteral(WLX_SOURCE_ROOT "/CMakeLists.txt"));
    if (!F.open(QIODevice::ReadOnly))
        return QStringLiteral("<no CMakeLists.txt>");
    const auto M = QRegularExpression(QStringLiteral(R"(project\(Wendlarix VERSION ([0-9.]+))"))
                       .match(QString::fromUtf8(F.readAll()));
    return M.hasMatch() ? M.captured(1) : QStringLiteral("<no version>");
}

class ProgramVersionTest : public MainWindowFixture {};

}  // namespace

TEST_F(ProgramVersionTest, OneVersionEverywhere)
{
    const QString Version = VersionOfCMakeLists();
    ASSERT_FALSE(Version.startsWith(u'<')) << Version.toStdString();
    EXPECT_EQ(WendlarixVersionText(), Version);

    TfrmAbout About;
    EXPECT_EQ(About.labelVersion->text(), QStringLiteral("version: ") + Version);

    const QStringList Report = BugReportTemplate(ProgramFacts(), QString(), QString()).split(QStringLiteral("\r\n"));
    // Guards the read of Report[1] below, since a report that splits into too few lines ends the
    // test here.
    ASSERT_GT(Report.size(), 2);
    EXPECT_TRUE(Report[1].startsWith(QStringLiteral("バグレポート Wendlarix %1 (").arg(Version))) << Report[1].toStdString();

    auto Main = NewWindow();
    Main->MainOptions()->General->SetBoolean(OptionIndex::GeneralAllowScript, true);
    TWindowAutomation Context(*Main);
    TAPI Api(Context);
    // The number is the version with its dots dropped: "1.2.3" is expected as 123.
    EXPECT_EQ(Api.GetVersion(), QString(Version).remove(u'.').toInt());
    Main.reset();

    QProcess Program;
    Program.start(QStringLiteral(WLX_WENDLARIX_EXE), {QStringLiteral("--version")});
    // False when the program did not start or still runs after two minutes, so exit code and
    // output are read only from a finished run.
    ASSERT_TRUE(Program.waitForFinished(120000));
    EXPECT_EQ(Program.exitCode(), 0);
    // Compares the whole standard output, so an extra line printed there fails too.
    EXPECT_EQ(QString::fromLocal8Bit(Program.readAllStandardOutput()), QStringLiteral("Wendlarix %1\n").arg(Version));
}
