/*
 * Follows a page's links to the list the user picks from: a script run in the page answers a
 * string, ParsePageLinks turns it into found links, and TAnchorDataList collects those into rows
 * according to the options. Filters and sorting then work on the rows. The script may run only
 * once the page has finished loading. The last two tests hand found links straight to the dialog
 * and need no page; their clicks are queued on a zero timer, because Execute blocks until the
 * dialog ends.
 */
#include "browser/dialogs/ImportLink.h"

#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <gtest/gtest.h>

namespace {

// Lists the addresses in the present row order, so a comparison checks the sorting as well as the
// content.
QStringList URLs(const TAnchorDataList& L)
{
    QStringList U;
    for (int I = 0; I < L.Count(); ++I)
        U << L.Row(I).URL;
    return U;
}

TAnchorDataList Rows(const QStringList& Addresses)
{
    std::vector<TFoundLink> Links;
    for (const QString& A : Addresses)
        Links.push_back({A, A.section(u'/', -1), false});
    TAnchorDataList L;
    L.Collect(Links, {});
    return L;
}

// One line for each case the collection has to tell apart. The script link is expected in neither
// of the results.
const char PageHtml[] = R"html(<html><head><title>t</title></head><body>
<a href="http://a.example/one.zip">First</a>
<a href="sub/two.html">Relative</a>
<a href="http://a.example/one.zip">Again</a>
<a href="mailto:someone@mail.example">Mail</a>
<img src="pic.png">
<a href="javascript:void(0)">Script</a>
</body></html>)html";

}  // namespace

// The links of a page given by its markup and of an HTML file: a duplicate once with the text of
// its first occurrence, a relative link resolved against the page, the mail address and the image
// by their options.
TEST(ImportLinkTest, ReadsTheLinksOfAPageAndOfAFile)
{
    QTemporaryDir Dir;
    QFile F(Dir.path() + u"/page.html"_qs);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(PageHtml);
    // Closing writes the buffered text to disk before the page loads the file.
    F.close();
    // Declared before the pages, so that it is destroyed after them: a QWebEnginePage must not
    // outlive its profile.
    QWebEngineProfile Profile;
    struct TSource {
        const char* Name;
        std::function<void(QWebEnginePage&)> Load;
        QString Base;
    };
    const TSource Sources[] = {
        {"markup",
         [](QWebEnginePage& P) {
             P.setHtml(QString::fromUtf8(PageHtml), QUrl(u"http://127.0.0.1:9/dir/page.html"_qs));
         },
         u"http://127.0.0.1:9/dir/"_qs},
        {"file", [&](QWebEnginePage& P) { P.load(QUrl::fromLocalFile(F.fileName())); },
         QUrl::fromLocalFile(Dir.path() + u'/').toString()},
    };
    for (const TSource& S : Sources) {
        SCOPED_TRACE(S.Name);
        QWebEnginePage Page(&Profile);
        // The spy has to exist before the load starts, or the signal could be missed.
        QSignalSpy Loaded(&Page, &QWebEnginePage::loadFinished);
        S.Load(Page);
        ASSERT_TRUE(Loaded.wait(60000));
        QString Answer;
        bool Got = false;
        // runJavaScript returns at once and hands over its answer later, so the test waits for Got
        // while the captured variables are still in scope. The application world keeps the
        // script's names apart from the page's own scripts, but both see the same document.
        Page.runJavaScript(CollectPageLinksScript, QWebEngineScript::ApplicationWorld, [&](const QVariant& V) {
            Answer = V.toString();
            Got = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return Got; }, 60000));
        // Starts as true, so that the false expected below must have been set by ParsePageLinks.
        bool HasSelection = true;
        std::vector<TFoundLink> All, Selected;
        ParsePageLinks(Answer, HasSelection, All, Selected);
        EXPECT_FALSE(HasSelection);
        TAnchorDataList Plain;
        // These options leave out both the mail address and the image; the reversed pair further
        // down takes in both.
        Plain.Collect(All, {false, true});
        EXPECT_EQ(URLs(Plain), (QStringList{u"http://a.example/one.zip"_qs, S.Base + u"sub/two.html"_qs}));
        EXPECT_EQ(Plain.Row(0).Text, u"First");
        TAnchorDataList Every;
        Every.Collect(All, {true, false});
        EXPECT_EQ(URLs(Every), (QStringList{u"http://a.example/one.zip"_qs, S.Base + u"sub/two.html"_qs,
                                            u"mailto:someone@mail.example"_qs, S.Base + u"pic.png"_qs}));
        // An image has no link text, so its row gets this mark.
        EXPECT_EQ(Every.Row(3).Text, u"<IMG>");
    }
}

