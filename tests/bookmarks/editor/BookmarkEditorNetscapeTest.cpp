// Wendlarix and Trasklet's shipped plug-in netscape.bcp: the XBEL the plug-in makes of a Falkon
// export opens in the bookmark editor with every folder in place, and the UTF-16 XBEL that
// Wendlarix saves becomes bookmark HTML with every bookmark (and comes back the same).

#include "bookmarks/BookmarkMenus.h"
#include "bookmarks/editor/BookmarkEditor.h"

#include "RUV/RuvDateTime.h"
#include "support/QuietBookmarkEditorHost.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

namespace {

// One call of the plug-in's conversion export, as Trasklet makes it; false when the plug-in
// reports a failure (Message then says why).
bool Convert(const char* Export, const QString& InputFile, const QString& OutputFolder, QString& Message)
{
    void* Lib = dlopen(WLX_NETSCAPE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!Lib) {
        Message = QString::fromLocal8Bit(dlerror());
        return false;
    }
    using TConvert = char16_t* (*)(const char16_t*, const char16_t*);
    auto Fn = reinterpret_cast<TConvert>(dlsym(Lib, Export));
    auto Failed = reinterpret_cast<int (*)()>(dlsym(Lib, "ConvertFailed"));
    auto Free = reinterpret_cast<void (*)(char16_t*)>(dlsym(Lib, "FreeString"));
    const QString In = InputFile + QStringLiteral("\r\n");
    const QString Out = OutputFolder + u'/';
    char16_t* Result = Fn(reinterpret_cast<const char16_t*>(In.utf16()), reinterpret_cast<const char16_t*>(Out.utf16()));
    Message = Result ? QString::fromUtf16(Result) : QStringLiteral("no conversion");
    const bool Ok = Result && !Failed();
    Free(Result);
    dlclose(Lib);
    return Ok;
}

// The tree as the bookmark menu holds it, one line per node: caption, address, a bookmark's
// date added to the second, description; separators as "---". (Wendlarix keeps no date of a
// folder in its file.)
QString Dump(TBookmarkMenuTree* T, bool WithDates = true)
{
    QString S;
    for (TCustomNode* N = T->GetFirst(); N; N = T->GetNext(N)) {
        auto* B = static_cast<TBaseBookmarkNode*>(N);
        S += QString(N->Level() * 2, u' ');
        if (dynamic_cast<TBookmarkSeparatorNode*>(B)) {
            S += QStringLiteral("---\n");
            continue;
        }
        S += B->GetCaption();
        if (auto* I = dynamic_cast<TBookmarkItemNode*>(B)) {
            S += QStringLiteral(" <") + I->Href + u'>';
            if (WithDates)
                S += QStringLiteral(" a=") + QString::number(std::floor(B->Added * 86400 + 1e-3), 'f', 0);
        }
        if (!B->Desc.isEmpty())
            S += QStringLiteral(" /") + B->Desc + u'/';
        S += u'\n';
    }
    return S;
}

// What the editor's tree view shows, every row expanded: captions by depth, "---" for
// separators.
QString ViewDump(TformBookmarkEdit& Editor, const QModelIndex& Parent = QModelIndex(), int Level = 0)
{
    TVirtualTreeModel* M = Editor.vtBookmark->Model();
    QString S;
    for (int Row = 0; Row < M->rowCount(Parent); ++Row) {
        const QModelIndex I = M->index(Row, 0, Parent);
        auto* N = static_cast<TBaseBookmarkNode*>(static_cast<TCustomNode*>(M->NodeOf(I)));
        S += QString(Level * 2, u' ') + (dynamic_cast<TBookmarkSeparatorNode*>(N) ? QStringLiteral("---") : Editor.CellText(N, 0))
             + u'\n' + ViewDump(Editor, I, Level + 1);
    }
    return S;
}

TBaseBookmarkNode* Add(TBookmarkMenuTree* T, TCustomNode* Parent, int Kind, const QString& Caption,
                       const QString& URL = QString())
{
    auto* N = T->AddNode(static_cast<TBaseBookmarkNode*>(Parent), amAddChildLast, Kind);
    if (Kind != ntSeparator)
        N->SetCaption(Caption);
    if (auto* I = dynamic_cast<TBookmarkItemNode*>(N))
        I->Href = URL;
    return N;
}

}  // namespace

