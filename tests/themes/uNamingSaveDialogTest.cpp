#include "themes/uNamingSaveDialog.h"

#include <gtest/gtest.h>

TEST(NamingSaveDialog, NamesAreTrimmedAndThoseThatLeaveTheFolderRefused)
{
    struct Case {
        const char* Name;
        const char* Accepted;  // empty: refused
    };
    const Case Cases[] = {
        {"  Blue  ", "Blue"}, {"\tテーマ\r\n", "テーマ"}, {"a.b", "a.b"},
        {"", ""}, {"   ", ""}, {"../x", ""}, {"a/b", ""}, {"a\\b", ""}, {"..", ""}, {"a\x01" "b", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QString Message;
        const QString Name = CheckPresetName(QString::fromUtf8(C.Name), Message);
        EXPECT_EQ(Name, QString::fromUtf8(C.Accepted));
        EXPECT_EQ(Message.isEmpty(), !Name.isEmpty());
    }
    EXPECT_EQ(PresetFileName(QStringLiteral("/d/theme.archive/"), QStringLiteral("Blue"), QStringLiteral(".cab")),
              QStringLiteral("/d/theme.archive/Blue.cab"));
    EXPECT_EQ(ReadOnlyPresetMessage(QStringLiteral("Blue")), QStringLiteral("Blueは読み込み専用属性のファイルです。"));
    EXPECT_EQ(ReplacePresetMessage(QStringLiteral("Blue")), QStringLiteral("Blueは存在します。置き換えますか？"));
}