// A filter is a list of items parted by semicolons, and one matching item is enough to select a
// row. An item with a star has to match up to the end of the address, while a plain zip matches
// anywhere, even in the folder /zip/. Case counts: c.ZIP is not picked by either form.
TEST(ImportLinkTest, FiltersSelectTheMatchingRows)
{
    const TAnchorDataList L = Rows({u"http://x.example/a.zip"_qs, u"http://x.example/zip/b.html"_qs,
                                    u"http://x.example/c.ZIP"_qs, u"http://x.example/d.lzh"_qs});
    struct TCase {
        const char16_t* Filter;
        std::vector<bool> Selected;
    };
    // In "*.zip;(bad" the first row matches before the bad item is reached and stays selected; the
    // second does not match, meets the bad item and ends the whole run. In "*.lzh;(bad;*.zip" that
    // already happens at the first row, so d.lzh is never reached.
    const TCase Cases[] = {
        {u"*.zip", {true, false, false, false}},
        {u"zip", {true, true, false, false}},
        {u"*.zip; *.lzh", {true, false, false, true}},
        {u"*b.html", {false, true, false, false}},
        {u"(unclosed", {false, false, false, false}},
        // The first row ends at the bad item: nothing is selected after it.
        {u"*.lzh;(bad;*.zip", {false, false, false, false}},
        {u"*.zip;(bad", {true, false, false, false}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ApplyLinkFilter(L, QString::fromUtf16(C.Filter)), C.Selected)
            << QString::fromUtf16(C.Filter).toStdString();
    // The star becomes ".*", the dots are escaped so that they match only dots, and "$" ties the
    // pattern to the end.
    EXPECT_EQ(FilterItemPattern(u"*.tar.gz"_qs), u".*\\.tar\\.gz$");
    // The query has a slash of its own in 1/2, so the folder must be cut at the last slash before
    // the question mark.
    EXPECT_EQ(DocumentFolder(u"http://h.example/a/b/page.html?q=1/2#x"_qs), u"http://h.example/a/b/");
    EXPECT_TRUE(HasMailAddress(u"mailto:a.b-c@d-e.example.jp"_qs));
    // An @ alone is not enough: a user name in a web address is no mail address.
    EXPECT_FALSE(HasMailAddress(u"http://user@host/"_qs));
}

// Three clicks on the URL header sort ascending, descending and back to the found order; Shift
// steps the other way.
TEST(ImportLinkTest, HeaderClicksCycleTheSort)
{
    // The capital C tests that case is ignored: by character codes C.example would come before
    // a.example, but it has to sort after b.example.
    TAnchorDataList L =
        Rows({u"http://b.example/x.png"_qs, u"http://C.example/y.gif"_qs, u"http://a.example/z.bmp"_qs});
    const QStringList Found = URLs(L);
    L.HeaderClick(0, false);
    EXPECT_EQ(URLs(L).join(u' '), u"http://a.example/z.bmp http://b.example/x.png http://C.example/y.gif");
    L.HeaderClick(0, false);
    EXPECT_EQ(URLs(L).join(u' '), u"http://C.example/y.gif http://b.example/x.png http://a.example/z.bmp");
    L.HeaderClick(0, false);
    EXPECT_EQ(URLs(L), Found);
    EXPECT_EQ(L.SortColumn(), -1);
    // Column 2 sorts by extension: bmp, gif, png. By file name the order would have been x, y, z.
    L.HeaderClick(2, false);
    EXPECT_EQ(URLs(L).join(u' '), u"http://a.example/z.bmp http://C.example/y.gif http://b.example/x.png");
    // One step back from ascending is the found order, where SortColumn is -1.
    L.HeaderClick(2, true);
    EXPECT_EQ(URLs(L), Found);
    EXPECT_EQ(L.SortColumn(), -1);
    // From the unsorted state a step back leads straight to descending.
    L.HeaderClick(1, true);
    EXPECT_TRUE(L.Descending());
}

// The dialog: options refresh the rows, filters are added, deleted and come back in order at
// the next opening; the chosen rows are the result.
TEST(ImportLinkTest, DialogPicksRowsAndKeepsItsFilters)
{
    TWendlarixOptions O;
    // One link in the page's folder, one on another host and one image, so that each option and
    // filter below splits them differently.
    const std::vector<TFoundLink> All = {{u"http://h.example/d/a.zip"_qs, u"a"_qs, false},
                                         {u"http://other.example/b.zip"_qs, u"b"_qs, false},
                                         {u"http://h.example/d/c.png"_qs, QString(), true}};
    {
        TformImportLink D;
        D.LoadSettings(O);
        QTimer::singleShot(0, &D, [&] {
            // Execute is given no selection, so the box that limits the list to it is disabled.
            EXPECT_FALSE(D.checkFromSelection->isEnabled());
            EXPECT_EQ(D.vtAnchors->topLevelItemCount(), 2);
            EXPECT_EQ(D.vtAnchors->selectedItems().size(), 2);
            // The option rebuilds the rows at once: the image comes in as the third.
            D.checkIncludeImgSrc->click();
            EXPECT_EQ(D.vtAnchors->topLevelItemCount(), 3);
            for (const char16_t* F : {u"*.zip", u"*.png", u"zip"}) {
                D.comboFilters->setEditText(QString::fromUtf16(F));
                D.btnFilterAddClick();
            }
            // A filter already in the list is not added twice, so the count stays 3.
            D.comboFilters->setEditText(u"*.zip"_qs);
            D.btnFilterAddClick();
            EXPECT_EQ(D.comboFilters->count(), 3);
            // The spaces around the text are ignored, so this removes "*.zip" and leaves "*.png"
            // and "zip".
            D.comboFilters->setEditText(u" *.zip "_qs);
            D.btnFilterDeleteClick();
            D.comboFilters->setEditText(u"*.zip"_qs);
            D.btnFilterDirClick();
            EXPECT_EQ(D.SelectedURLs(), QStringList{u"http://h.example/d/a.zip"_qs});
            D.btnCopyClick();
            EXPECT_EQ(QApplication::clipboard()->text(), u"http://h.example/d/a.zip\r\n");
            D.btnOpenCheckedAllClick();
        });
        ASSERT_TRUE(D.Execute(u"http://h.example/d/page.html"_qs, All, false, {}));
        EXPECT_EQ(D.Result, QStringList{u"http://h.example/d/a.zip"_qs});
        // The settings are stored by this call after the dialog has ended; the second dialog reads
        // them from the same options object.
        D.SaveSettings(O);
    }
    TformImportLink Again;
    Again.LoadSettings(O);
    ASSERT_EQ(Again.comboFilters->count(), 2);
    EXPECT_EQ(Again.comboFilters->itemText(0), u"*.png");
    EXPECT_EQ(Again.comboFilters->itemText(1), u"zip");
    // The text of the box is kept apart from the list: "*.zip" was deleted as an entry and still
    // comes back as the current text.
    EXPECT_EQ(Again.comboFilters->currentText(), u"*.zip");
    EXPECT_TRUE(Again.checkIncludeImgSrc->isChecked());
    // Silent: every row of the selection, no dialog.
    Again.Silent = true;
    ASSERT_TRUE(Again.Execute(u"http://h.example/"_qs, All, true, {All[1]}));
    EXPECT_EQ(Again.Result, QStringList{u"http://other.example/b.zip"_qs});
}

// Enter typed into the filter box applies the filter and leaves the dialog open; at its default
// size every button shows its whole caption.
TEST(ImportLinkTest, EnterInTheFilterBoxAppliesTheFilter)
{
    TWendlarixOptions O;
    const std::vector<TFoundLink> All = {{u"http://h.example/d/a.zip"_qs, u"a"_qs, false},
                                         {u"http://h.example/d/b.png"_qs, u"b"_qs, false},
                                         {u"http://h.example/d/c.zip"_qs, u"c"_qs, false}};
    TformImportLink D;
    D.LoadSettings(O);
    QStringList Selected;
    bool StillOpen = false;
    QStringList Cut;
    QTimer::singleShot(0, &D, [&] {
        QApplication::setActiveWindow(&D);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&D));
        // A button narrower than its size hint cannot show its whole caption. Hidden buttons are
        // passed over.
        for (QPushButton* B : D.findChildren<QPushButton*>())
            if (B->isVisible() && B->width() < B->sizeHint().width())
                Cut << B->text();
        D.comboFilters->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
        QWidget* Focus = QApplication::focusWidget();
        QTest::keyClicks(Focus, u"*.png"_qs);
        // In a dialog Return normally presses the default button, which could close it. Here the
        // key has to end at the filter box, which is why StillOpen is recorded straight after it.
        QTest::keyClick(Focus, Qt::Key_Return);
        Selected = D.SelectedURLs();
        StillOpen = D.isVisible();
        // Ends Execute. The selection and the visible state have to be read before this, while the
        // dialog is still open.
        D.reject();
    });
    D.Execute(u"http://h.example/d/page.html"_qs, All, false, {});
    EXPECT_EQ(Selected, QStringList{u"http://h.example/d/b.png"_qs});
    EXPECT_TRUE(StillOpen);
    EXPECT_TRUE(Cut.isEmpty()) << Cut.join(u", "_qs).toStdString();
}
