// Writes, through KDE's bookmark library, the KDE file that the bookmark tests open and save:
// a folder KDE takes for its toolbar (toolbar="yes"), icons KDE keeps in its own metadata,
// a folded folder, attributes and elements of no vocabulary the browser knows on folders,
// bookmarks and a separator, and the root KDE gives every file. The library writes it with
// the line ends it uses everywhere (LF). Regenerate the fixture with
//
//     wlx_kbookmarks_fixture tests/bookmarks/fixtures/kde-library.xbel
//
// (built beside wlx_kbookmarks_peer when libkf5bookmarks-dev is installed).

#include <KBookmarkManager>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    const QStringList Args = App.arguments();
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: wlx_kbookmarks_fixture OUTPUT.xbel\n");
        return 2;
    }
    const QString Output = Args[1];
    QFile::remove(Output);
    KBookmarkManager* Manager = KBookmarkManager::managerForFile(Output, QString());
    KBookmarkGroup Root = Manager->root();
    QDomDocument Doc = Root.internalElement().ownerDocument();

    KBookmarkGroup Toolbar = Root.createNewFolder(QStringLiteral("Toolbar Folder"));
    Toolbar.internalElement().setAttribute(QStringLiteral("toolbar"), QStringLiteral("yes"));
    Toolbar.setIcon(QStringLiteral("bookmark-toolbar"));
    KBookmark OnToolbar = Toolbar.addBookmark(QStringLiteral("On the toolbar"), QUrl(QStringLiteral("https://toolbar.example/")),
                                              QStringLiteral("text-html"));
    OnToolbar.setDescription(QStringLiteral("Shown on KDE's toolbar"));
    OnToolbar.internalElement().setAttribute(QStringLiteral("x-origin"), QStringLiteral("kde & friends"));
    OnToolbar.setMetaDataItem(QStringLiteral("visit_count"), QStringLiteral("3"));
    KBookmark Separator = Toolbar.createNewSeparator();
    Separator.internalElement().setAttribute(QStringLiteral("x-weight"), QStringLiteral("2"));
    Toolbar.addBookmark(QStringLiteral("Second on the toolbar"), QUrl(QStringLiteral("https://toolbar2.example/")),
                        QStringLiteral("applications-internet"));

    KBookmarkGroup Reading = Root.createNewFolder(QStringLiteral("Reading"));
    Reading.internalElement().setAttribute(QStringLiteral("folded"), QStringLiteral("yes"));
    Reading.internalElement().setAttribute(QStringLiteral("x-colour"), QStringLiteral("#336699"));
    QDomElement Note = Doc.createElement(QStringLiteral("x-note"));
    Note.setAttribute(QStringLiteral("lang"), QStringLiteral("en"));
    Note.appendChild(Doc.createTextNode(QStringLiteral("kept by KDE, unknown to others")));
    Reading.internalElement().appendChild(Note);
    KBookmark Article = Reading.addBookmark(QStringLiteral("Article"), QUrl(QStringLiteral("https://reading.example/a")),
                                            QStringLiteral("text-html"));
    QDomElement Rating = Doc.createElement(QStringLiteral("x-rating"));
    Rating.setAttribute(QStringLiteral("stars"), QStringLiteral("4"));
    Article.internalElement().appendChild(Rating);

    Root.addBookmark(QStringLiteral("Plain"), QUrl(QStringLiteral("https://plain.example/")), QStringLiteral("text-html"));

    if (!Manager->saveAs(Output, false)) {
        std::fprintf(stderr, "wlx_kbookmarks_fixture: the save to %s failed\n", qPrintable(Output));
        return 1;
    }
    return 0;
}
