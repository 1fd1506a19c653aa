/*
 * Takes the options object through a full cycle on a real file, then tries indexes it has to
 * refuse. The first object loads without a file, receives new values and saves them. The file's
 * text is checked next, and a second object loads it, so the values compared at the end can only
 * have come from disk.
 */
#include "converter/DovetraskOptions.h"

#include "converter/ConverterTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Trasklet;

TEST(DovetraskOptions, DefaultsAndFileRoundTrip)
{
    QTemporaryDir Temp;
    const QString File = Temp.path() + "/sub/trasklet.ini";
    {
        TDovetraskOptions O;
        O.LoadFromFile(File);  // no file: the declared defaults
        EXPECT_TRUE(O.GetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertToXBEL));
        EXPECT_TRUE(O.GetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertFromXBEL));
        EXPECT_EQ(O.GetInteger(DovetraskOptionIndex::Splitter1Top), 0);
        EXPECT_EQ(O.GetInteger(DovetraskOptionIndex::Splitter2Top), 0);
        EXPECT_EQ(O.GetInteger(DovetraskOptionIndex::LastPageIndex), 0);
        EXPECT_EQ(O.GetString(DovetraskOptionIndex::Output1), "");
        // Starts with another value to show that the getter overwrites it even when no plug-in was
        // ever stored.
        QString Title = "unchanged";
        O.GetLastSelectedPlugin(0, Title);
        EXPECT_EQ(Title, "");

        O.SetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertFromXBEL, false);
        O.SetInteger(DovetraskOptionIndex::Splitter1Top, 120);
        O.SetInteger(DovetraskOptionIndex::LastPageIndex, 2);
        O.SetString(DovetraskOptionIndex::Output1, "/tmp/出力/");
        O.SetString(DovetraskOptionIndex::Output2, "/b/");
        O.SetLastSelectedPlugin(0, "Sample  v1.0.1");
        O.SetLastSelectedPlugin(1, "Other  v2");
        // Only indexes 0 and 1 have a place in the file, as LastSelectedPlugin1 and
        // LastSelectedPlugin2. Setting any other one, such as 2, is dropped without an exception.
        O.SetLastSelectedPlugin(2, "ignored");
        O.SaveToFile(File);  // creates the missing folder
    }
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QString Text = TextOf(F.readAll());
    // Splitter2.Top and Placement were never set, so this also shows that saving writes untouched
    // options.
    for (const char* Line : {"[Main]", "ConfirmBeforeConvertToXBEL=", "ConfirmBeforeConvertFromXBEL=",
                             "Splitter1.Top=120", "Splitter2.Top=0", "LastPageIndex=2", "Placement=",
                             "LastSelectedPlugin1=Sample  v1.0.1", "LastSelectedPlugin2=Other  v2"})
        EXPECT_TRUE(Text.contains(QString::fromUtf8(Line))) << Line << "\n" << Text.toStdString();
    EXPECT_FALSE(Text.contains("ignored"));

    TDovetraskOptions O;
    O.LoadFromFile(File);
    EXPECT_TRUE(O.GetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertToXBEL));
    EXPECT_FALSE(O.GetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertFromXBEL));
    EXPECT_EQ(O.GetInteger(DovetraskOptionIndex::Splitter1Top), 120);
    EXPECT_EQ(O.GetInteger(DovetraskOptionIndex::LastPageIndex), 2);
    EXPECT_EQ(O.GetString(DovetraskOptionIndex::Output1), QStringLiteral("/tmp/出力/"));
    EXPECT_EQ(O.GetString(DovetraskOptionIndex::Output2), "/b/");
    QString Title;
    O.GetLastSelectedPlugin(1, Title);
    EXPECT_EQ(Title, "Other  v2");
    // An index out of range leaves the caller's string alone, unlike index 0 above, which cleared
    // it.
    Title = "kept";
    O.GetLastSelectedPlugin(5, Title);
    EXPECT_EQ(Title, "kept");
}

// Each type has its own indexes: 3 is refused for booleans and strings, 4 for integers. Setters
// raise just as getters do, so a wrong index cannot pass unnoticed.
TEST(DovetraskOptions, AnUnknownIndexRaises)
{
    TDovetraskOptions O;
    EXPECT_THROW(O.GetBoolean(0), EOptions);
    EXPECT_THROW(O.GetBoolean(3), EOptions);
    EXPECT_THROW(O.GetInteger(4), EOptions);
    EXPECT_THROW(O.GetString(3), EOptions);
    EXPECT_THROW(O.SetBoolean(3, true), EOptions);
    EXPECT_THROW(O.SetInteger(0, 1), EOptions);
    EXPECT_THROW(O.SetString(0, "x"), EOptions);
    EXPECT_THROW(O.GetFloat(1), EOptions);
}
