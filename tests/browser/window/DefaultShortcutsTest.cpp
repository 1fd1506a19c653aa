// The shipped shortcut table (default/DefaultShortCut.ini$ of the source tree): the window's
// first start copies it into the data folder as it is, and it reads as the table's file form.

#include "RUV/RuvStringReader.h"
#include "bookmarks/SearchEngines.h"
#include "support/DataFolder.h"
#include "support/MainWindowFixture.h"
#include "support/StoreTesting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <set>

namespace {

const QString ShippedTable = QStringLiteral(WLX_SOURCE_ROOT "/default/DefaultShortCut.ini$");

QByteArray ShippedBytes()
{
    QFile F(ShippedTable);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

struct TTableRow {
    QString Category;
    QString Caption;
    QString ShortCut;
    QString Gesture;
};

// The lines of the file as the program's text reader gives them.
QStringList ReadLines(const QString& FileName, TStrCharset& Charset)
{
    TStringReader R;
    R.OpenFile(FileName);
    Charset = R.Text()->Charset();
    QStringList Lines;
    while (!R.Eof())
        Lines.append(R.ReadLine());
    return Lines;
}

// A gesture field: "(none)" or element names joined by commas.
bool IsGestureText(const QString& Text)
{
    static const std::set<QString> Names{u"↑"_qs,       u"↓"_qs,        u"←"_qs,       u"→"_qs,
                                         u"LeftClick"_qs, u"WheelClick"_qs, u"WheelUp"_qs, u"WheelDown"_qs,
                                         u"SideL1"_qs,    u"SideL2"_qs,     u"SideR1"_qs,  u"SideR2"_qs};
    if (Text == u"(none)"_qs)
        return true;
    for (const QString& Name : Text.split(u','))
        if (!Names.count(Name.trimmed()))
            return false;
    return true;
}

class DefaultShortcutsTest : public MainWindowFixture {};

// Collects what the shortcut tables log while it lives.
class TShortcutLog {
public:
    TShortcutLog()
    {
        Current() = this;
        FPrevious = qInstallMessageHandler(&TShortcutLog::Handler);
    }
    ~TShortcutLog()
    {
        qInstallMessageHandler(FPrevious);
        Current() = nullptr;
    }
    QStringList Lines;

private:
    static TShortcutLog*& Current()
    {
        static TShortcutLog* L = nullptr;
        return L;
    }
    static void Handler(QtMsgType Type, const QMessageLogContext& Context, const QString& Msg)
    {
        if (Current() && Context.category && QByteArray(Context.category) == "wendlarix.shortcuts")
            Current()->Lines << Msg;
        else if (Current() && Current()->FPrevious)
            Current()->FPrevious(Type, Context, Msg);
    }
    QtMessageHandler FPrevious = nullptr;
};

}  // namespace

// A first start with an empty data folder finds the shipped table beside the program and leaves
// the same bytes in the data folder; the table's captions are the captions of the window's own
// commands of those names.
TEST_F(DefaultShortcutsTest, FirstStartCopiesTheShippedTable)
{
    const QByteArray Shipped = ShippedBytes();
    ASSERT_FALSE(Shipped.isEmpty()) << ShippedTable.toStdString();
    TDataFolder D;
    ASSERT_TRUE(QFile::copy(ShippedTable, D.Defaults + "DefaultShortCut.ini$"));
    ASSERT_FALSE(QFileInfo::exists(D.Data + "DefaultShortCut.ini"));
    auto Main = NewWindow();
    Main->show();
    EXPECT_EQ(ReadFileBytes(D.Data + "DefaultShortCut.ini"), Shipped);

    TStrCharset Charset = 0;
    std::map<QString, QString> Captions;
    for (const QString& Line : ReadLines(D.Data + "DefaultShortCut.ini", Charset)) {
        const QStringList F = Line.split(u'|');
        if (F.size() == 4)
            Captions[F[1].trimmed()] = F[0].trimmed();
    }
    int Compared = 0;
    for (QAction* A : Main->findChildren<QAction*>()) {
        const auto It = Captions.find(A->objectName());
        if (It == Captions.end())
            continue;
        EXPECT_EQ(A->text(), It->second) << A->objectName().toStdString();
        ++Compared;
    }
    EXPECT_GT(Compared, 0);
    Main->Terminate();
}

// The table as the shortcut manager writes and reads it: UTF-16LE after the bytes FF FE, every
// line ended by CR LF; per category a header line, its commands in ascending order of their
// names as "caption | name | shortcut | gesture", then an empty line; categories ascending.
// Shortcuts are the shortcut texts the program itself writes, so they read back unchanged.
TEST(DefaultShortcutTable, ShippedTableReadsAsTheTableForm)
{
    const QByteArray Bytes = ShippedBytes();
    ASSERT_TRUE(Bytes.startsWith("\xff\xfe")) << ShippedTable.toStdString();
    ASSERT_EQ(Bytes.size() % 2, 0);
    const QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    EXPECT_TRUE(Text.endsWith(u"\r\n\r\n"_qs));
    EXPECT_FALSE(Text.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))));

    TStrCharset Charset = 0;
    const QStringList Lines = ReadLines(ShippedTable, Charset);
    EXPECT_EQ(Charset, csUTF16LE);
    EXPECT_EQ(Lines, Text.chopped(2).split(u"\r\n"_qs));

    const QRegularExpression Header(QStringLiteral("^//={60} (.*)$"));
    const QRegularExpression ActionName(QStringLiteral("^action[A-Za-z0-9]+$"));
    std::map<QString, TTableRow> Rows;
    QStringList Categories;
    QString Category;
    QString LastName;
    bool InCategory = false;
    int ItemsOfCategory = 0;
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        const QString& Line = Lines[I];
        const std::string Where = "line " + std::to_string(I + 1) + ": " + Line.toStdString();
        if (Line.isEmpty()) {
            EXPECT_TRUE(InCategory) << Where;
            EXPECT_GT(ItemsOfCategory, 0) << Where;
            InCategory = false;
            continue;
        }
        if (const auto M = Header.match(Line); M.hasMatch()) {
            EXPECT_FALSE(InCategory) << Where;
            Category = M.captured(1);
            if (!Categories.isEmpty()) {
                EXPECT_LT(Categories.last(), Category) << Where;
            }
            Categories.append(Category);
            InCategory = true;
            ItemsOfCategory = 0;
            LastName.clear();
            continue;
        }
        ASSERT_TRUE(InCategory) << Where;
        ASSERT_FALSE(Line.startsWith(u'/')) << Where;
        const QStringList F = Line.split(u'|');
        ASSERT_EQ(F.size(), 4) << Where;
        // The writer's form exactly: one space on each side of every bar.
        EXPECT_EQ(Line, F[0].trimmed() + u" | "_qs + F[1].trimmed() + u" | "_qs + F[2].trimmed() + u" | "_qs + F[3].trimmed())
            << Where;
        const QString Name = F[1].trimmed();
        const QString Keys = F[2].trimmed();
        EXPECT_FALSE(F[0].trimmed().isEmpty()) << Where;
        EXPECT_TRUE(ActionName.match(Name).hasMatch()) << Where;
        EXPECT_LT(LastName, Name) << Where;
        LastName = Name;
        EXPECT_TRUE(Keys.isEmpty() || ShortCutToText(TextToShortCut(Keys)) == Keys) << Where;
        EXPECT_TRUE(IsGestureText(F[3].trimmed())) << Where;
        EXPECT_TRUE(Rows.emplace(Name, TTableRow{Category, F[0].trimmed(), Keys, F[3].trimmed()}).second) << "twice: " << Where;
        ++ItemsOfCategory;
    }
    EXPECT_FALSE(InCategory) << "the last category has no closing empty line";
    // The main window's 147 editable commands and the bookmark editor's 28.
    EXPECT_EQ(Rows.size(), 175u);

    struct TCase {
        const char* Name;
        const char* Category;  // nullptr: not in the table
        QString ShortCut;
    };
    const TCase Cases[] = {
        {"actionBrowserBack", "Browser", u"Alt+Left"_qs},
        {"actionBrowserStop", "Browser", u"Esc"_qs},
        {"actionBrowserUpdateNoCacheAll", "Browser", u"Shift+Ctrl+F5"_qs},
        {"actionBrowserPageHighlight", "Browser", u"Shift+Ctrl+Enter"_qs},
        {"actionBrowserTabClose", "Browser (TabAction)", u"Ctrl+W"_qs},
        {"actionBrowserTabCloseLeft", "Browser (TabAction)", QString()},
        {"actionBrowserZoom50Percent", "Browser (Zoom)", QString()},
        {"actionSecurityDefaultVideo", "Browser (Security.Default)", QString()},
        {"actionVisualMaximizeHeadlineView", "Visual", u"Ctrl+PgDn"_qs},
        {"actionBrowserPrint", "Browser (Print)", QString()},
        {"actionEditCopy", "Edit", QString()},
        {"actionFocusAddressBar", "Focus", u"Alt+D"_qs},
        {"actionBookmarkDelete", "Bookmark (Item)", u"Del"_qs},
        {"actionBookmarkFindPrevious", "Bookmark (Item)", u"Shift+Ctrl+G"_qs},
        {"actionBookmarkOpenSelected", "Open", QString()},
        // Commands whose shortcut and gesture are fixed stay out.
        {"actionExit", nullptr, QString()},
        {"actionVisualMaximizeBrowser", nullptr, QString()},
        {"actionBrowserPrintPreview", nullptr, QString()},
        {"actionToolbarSaveAs", nullptr, QString()},
        {"actionBookmarkAddBookmark2", nullptr, QString()},
    };
    for (const TCase& C : Cases) {
        const auto It = Rows.find(QLatin1String(C.Name));
        if (!C.Category) {
            EXPECT_EQ(It, Rows.end()) << C.Name;
            continue;
        }
        ASSERT_NE(It, Rows.end()) << C.Name;
        EXPECT_EQ(It->second.Category, QLatin1String(C.Category)) << C.Name;
        EXPECT_EQ(It->second.ShortCut, C.ShortCut) << C.Name;
        EXPECT_EQ(It->second.Gesture, u"(none)"_qs) << C.Name;
    }
}