TEST(BookmarkEditorNetscape, TheXBELOfAFalkonExportOpensWithEveryFolderInPlace)
{
    QTemporaryDir Dir;
    const QString Html = Dir.filePath(QStringLiteral("falkon-export.html"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_SOURCE_ROOT "/fuzz/corpus/netscapehtml/falkon-export.html"), Html));
    QString Message;
    ASSERT_TRUE(Convert("ConvertToXBEL", Html, Dir.path(), Message)) << Message.toStdString();

    TTBBookmarkMenu Menu;
    Menu.LoadFromFile(Dir.filePath(QStringLiteral("falkon-export.xml")));
    TBookmarkMenuTree* T = Menu.GetTree();
    EXPECT_TRUE(T->LoadLog().isEmpty()) << T->LoadLog().join(u'\n').toStdString();
    const QString Expected = QStringLiteral(
        "Bookmarks Toolbar\n"
        "Bookmarks Menu\n"
        "Unsorted Bookmarks\n"
        "  HTML Import\n"
        "    Reading\n"
        "      Debian & friends <https://www.debian.org/>\n"
        "      ---\n"
        "      日本 - ウィキペディア <https://ja.wikipedia.org/wiki/%E6%97%A5%E6%9C%AC>\n"
        "      Deeper\n"
        "        Qt \"framework\" <https://www.qt.io/?a=1&b=2>\n"
        "    Empty folder\n"
        "    KDE <https://kde.org/>\n"
        "    Example <http://example.com/path?q=%20x>\n");
    EXPECT_EQ(Dump(T, false), Expected) << Dump(T, false).toStdString();

    // The editor shows each node in its own folder.
    TQuietBookmarkEditorHost Host;
    TformBookmarkEdit Editor(&Host);
    Editor.ShowEditor(&Menu);
    Editor.vtBookmark->FullExpand();
    QString Shown = Expected;
    Shown.remove(QRegularExpression(QStringLiteral(" <[^>]*>")));
    EXPECT_EQ(ViewDump(Editor), Shown) << ViewDump(Editor).toStdString();
}

TEST(BookmarkEditorNetscape, WendlarixUtf16XBELBecomesHTMLWithEveryBookmark)
{
    QTemporaryDir Dir;
    TTBBookmarkMenu Menu;
    TBookmarkMenuTree* T = Menu.GetTree();
    auto* News = Add(T, nullptr, ntFolder, QStringLiteral("ニュース & 天気"));
    News->Added = 45000.5;
    News->Desc = QStringLiteral("毎朝");
    auto* Item = Add(T, News, ntItem, QStringLiteral("天気 <予報>"), QStringLiteral("http://127.0.0.1/tenki?a=1&b=2"));
    Item->Added = 45001.25;
    Item->Desc = QStringLiteral("地域の天気");
    Add(T, News, ntSeparator, QString());
    auto* Inner = Add(T, News, ntFolder, QStringLiteral("Inner"));
    Add(T, Inner, ntItem, QStringLiteral("deep"), QStringLiteral("http://127.0.0.1/deep"));
    Add(T, nullptr, ntFolder, QStringLiteral("空のフォルダ"));
    Add(T, nullptr, ntItem, QStringLiteral("top"), QStringLiteral("http://127.0.0.1/top"));
    const QString Xbel = Dir.filePath(QStringLiteral("Bookmark.xml"));
    Menu.SaveToFile(Xbel);
    QFile Saved(Xbel);
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Saved.readAll().startsWith("\xFF\xFE<\0?\0x\0m\0l"));  // Wendlarix's UTF-16

    QDir().mkpath(Dir.filePath(QStringLiteral("html")));
    QString Message;
    ASSERT_TRUE(Convert("ConvertFromXBEL", Xbel, Dir.filePath(QStringLiteral("html")), Message)) << Message.toStdString();
    EXPECT_TRUE(Message.contains(QStringLiteral("ブックマーク 3 件、フォルダ 3 個、区切り線 1 本"))) << Message.toStdString();
    const QString Html = Dir.filePath(QStringLiteral("html/Bookmark.html"));
    QFile HtmlFile(Html);
    ASSERT_TRUE(HtmlFile.open(QIODevice::ReadOnly));
    const QString Text = QString::fromUtf8(HtmlFile.readAll());
    for (const char* Href : {"http://127.0.0.1/tenki?a=1&amp;b=2", "http://127.0.0.1/deep", "http://127.0.0.1/top"})
        EXPECT_TRUE(Text.contains(QLatin1String(Href))) << Href;

    // And back: HTML to XBEL, opened by Wendlarix, is the tree it saved.
    QDir().mkpath(Dir.filePath(QStringLiteral("back")));
    ASSERT_TRUE(Convert("ConvertToXBEL", Html, Dir.filePath(QStringLiteral("back")), Message)) << Message.toStdString();
    TTBBookmarkMenu Back;
    Back.LoadFromFile(Dir.filePath(QStringLiteral("back/Bookmark.xml")));
    EXPECT_EQ(Dump(Back.GetTree()), Dump(T));
}
