#include "browser/window/MainServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A colour index outside 0..3 neither writes past the four colours nor reads from beyond them.
TEST(MainServicesTest, SideBarCaptionColoursIgnoreIndexesOutsideTheFour)
{
    TSideBarCaptionResources R;
    EXPECT_EQ(R.GetColor(0), clActiveCaption);
    EXPECT_EQ(R.GetColor(1), clActiveCaption);
    EXPECT_EQ(R.GetColor(3), clInactiveCaption);
    EXPECT_TRUE(R.Gradient);
    EXPECT_TRUE(R.ActiveFont.Font.bold());
    EXPECT_EQ(R.ActiveFont.Font.pointSize(), 9);
    for (int Bad : {-1, 4, 1000})
        R.SetColor(Bad, clRed);
    for (int I = 0; I < 4; ++I)
        EXPECT_NE(R.GetColor(I), clRed) << I;
    EXPECT_EQ(R.GetColor(4), clNone);
    R.SetColor(2, clRed);
    EXPECT_EQ(R.GetColor(2), clRed);
}

TEST(MainServicesTest, ToolbarFileNamesAndPresetNames)
{
    const QString Data = QStringLiteral("/data/");
    const std::pair<QString, QString> Cases[] = {
        {QString(), QStringLiteral("/data/Toolbar.ini")},
        {QStringLiteral("Mine.tbp"), QStringLiteral("/data/Mine.tbp")},
        {QStringLiteral("/elsewhere/"), QStringLiteral("/elsewhere/Toolbar.ini")},
        {QStringLiteral("/elsewhere/x.ini"), QStringLiteral("/elsewhere/x.ini")},
        {QStringLiteral("C:\\t\\y.tbp"), QStringLiteral("C:/t/y.tbp")},
    };
    for (const auto& [Name, Want] : Cases)
        EXPECT_EQ(ResolveToolbarFileName(Name, Data), Want) << Name.toStdString();

    QTemporaryDir Dir;
    for (const char* N : {"b.tbp", "a.tbp", "c.ini"}) {
        QFile F(Dir.filePath(QString::fromLatin1(N)));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    QDir(Dir.path()).mkdir(QStringLiteral("folder.tbp"));
    TWideStringList Names;
    ListPresetNames(Dir.path() + QStringLiteral("/*.tbp"), Names);
    ASSERT_EQ(Names.Count(), 2);
    EXPECT_EQ(Names.Strings(0), QStringLiteral("a"));
    EXPECT_EQ(Names.Strings(1), QStringLiteral("b"));
}

// Without a main window every answer is the fixed default.
TEST(MainServicesTest, WithoutAWindowTheDefaultsAnswer)
{
    TMainServices* S = MainServices();
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->FindAction(QStringLiteral("actionOpenNewBrowser")), nullptr);
    EXPECT_EQ(S->MainOptions(), nullptr);
    EXPECT_EQ(S->BrowserSecuritiesToText(0x41), QStringLiteral("S-----V"));
    EXPECT_TRUE(S->AcceptToolbarCommand(10000));
    EXPECT_FALSE(S->AcceptToolbarCommand(9999));
    EXPECT_TRUE(S->GetCustomizableToolbars().empty());
}