// Every line of the shipped table names a command of the window or of its bookmark editor with
// a key it can read: a start with the shipped defaults skips none and says nothing. A user's own
// table with a line naming no command still gets its warning.
TEST_F(DefaultShortcutsTest, ShippedTableSkipsNoLine)
{
    TDataFolder D;
    ASSERT_TRUE(QFile::copy(ShippedTable, D.Defaults + "DefaultShortCut.ini$"));
    {
        TShortcutLog Log;
        auto Main = NewWindow();
        Main->show();
        EXPECT_TRUE(QFileInfo::exists(D.Data + "DefaultShortCut.ini"));
        EXPECT_EQ(Log.Lines, QStringList());
        Main->Terminate();
    }
    const QString Own = u"//============================================================ Focus\r\n"
                        u"アドレスバー(&A) | actionFocusAddressBar | Alt+A | (none)\r\n"
                        u"どこにもない | actionNoSuchCommand | Alt+Q | (none)\r\n\r\n"_qs;
    ASSERT_TRUE(WriteFileBytes(D.Data + "ShortCut.ini", Utf16File(Own)));
    TShortcutLog Log;
    auto Main = NewWindow();
    Main->show();
    ASSERT_EQ(Log.Lines.size(), 1) << Log.Lines.join(u'|').toStdString();
    EXPECT_TRUE(Log.Lines.front().startsWith(u"1 lines"_qs)) << Log.Lines.front().toStdString();
    EXPECT_EQ(Main->FindAction(QStringLiteral("actionFocusAddressBar"))->shortcut(), QKeySequence(u"Alt+A"_qs));
    Main->Terminate();
}
