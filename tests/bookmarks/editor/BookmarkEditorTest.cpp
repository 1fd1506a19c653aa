// The bookmark editor window on a real bookmark menu, offscreen: its columns, sorting, delete
// with aliases, renaming in place, cut and paste, drops of own rows and of links from outside,
// the data it offers, the texts it shows, and opening another file.

#include "bookmarks/editor/BookmarkEditor.h"
#include "bookmarks/editor/BookmarkDownload.h"
#include "bookmarks/editor/DelItemsDialog.h"
#include "bookmarks/editor/BookmarkItemEditor.h"
#include "bookmarks/editor/TitleFetch.h"

#include "RUV/RuvDateTime.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QMenu>
#include <QAbstractButton>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include "support/StoreTesting.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"
#include "support/WhenShown.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// A host that writes nothing to disk: it records what the editor asks of it in lists and a
// counter, and the flags at the end steer its answers. A test sets a flag, runs a command and then
// compares the lists.
class TFakeHost final : public IBookmarkEditorHost {
public:
    void OpenBookmarks(const std::vector<TBookmarkItemData>& Items) override
    {
        for (const TBookmarkItemData& D : Items)
            Opened << D.URL;
    }
    // Counts the attempt before the outcome is known, so Saves also grows when SaveOk is false.
    // Error is emptied on success, so a text left by an earlier failure does not linger.
    bool SaveBookmarkFile(QString& Error) override
    {
        ++Saves;
        Error = SaveOk ? QString() : QStringLiteral("disk full");
        return SaveOk;
    }
    // Notes the name and then goes through the plain save, so a "save as" adds to SavedAs and to
    // Saves alike and obeys SaveOk in the same way.
    bool SaveBookmarkFileAs(const QString& Name, QString& Error) override
    {
        SavedAs << Name;
        return SaveBookmarkFile(Error);
    }
    void LoadBookmarkFile(const QString& Name) override { Loaded << Name; }
    bool BookmarkFileUnreadable() const override { return Unreadable; }
    void ShowStatusMessage(const QString& Text, int) override { Messages << Text; }
    // The comma operator first stores the question and then yields Answer, so a test can check the
    // wording even when the reply is No.
    bool ConfirmDeleteBookmark(const QString& Text) override { return Questions << Text, Answer; }
    QString ExternalBrowser() const override { return QString(); }
    std::vector<QPixmap> BookmarkImages() const override
    {
        // The shipped strip: square images, magenta as the mask.
        std::vector<QPixmap> Images;
        QImage Strip(QStringLiteral(WLX_SHIPPED_DEFAULTS "/Bookmark.bmp"));
        // A null image has height 0; with Side at 0 the cutting loop below would never advance, so
        // an unreadable strip ends here with an empty list.
        if (Strip.isNull())
            return Images;
        const int Side = Strip.height();
        // The format needs an alpha channel, since the mask is made by writing pixel value 0,
        // which is transparent only where alpha is stored.
        Strip = Strip.convertToFormat(QImage::Format_ARGB32);
        for (int Y = 0; Y < Strip.height(); ++Y)
            for (int X = 0; X < Strip.width(); ++X)
                if ((Strip.pixel(X, Y) & 0xFFFFFF) == 0xFF00FF)
                    Strip.setPixel(X, Y, 0);
        // Each image is as wide as the strip is high: a strip 48 wide and 16 high gives three, at
        // X = 0, 16 and 32. A remainder narrower than Side is left out.
        for (int X = 0; X + Side <= Strip.width(); X += Side)
            Images.push_back(QPixmap::fromImage(Strip.copy(X, 0, Side, Side)));
        return Images;
    }
    QStringList Opened, Messages, Questions, Loaded, SavedAs;
    int Saves = 0;
    bool Answer = true;
    bool SaveOk = true;
    bool Unreadable = false;
};

// Appends a node as the last child of Parent, with nullptr for the top level. It works on the tree
// directly and not through the editor's commands, so a test can prepare data without using them.
TBaseBookmarkNode* Add(TBookmarkMenuTree* T, TCustomNode* Parent, int Kind, const QString& Caption, const QString& URL = QString())
{
    auto* N = T->AddNode(static_cast<TBaseBookmarkNode*>(Parent), amAddChildLast, Kind);
    if (Kind == ntFolder || Kind == ntItem)
        N->SetCaption(Caption);
    if (auto* I = dynamic_cast<TBookmarkItemNode*>(N))
        I->Href = URL.isEmpty() ? QStringLiteral("http://127.0.0.1/") + Caption : URL;
    return N;
}

// Appends an alias, binds it to Item and then registers it with the tree's reference manager. The
// deletion test counts on both steps: removing "banana" has to find its two aliases in different
// folders.
TBookmarkAliasNode* AddAlias(TBookmarkMenuTree* T, TCustomNode* Parent, TBookmarkItemNode* Item)
{
    auto* A = static_cast<TBookmarkAliasNode*>(T->AddNode(static_cast<TBaseBookmarkNode*>(Parent), amAddChildLast, ntAlias));
    A->Bind(Item);
    T->ReferenceManager().AddReference(A);
    return A;
}

// The tree as captions (aliases marked), one line per node, indented by depth.
QString Dump(TBookmarkMenuTree* T)
{
    QString S;
    for (TCustomNode* N = T->GetFirst(); N; N = T->GetNext(N)) {
        auto* B = static_cast<TBaseBookmarkNode*>(N);
        // Two spaces for each level; nodes directly under the root stand at level 0 and get none,
        // as the expected texts in the tests show.
        S += QString(N->Level() * 2, QLatin1Char(' '));
        if (dynamic_cast<TBookmarkSeparatorNode*>(B))
            S += QStringLiteral("---");
        else if (dynamic_cast<TBookmarkAliasNode*>(B))
            S += QStringLiteral("@") + B->GetCaption();
        else
            S += B->GetCaption();
        S += QLatin1Char('\n');
    }
    return S;
}

// Lists the direct children of Parent without going deeper. Unlike Dump it does not mark aliases,
// so an alias appears under the caption of its bookmark: Alias1 reads "banana".
QStringList TopCaptions(TCustomNode* Parent)
{
    QStringList R;
    for (int I = 0; I < Parent->ChildCount(); ++I) {
        auto* B = static_cast<TBaseBookmarkNode*>(Parent->Children(I));
        R << (dynamic_cast<TBookmarkSeparatorNode*>(B) ? QStringLiteral("---") : B->GetCaption());
    }
    return R;
}

// Gives each test the same small tree and an editor showing it. In the notation of Dump the top
// level is News (banana, Apple), Tools (dict, @banana), ---, cherry, @banana. The node pointers
// belong to the tree of the current Menu and are replaced whenever SetUp runs.
class BookmarkEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests with several cases call SetUp again for each. The old editor has to go first,
        // because it still shows the menu that the next line replaces.
        Editor.reset();
        Menu = std::make_unique<TTBBookmarkMenu>();
        T = Menu->GetTree();
        News = static_cast<TBookmarkFolderNode*>(Add(T, nullptr, ntFolder, QStringLiteral("News")));
        // The addresses run against the captions: Apple, banana and cherry end in y, z and x. A
        // sort by location therefore gives another order than a sort by name, and the two cannot
        // be mistaken for each other.
        Item1 = static_cast<TBookmarkItemNode*>(Add(T, News, ntItem, QStringLiteral("banana"), QStringLiteral("http://127.0.0.1/z")));
        Item2 = static_cast<TBookmarkItemNode*>(Add(T, News, ntItem, QStringLiteral("Apple"), QStringLiteral("http://127.0.0.1/y")));
        Tools = static_cast<TBookmarkFolderNode*>(Add(T, nullptr, ntFolder, QStringLiteral("Tools")));
        // Set before ShowEditor, so that the editor meets a folder stored as closed and can be
        // checked for leaving it closed.
        Tools->Expanded = false;
        Add(T, Tools, ntItem, QStringLiteral("dict"));
        Sep = Add(T, nullptr, ntSeparator, QString());
        Sep->Desc = QStringLiteral("区切り");
        Top = static_cast<TBookmarkItemNode*>(Add(T, nullptr, ntItem, QStringLiteral("cherry"), QStringLiteral("http://127.0.0.1/x")));
        Alias1 = AddAlias(T, nullptr, Item1);
        Alias2 = AddAlias(T, Tools, Item1);
        Editor = std::make_unique<TformBookmarkEdit>(&Host);
        Editor->resize(700, 500);
        Editor->ShowEditor(Menu.get());
        TformDelItems::ExecuteHook = nullptr;
    }
    // ExecuteHook is static and outlives the test, while the functions put into it may capture
    // locals of the test by reference. Clearing it keeps a later test from calling into a frame
    // that is gone.
    void TearDown() override { TformDelItems::ExecuteHook = nullptr; }

    // Asks the model anew on each call, because a QModelIndex is not meant to be kept across
    // changes to the model, and most tests here change the tree.
    QModelIndex IndexOf(TCustomNode* N) const { return Editor->vtBookmark->Model()->IndexOf(N); }
    // Selects exactly the given nodes and makes one of them current, the first unless Focus is
    // given. Nodes may be empty only together with a Focus, since front() of an empty vector is
    // undefined.
    void Select(const std::vector<TCustomNode*>& Nodes, TCustomNode* Focus = nullptr)
    {
        QItemSelectionModel* S = Editor->vtBookmark->selectionModel();
        S->clearSelection();
        for (TCustomNode* N : Nodes)
            Editor->vtBookmark->SetSelectedNode(N, true);
        // NoUpdate moves the current row without touching the selection just built; a selecting
        // flag could reduce several rows to one.
        S->setCurrentIndex(IndexOf(Focus ? Focus : Nodes.front()), QItemSelectionModel::NoUpdate);
    }
    // Makes one row current and at the same time the whole selection, across all its columns.
    // Commands such as Paste and AddAtFocus take their place from this row.
    void Focus(TCustomNode* N)
    {
        Editor->vtBookmark->selectionModel()->setCurrentIndex(IndexOf(N), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    TFakeHost Host;
    std::unique_ptr<TTBBookmarkMenu> Menu;
    TBookmarkMenuTree* T = nullptr;
    TBookmarkFolderNode* News = nullptr;
    TBookmarkFolderNode* Tools = nullptr;
    TBookmarkItemNode* Item1 = nullptr;
    TBookmarkItemNode* Item2 = nullptr;
    TBookmarkItemNode* Top = nullptr;
    TBaseBookmarkNode* Sep = nullptr;
    TBookmarkAliasNode* Alias1 = nullptr;
    TBookmarkAliasNode* Alias2 = nullptr;
    // Declared last so that it is destroyed first: Menu, whose tree it shows, and Host, whose
    // address it was given, are both still alive at that point.
    std::unique_ptr<TformBookmarkEdit> Editor;
};

}  // namespace

TEST_F(BookmarkEditorTest, SevenColumnsWithTheirWidthsAndOrder)
{
    QHeaderView* H = Editor->vtBookmark->header();
    const QStringList Captions = {QStringLiteral("名前"), QStringLiteral("場所"), QStringLiteral("キーワード"),
                                  QStringLiteral("最終訪問日"), QStringLiteral("作成日"), QStringLiteral("訪問回数"),
                                  QStringLiteral("説明")};
    // Indexed by the column's logical number, with its place on screen as the value: column 2,
    // キーワード, is shown last at place 6, and the columns after it each move one to the left.
    const int Positions[] = {0, 1, 6, 2, 3, 4, 5};
    // A value of -1 means that the width is left unchecked for that column.
    const int Widths[] = {200, 230, -1, 120, 120, -1, -1};
    ASSERT_EQ(Editor->vtBookmark->Model()->columnCount(), 7);
    for (int C = 0; C < 7; ++C) {
        SCOPED_TRACE(C);
        EXPECT_EQ(Editor->vtBookmark->Model()->headerData(C, Qt::Horizontal).toString(), Captions[C]);
        EXPECT_EQ(H->visualIndex(C), Positions[C]);
        if (Widths[C] > 0) {
            EXPECT_EQ(H->sectionSize(C), Widths[C]);
        }
    }
    // Stored open folders open, closed ones stay closed.
    EXPECT_TRUE(Editor->vtBookmark->isExpanded(IndexOf(News)));
    EXPECT_FALSE(Editor->vtBookmark->isExpanded(IndexOf(Tools)));
}

TEST_F(BookmarkEditorTest, CellTextsShowWhatAnAliasStandsFor)
{
    // Written straight into the node after the editor is already open: CellText has to read the
    // node at each call for the texts below to show the new values.
    Item1->VisitCount = 7;
    Item1->Added = 45000.5;
    EXPECT_EQ(Editor->CellText(Alias1, 0), QStringLiteral("banana"));
    EXPECT_EQ(Editor->CellText(Alias1, 1), QStringLiteral("http://127.0.0.1/z"));
    EXPECT_EQ(Editor->CellText(Alias1, 5), QStringLiteral("7"));
    EXPECT_EQ(Editor->CellText(Item1, 4), DateTimeToISOText(1, 45000.5));
    // The separator does carry a description from SetUp, yet its name cell gives no text.
    EXPECT_EQ(Editor->CellText(Sep, 0), QString());
    // A description of two lines shows up to its line break in the cell, while the hint below
    // carries both lines, with the CR LF turned into a plain line feed.
    Top->Desc = QStringLiteral("first\r\nsecond");
    EXPECT_EQ(Editor->CellText(Top, 6), QStringLiteral("first"));
    const QString Hint = Editor->HintText(Top);
    EXPECT_TRUE(Hint.startsWith(QStringLiteral("cherry\n場所=http://127.0.0.1/x\n訪問回数=0\n\nfirst\nsecond"))) << Hint.toStdString();
    // An alias has no hint of its own, although its cells show the data of its bookmark.
    EXPECT_EQ(Editor->HintText(Alias1), QString());
}

TEST(BookmarkEditorTexts, VisitAge)
{
    // A TDateTime counts days, so the cases subtract Seconds / 86400. Near 46000 such a difference
    // is not exact: 307 seconds can arrive a hair above or below, and "5分 7秒前" comes out only if
    // the formatting absorbs that.
    const TDateTime Now = 46000.0;
    struct TCase {
        double Seconds;
        QString Text;
    };
    // Two units are shown at most, and a second one that is zero is dropped: 2700 seconds give
    // "45分前". 36 hours still count as hours, while 53 hours become two days and five hours.
    const TCase Cases[] = {
        {30, QStringLiteral("30秒前")},
        {5 * 60 + 7, QStringLiteral("5分 7秒前")},
        {45 * 60, QStringLiteral("45分前")},
        {3 * 3600 + 20 * 60, QStringLiteral("3時間 20分前")},
        {36 * 3600, QStringLiteral("36時間前")},
        {2 * 86400 + 5 * 3600, QStringLiteral("2日+5時間前")},
        {10 * 86400, QStringLiteral("10日前")},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(TformBookmarkEdit::FormatVisitAge(Now - C.Seconds / 86400.0, Now), C.Text) << C.Seconds;
    // Forty days back is too old for an age and gives the date instead; 0 stands for no visit and
    // gives an empty text.
    EXPECT_EQ(TformBookmarkEdit::FormatVisitAge(Now - 40, Now), DateTimeToISOText(1, Now - 40));
    EXPECT_EQ(TformBookmarkEdit::FormatVisitAge(0, Now), QString());
}

TEST_F(BookmarkEditorTest, ClickingTheNameThreeTimesSortsUpDownAndBack)
{
    // Stored behind the alias "banana", this item makes the stored top level differ from both
    // sorted orders, so a return to it can be told apart from a sort.
    Add(T, nullptr, ntItem, QStringLiteral("apricot"));
    const QStringList Stored = TopCaptions(T->Root());
    // Clears the modified state left by building the tree, so that IsModified below can answer for
    // the sort alone.
    Editor->MarkSaved();
    Editor->HeaderClick(0, false);
    // Folders come first, then bookmarks and aliases together by caption, separators last. The
    // rows inside News are sorted too: banana, Apple turns into Apple, banana.
    EXPECT_EQ(TopCaptions(T->Root()), (QStringList{"News", "Tools", "apricot", "banana", "cherry", "---"}));
    EXPECT_EQ(TopCaptions(News), (QStringList{"Apple", "banana"}));
    EXPECT_TRUE(Editor->IsModified());  // the new order is saved with the file
    Editor->HeaderClick(0, false);
    // The exact mirror of the ascending order: the kinds of node are reversed as well, so
    // separators lead and folders end the list.
    EXPECT_EQ(TopCaptions(T->Root()), (QStringList{"---", "cherry", "banana", "apricot", "Tools", "News"}));
    Editor->HeaderClick(0, false);
    EXPECT_EQ(TopCaptions(T->Root()), Stored);
    // No column counts as sorted after the third click, so the next click on a header starts with
    // ascending order again.
    EXPECT_EQ(Editor->SortColumn(), -1);
    // The view shows the tree's order.
    EXPECT_EQ(Editor->NodeAt(Editor->vtBookmark->Model()->index(0, 0)), News);

    // By location: folders, then bookmarks and aliases by the address they show, separators last.
    Editor->HeaderClick(1, false);
    // The compared addresses end in apricot, x and z. The last one is the alias, placed by the
    // address of its bookmark.
    EXPECT_EQ(TopCaptions(T->Root()), (QStringList{"News", "Tools", "apricot", "cherry", "banana", "---"}));
    // Shift on the sorted ascending column goes back to the stored order.
    Editor->HeaderClick(1, true);
    EXPECT_EQ(TopCaptions(T->Root()), Stored);
}

TEST_F(BookmarkEditorTest, DeletingABookmarkWithTwoAliasesListsItOnceAndUndoRestores)
{
    const QString Before = Dump(T);
    QStringList Rows;
    // Takes the place of running the dialog, which would otherwise wait for a user. Returning true
    // stands for confirming it. The rows are copied out here, while the dialog exists.
    TformDelItems::ExecuteHook = [&](TformDelItems& D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("削除の確認"));
        for (int I = 0; I < D.listvDelItems->topLevelItemCount(); ++I) {
            QTreeWidgetItem* It = D.listvDelItems->topLevelItem(I);
            Rows << It->text(0) + QLatin1Char('|') + It->text(1) + QLatin1Char('|') + It->text(2);
        }
        return true;
    };
    Select({Item1});
    Editor->DeleteSelection();
    EXPECT_EQ(Host.Questions, QStringList{QStringLiteral("banana を削除してもよろしいですか？")});
    // One row although the bookmark has two aliases; the last field gives their number.
    EXPECT_EQ(Rows, QStringList{QStringLiteral("banana|http://127.0.0.1/z|2")});
    // Both aliases vanish along with the bookmark, the one at the top level and the one in Tools.
    // That is why the row count below falls from five to four, and one undo has to bring back
    // three nodes in two folders and at the top.
    EXPECT_EQ(Dump(T), QStringLiteral("News\n  Apple\nTools\n  dict\n---\ncherry\n"));
    EXPECT_EQ(Editor->vtBookmark->Model()->rowCount(), 4);
    Editor->Undo();
    EXPECT_EQ(Dump(T), Before);
    EXPECT_EQ(Editor->vtBookmark->Model()->rowCount(), 5);

    // Three rows ask by their count; No changes nothing.
    Host.Answer = false;
    // A mixed selection of a bookmark, a separator and a child of News, so the question cannot
    // name a single caption and gives the count.
    Select({Top, Sep, Item2});
    Editor->DeleteSelection();
    EXPECT_EQ(Host.Questions.back(), QStringLiteral("3件のアイテム を削除してもよろしいですか？"));
    EXPECT_EQ(Dump(T), Before);
}

TEST_F(BookmarkEditorTest, RenamingAnAliasInPlaceRenamesItsBookmarkUndoably)
{
    QAbstractItemModel* M = Editor->vtBookmark->Model();
    // Only a row with a caption can be edited in place; a separator has none to change.
    ASSERT_TRUE(M->flags(IndexOf(Alias1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(M->flags(IndexOf(Sep)) & Qt::ItemIsEditable);
    // Goes through the model's setData, as the view's inline editor does. The entity is decoded on
    // the way in, so "B &amp; B" is stored as "B & B", and it is stored in Item1 and not in the
    // alias.
    M->setData(IndexOf(Alias1), QStringLiteral("B &amp; B"), Qt::EditRole);
    EXPECT_EQ(Item1->GetCaption(), QStringLiteral("B & B"));
    EXPECT_TRUE(Editor->IsModified());
    Editor->Undo();
    EXPECT_EQ(Item1->GetCaption(), QStringLiteral("banana"));
    // Undoing the one change returns the editor to its saved state, so the modified mark goes as
    // well.
    EXPECT_FALSE(Editor->IsModified());
}

TEST_F(BookmarkEditorTest, CutAndPasteIntoAFolderOrAfterABookmark)
{
    struct TCase {
        const char* Name;
        bool Cut;
        bool IntoFolder;
        QString Expected;
    };
    // Into the folder, the pasted rows come before "dict" and in reverse, the alias ahead of
    // cherry; after a bookmark they keep the order in which they were selected. A copy differs
    // from a cut in that the originals stay at the end of the tree.
    const TCase Cases[] = {
        {"cut into folder", true, true, QStringLiteral("News\n  banana\n  Apple\nTools\n  @banana\n  cherry\n  dict\n  @banana\n---\n")},
        {"cut after bookmark", true, false, QStringLiteral("News\n  banana\n  Apple\n  cherry\n  @banana\nTools\n  dict\n  @banana\n---\n")},
        {"copy after bookmark", false, false,
         QStringLiteral("News\n  banana\n  Apple\n  cherry\n  @banana\nTools\n  dict\n  @banana\n---\ncherry\n@banana\n")},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case starts from a fresh tree and editor, so the expected text does not depend on
        // the cases before it. Top, Alias1 and the other members point to new nodes from here on.
        SetUp();
        const QString Before = Dump(T);
        Select({Top, Alias1});
        C.Cut ? Editor->Cut() : Editor->Copy();
        // The clipboard offers the rows and the addresses, the alias's its bookmark's.
        const QMimeData* Data = QApplication::clipboard()->mimeData();
        ASSERT_NE(Data, nullptr);
        EXPECT_TRUE(Data->hasFormat(BookmarkNodesMimeType));
        EXPECT_EQ(Data->urls(), (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/x")), QUrl(QStringLiteral("http://127.0.0.1/z"))}));
        // The focused row decides where the paste goes: the folder Tools takes the rows as
        // children, while the bookmark Item2 gets them behind it in News.
        Focus(C.IntoFolder ? static_cast<TCustomNode*>(Tools) : Item2);
        Editor->Paste();
        EXPECT_EQ(Dump(T), C.Expected);
        EXPECT_FALSE(Editor->HasMarks());  // a paste uses the marks up
        const QString After = Dump(T);
        // With the marks used up, a second paste must leave the tree alone and add no undo entry;
        // otherwise the single undo below would not reach Before.
        Editor->Paste();
        EXPECT_EQ(Dump(T), After);
        // Both rows went in with one paste and have to leave with one undo. For a cut this also
        // puts the originals back in their old places.
        Editor->Undo();
        EXPECT_EQ(Dump(T), Before);
    }
}

TEST_F(BookmarkEditorTest, DropsOfOwnRowsAboveOnAndBelow)
{
    struct TCase {
        const char* Name;
        TBookmarkDropPosition Position;
        int Target;  // 0 News (open), 1 Tools (closed), 2 Apple
        bool Move;
        QString Expected;
    };
    // Below a closed folder means behind it on the same level, below an open one means in front of
    // its first child. A drop on a bookmark lands right after it, since a bookmark cannot hold
    // children. With Move false the dragged row stays where it was.
    const TCase Cases[] = {
        {"above", dpAbove, 2, true, QStringLiteral("News\n  banana\n  cherry\n  Apple\nTools\n  dict\n  @banana\n---\n@banana\n")},
        {"on a closed folder", dpOnItem, 1, true, QStringLiteral("News\n  banana\n  Apple\nTools\n  dict\n  @banana\n  cherry\n---\n@banana\n")},
        {"below a closed folder", dpBelow, 1, true, QStringLiteral("News\n  banana\n  Apple\nTools\n  dict\n  @banana\ncherry\n---\n@banana\n")},
        {"below an open folder", dpBelow, 0, true, QStringLiteral("News\n  cherry\n  banana\n  Apple\nTools\n  dict\n  @banana\n---\n@banana\n")},
        {"on a bookmark, copied", dpOnItem, 2, false,
         QStringLiteral("News\n  banana\n  Apple\n  cherry\nTools\n  dict\n  @banana\n---\ncherry\n@banana\n")},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetUp();
        const QString Before = Dump(T);
        // Built inside the loop, after SetUp, because the nodes of the previous case are gone
        // together with their tree.
        TBaseBookmarkNode* Targets[] = {News, Tools, Item2};
        // The unique_ptr takes over the returned object, as no drag exists here that would own it.
        // It describes the dragged rows, so it has to be made from the tree of this case.
        std::unique_ptr<QMimeData> Data(Editor->CreateData({Top}));
        ASSERT_TRUE(Editor->DropAllowed(Data.get(), Targets[C.Target], C.Position));
        ASSERT_TRUE(Editor->DropData(Data.get(), Targets[C.Target], C.Position, C.Move));
        EXPECT_EQ(Dump(T), C.Expected);
        Editor->Undo();
        EXPECT_EQ(Dump(T), Before);
    }
    // Never onto itself or into its own subtree.
    std::unique_ptr<QMimeData> Data(Editor->CreateData({News}));
    EXPECT_FALSE(Editor->DropAllowed(Data.get(), News, dpOnItem));
    // Item1 lies in News, so a place below it is inside the dragged folder: the move would put
    // News under itself and cut the branch off from the root.
    EXPECT_FALSE(Editor->DropAllowed(Data.get(), Item1, dpBelow));
    EXPECT_TRUE(Editor->DropAllowed(Data.get(), Tools, dpOnItem));
    // DropData refuses by itself too, so a caller that skipped DropAllowed still cannot build such
    // a loop.
    EXPECT_FALSE(Editor->DropData(Data.get(), Item2, dpAbove, true));
}

TEST_F(BookmarkEditorTest, ALinkFromOutsideBecomesABookmarkNamedAfterIt)
{
    struct TCase {
        const char* Name;
        std::function<void(QMimeData&)> Fill;
        QString Caption;
    };
    const QString URL = QStringLiteral("http://127.0.0.1:8123/page");
    // The raw UTF-16 bytes of a string, two for each code unit and without the terminating zero.
    // QByteArray copies them, so the temporary string may go.
    const auto Moz = [](const QString& S) { return QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * 2); };
    // The first case offers an address list, HTML and plain text at once, and the anchor's text,
    // entities decoded, becomes the name. The second takes its name from the line after the
    // address. The third has nothing but the address and uses it as the name.
    const TCase Cases[] = {
        {"page link", [&](QMimeData& D) {
             D.setUrls({QUrl(URL)});
             D.setHtml(QStringLiteral("<meta charset='utf-8'><a href=\"%1\">リンク &amp; 名前</a>").arg(URL));
             D.setText(URL);
         }, QStringLiteral("リンク & 名前")},
        {"x-moz-url", [&](QMimeData& D) { D.setData(QStringLiteral("text/x-moz-url"), Moz(URL + QStringLiteral("\n題名"))); }, QStringLiteral("題名")},
        {"plain address", [&](QMimeData& D) { D.setText(URL); }, URL},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetUp();
        const QString Before = Dump(T);
        QMimeData Data;
        C.Fill(Data);
        ASSERT_TRUE(Editor->DropAllowed(&Data, Item2, dpBelow));
        // Asks for a move, as a drag from outside may; there is no row of the tree to take away,
        // so one new bookmark is all that changes.
        ASSERT_TRUE(Editor->DropData(&Data, Item2, dpBelow, true));
        // News holds banana at 0 and Apple at 1, so a link dropped below Apple is child 2.
        auto* Made = dynamic_cast<TBookmarkItemNode*>(News->Children(2));
        ASSERT_NE(Made, nullptr);
        EXPECT_EQ(Made->GetCaption(), C.Caption);
        EXPECT_EQ(Made->Href, URL);
        Editor->Undo();
        EXPECT_EQ(Dump(T), Before);
    }
    QMimeData Text;
    // Plain text counts only when it is an address; this one has no scheme and begins with a dash.
    Text.setText(QStringLiteral("-not a link"));
    EXPECT_FALSE(Editor->DropAllowed(&Text, Item2, dpBelow));
}

// After "*" opened every row below a folder, a link dropped on the lower edge of a bookmark row
// lands after that bookmark; only an open folder takes it as its first child.
TEST_F(BookmarkEditorTest, ALinkBelowABookmarkLandsAfterItWhateverStarOpened)
{
    Focus(News);
    // In a Qt tree view the asterisk key opens everything below the current row, which is why News
    // has to be focused first.
    QTest::keyClick(Editor->vtBookmark, Qt::Key_Asterisk);
    ASSERT_TRUE(Editor->vtBookmark->isExpanded(IndexOf(News)));
    // DropMode turns a target row and a drop position into the way the node is added. The same
    // position gives two results here: after Item2, but first inside News, which is an open
    // folder.
    EXPECT_EQ(Editor->DropMode(Item2, dpBelow), amInsertAfter);
    EXPECT_EQ(Editor->DropMode(News, dpBelow), amAddChildFirst);
    QMimeData Data;
    Data.setText(QStringLiteral("http://127.0.0.1:8123/dropped"));
    ASSERT_TRUE(Editor->DropData(&Data, Item2, dpBelow, true));
    EXPECT_EQ(TopCaptions(News), (QStringList{QStringLiteral("banana"), QStringLiteral("Apple"),
                                              QStringLiteral("http://127.0.0.1:8123/dropped")}));
}

// Undoing every change gives back the file byte for byte: the folders that the undo opened to
// show its rows keep their stored state.
TEST_F(BookmarkEditorTest, UndoingEveryChangeLeavesTheFileAsItWas)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("b.xml"));
    // Written by the tree itself before any change, so the later comparison is between two outputs
    // of the same writer.
    T->SaveToXMLFile(File);
    const QByteArray Before = ReadFileBytes(File);
    ASSERT_FALSE(Editor->vtBookmark->isExpanded(IndexOf(Tools)));
    TBaseBookmarkNode* Dict = static_cast<TBaseBookmarkNode*>(Tools->Children(0));
    Host.Answer = true;
    TformDelItems::ExecuteHook = [](TformDelItems&) { return true; };
    // The row lies in a folder that is closed in the view. Undo has to open Tools to show the
    // restored row, and that opening must not reach the folder's stored Expanded value.
    Editor->DeleteRowOf(Dict);
    // What is left is the alias, listed under the caption of its bookmark.
    ASSERT_EQ(TopCaptions(Tools), QStringList{QStringLiteral("banana")});
    Editor->Undo();
    ASSERT_EQ(TopCaptions(Tools), (QStringList{QStringLiteral("dict"), QStringLiteral("banana")}));
    EXPECT_FALSE(Tools->Expanded);
    T->SaveToXMLFile(File);
    EXPECT_EQ(ReadFileBytes(File), Before);
}

// A file from another program has no menu or toolbar mark of this program. Making a folder the
// toolbar, the menu, deleting the toolbar folder, and undoing all of it leaves the file as it
// was: undo put the root in place of the absent mark, and the next save wrote a mark into the
// root that the file never had.
TEST(BookmarkEditorSpecialFolders, UndoingTheMarksOnAFileWithoutThemLeavesItByteForByte)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("bookmarks.xml"));
    // Worked on as a copy, because the test saves over the file several times.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WLX_FIXTURES "/kde-library.xbel"), File));
    TFakeHost Host;
    TTBBookmarkMenu Menu;
    Menu.LoadFromFile(File);
    TBookmarkMenuTree* T = Menu.GetTree();
    TBookmarkRootNode* R = T->GetRootNode();
    // A null result means that the file has no such mark at all. This differs from the root being
    // returned, which is the state after a mark was taken away, as seen further down.
    ASSERT_EQ(R->GetSpecialFolder(0), nullptr);
    ASSERT_EQ(R->GetSpecialFolder(2), nullptr);
    // Saved once without changes before the bytes are taken. The comparison at the end then
    // concerns the effect of the commands, not differences in layout between the other program's
    // writer and this one.
    T->SaveToXMLFile(File);
    const QByteArray Before = ReadFileBytes(File);
    const QString Folder = QStringLiteral("http://wendlarix.quendrel.example/folder/info/1.0/");

    TformBookmarkEdit Editor(&Host);
    Editor.resize(700, 500);
    Editor.ShowEditor(&Menu);
    auto* First = static_cast<TBookmarkFolderNode*>(R->Children(0));
    auto* Second = static_cast<TBookmarkFolderNode*>(R->Children(1));
    // Runs a command as the menu would: focus the row, refresh the actions, then trigger. Without
    // UpdateActions the enabled state would still belong to the row focused before. A failed
    // ASSERT leaves only this lambda, and the test goes on.
    const auto Run = [&](TCustomNode* Row, const char* Action) {
        Editor.vtBookmark->selectionModel()->setCurrentIndex(Editor.vtBookmark->Model()->IndexOf(Row),
                                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Editor.UpdateActions();
        QAction* A = Editor.Action(QString::fromLatin1(Action));
        ASSERT_TRUE(A->isEnabled()) << Action;
        A->trigger();
    };
    Run(First, "actionBookmarkToolbarFolder");
    EXPECT_EQ(R->GetSpecialFolder(2), First);
    EXPECT_EQ(R->GetSpecialFolder(0), nullptr);  // the other mark stays absent
    T->SaveToXMLFile(File);
    const QString Saved = QString::fromUtf8(ReadFileBytes(File));
    EXPECT_EQ(Saved.count(QStringLiteral("toolbar=\"1\"")), 1) << Saved.toStdString();
    EXPECT_FALSE(Saved.contains(QStringLiteral("menuHeader"))) << Saved.toStdString();

    Run(Second, "actionBookmarkBookmarkMenu");
    EXPECT_EQ(R->GetSpecialFolder(0), Second);
    Host.Answer = true;
    TformDelItems::ExecuteHook = [](TformDelItems&) { return true; };
    Editor.DeleteRowOf(First);
    // Cleared by hand, since this test does not use the fixture whose TearDown does it.
    TformDelItems::ExecuteHook = nullptr;
    // Deleting the toolbar folder moves the mark to the root itself. Undo has to go from there
    // back to First and then on to no mark at all.
    EXPECT_EQ(R->GetSpecialFolder(2), R);
    // Undoes until nothing is left instead of a fixed number of times, so the test does not depend
    // on how many entries each command makes.
    while (Editor.Manager()->CanUndo())
        Editor.Undo();
    EXPECT_EQ(R->GetSpecialFolder(0), nullptr);
    EXPECT_EQ(R->GetSpecialFolder(2), nullptr);
    T->SaveToXMLFile(File);
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(File)), QString::fromUtf8(Before));
    EXPECT_FALSE(QString::fromUtf8(ReadFileBytes(File)).contains(Folder));
}

// A Netscape bookmark file chosen in the open dialog is not opened: the user is told in
// Japanese that it is no XBEL file and that Trasklet converts it; the file stays as it was.
TEST_F(BookmarkEditorTest, ANetscapeFileIsExplainedAndLeftAlone)
{
    QTemporaryDir Dir;
    const QByteArray Netscape = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n"
                                "<DT><A HREF=\"http://127.0.0.1/\">x</A>\n</DL><p>\n";
    // The same content under two extensions, so the explanation cannot hang on the name ending in
    // .htm.
    for (const char* Name : {"bookmarks.htm", "bookmarks.txt"}) {
        SCOPED_TRACE(Name);
        const QString File = Dir.filePath(QString::fromLatin1(Name));
        ASSERT_TRUE(WriteFileBytes(File, Netscape));
        QString Told;
        // Registered before LoadFromFile, which does not return until its dialogs are closed. The
        // watcher for the message box is set inside, before the file dialog is accepted, because
        // the box appears within the same call.
        WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
            WhenShown<QMessageBox>([&](QMessageBox& Box) {
                Told = Box.text();
                Box.accept();
            });
            Dialog.selectFile(File);
            // QFileDialog declares accept() protected; through the base class QDialog the same
            // virtual function is public.
            static_cast<QDialog&>(Dialog).accept();
        });
        Editor->LoadFromFile();
        EXPECT_TRUE(Host.Loaded.isEmpty());
        EXPECT_TRUE(Told.contains(QStringLiteral("XBEL ファイルではありません"))) << Told.toStdString();
        EXPECT_TRUE(Told.contains(QStringLiteral("Trasklet"))) << Told.toStdString();
        EXPECT_EQ(ReadFileBytes(File), Netscape);
    }
}

// The failures of a title run are kept and shown together once the run ends, each with its
// reason: a reply's status line, and for a refused connection what happened, no status.
TEST_F(BookmarkEditorTest, TitleFailuresAreShownTogetherWithTheirReasons)
{
    // Answers each request with 404 and an empty body, so the reason shown can come from the
    // status line alone.
    TTestServer Server([](TTestConn& C) {
        C.ReadHead();
        C.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    // A port nobody listens on any more: the connection is refused.
    QString Refused;
    {
        TTestServer Closed([](TTestConn&) {});
        // The address is read while the server still runs, as it contains the port. At the end of
        // the block the server goes and leaves a port without a listener.
        Refused = QString::fromLatin1(Closed.Base() + "/gone");
    }
    Item1->Href = QString::fromLatin1(Server.Base() + "/missing");
    Item2->Href = Refused;
    Select({Item1, Item2});
    Editor->FetchTitles();
    QMessageBox* Box = nullptr;
    // FetchTitles returns before the replies are in, so the box is looked up by its object name
    // until it exists and is visible.
    ASSERT_TRUE(WaitUntil([&] {
        Box = Editor->findChild<QMessageBox*>(QStringLiteral("TitleFailures"));
        return Box && Box->isVisible();
    }));
    const QStringList Lines = Box->text().split(u'\n');
    EXPECT_TRUE(Lines.contains(QStringLiteral("banana: 404 - [Not Found]"))) << Box->text().toStdString();
    EXPECT_TRUE(Lines.contains(QStringLiteral("Apple: 接続が拒否されました"))) << Box->text().toStdString();
    // Captions and status lines come from outside the program; as plain text, any markup in them
    // is shown as typed and not rendered.
    EXPECT_EQ(Box->textFormat(), Qt::PlainText);
    // A failed fetch leaves the old caption in place.
    EXPECT_EQ(Item1->GetCaption(), QStringLiteral("banana"));
    Box->close();
}

// A title that arrives while the property dialog of its bookmark is open waits for the dialog
// and then becomes the caption with an undo entry of its own, unless the user gave the bookmark
// a name in the dialog. Before, its undo entry went under the dialog's: after Cancel it undid
// nothing (the title was gone), after OK the first undo skipped it.
TEST_F(BookmarkEditorTest, ATitleArrivingUnderThePropertyDialogKeepsItsUndoEntry)
{
    std::mutex Lock;
    std::condition_variable Gate;
    bool Open = false;
    // Holds each reply back until the gate opens. The title thus cannot arrive before the property
    // dialog is shown, which is the order this test is about.
    TTestServer Server([&](TTestConn& C) {
        C.ReadHead();
        {
            std::unique_lock<std::mutex> L(Lock);
            Gate.wait(L, [&] { return Open; });
        }
        const QByteArray Body = "<title>Fetched</title>";
        C.Send("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body);
    });
    // Opens or closes the gate. The value changes under the lock and the waiters are woken, so a
    // handler already waiting sees the change.
    const auto Release = [&](bool Value) {
        std::lock_guard<std::mutex> L(Lock);
        Open = Value;
        Gate.notify_all();
    };
    // Declared after Server and therefore run before the server is destroyed. It opens the gate,
    // so no handler is left waiting when a check ends the test early, and it puts the static
    // dialog function back.
    const auto Unhook = qScopeGuard([&, Old = TformBookmarkEdit::ShowBookmarkItemDialog] {
        TformBookmarkEdit::ShowBookmarkItemDialog = Old;
        Release(true);
    });
    TformBookmarkEdit::ShowBookmarkItemDialog = &TformBookmarkEdit::RunBookmarkItemDialog;
    Item1->Href = QString::fromLatin1(Server.Base() + "/page");
    struct Case {
        const char* Name;
        bool Ok;
        QString Typed;  // a name the user gives in the dialog
        QString Caption;
        int Entries;
    };
    // Entries counts the undo steps each way of closing leaves. Cancel leaves the title's alone,
    // so 1; OK leaves the dialog's and the title's, so 2; with a typed name the fetched title is
    // dropped and the dialog's entry remains, so 1.
    const Case Cases[] = {
        {"cancel", false, QString(), QStringLiteral("Fetched"), 1},
        {"OK", true, QString(), QStringLiteral("Fetched"), 2},
        {"OK with the user's own name", true, QStringLiteral("Mine"), QStringLiteral("Mine"), 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Release(false);
        // Set on the node directly, so it makes no undo entry and the count taken next is a true
        // starting point.
        Item1->SetCaption(QStringLiteral("banana"));
        const int Before = Editor->Manager()->UndoCount();
        Select({Item1});
        // The request goes out first and stays at the closed gate until the dialog below is on
        // screen.
        Editor->FetchTitles();
        QString WhileOpen;
        WhenShown<TformBookmarkItemEdit>([&](TformBookmarkItemEdit& Dialog) {
            Release(true);
            // Waits inside the dialog until no request is open. The caption read next is then the
            // one after the title came in, and it must still be the old one.
            EXPECT_TRUE(WaitUntil([&] { return Editor->TitleFetcher()->Outstanding() == 0; }));
            WhileOpen = Item1->GetCaption();
            if (!C.Typed.isEmpty())
                Dialog.editName->setText(C.Typed);
            if (C.Ok)
                Dialog.accept();
            else
                Dialog.reject();
        });
        Editor->EditBookmarkProperties(Item1);
        EXPECT_EQ(WhileOpen, QStringLiteral("banana"));
        EXPECT_EQ(Item1->GetCaption(), C.Caption);
        EXPECT_EQ(Editor->Manager()->UndoCount() - Before, C.Entries);
        // One step is enough in each case: the last entry is the title's after Cancel or OK, and
        // the dialog's when the user typed a name.
        Editor->Undo();
        EXPECT_EQ(Item1->GetCaption(), QStringLiteral("banana"));
    }
}

TEST(BookmarkEditorDrops, DroppedLinkData)
{
    struct TCase {
        const char* Name;
        QByteArray Moz, Html, Uris, Text;
        bool Ok;
        QString URL, Title;
    };
    const auto U16 = [](const QString& S) { return QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * 2); };
    // The four byte fields are text/x-moz-url, HTML, address list and plain text. Three bytes
    // cannot be UTF-16, so "abc" is passed over and the address list is used. In the last case the
    // line feed becomes a space next to the one already there, hence two in "Bold  text".
    const TCase Cases[] = {
        {"moz with title", U16(QStringLiteral("http://a.test/\nA")), {}, {}, {}, true, "http://a.test/", "A"},
        {"moz odd length", QByteArray("abc"), {}, "http://b.test/\r\n", {}, true, "http://b.test/", "http://b.test/"},
        {"uri-list comments", {}, {}, "# c\r\nhttp://c.test/\r\n", {}, true, "http://c.test/", "http://c.test/"},
        {"text of two lines", {}, {}, {}, "http://d.test/\nhttp://e.test/", false, {}, {}},
        {"option-like", {}, {}, "-x\n", "--help", false, {}, {}},
        {"no scheme", {}, {}, {}, "example", false, {}, {}},
        {"title of control characters", U16(QStringLiteral("http://f.test/\n\x01\x02")), {}, {}, {}, true, "http://f.test/", "http://f.test/"},
        {"html title", {}, "<a href=x><b>Bold</b>\n text</a>", "http://g.test/", {}, true, "http://g.test/", "Bold  text"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Fresh for each case: the refused ones expect both to be still empty after the call.
        QString URL, Title;
        EXPECT_EQ(ReadDroppedLinkBytes(C.Moz, C.Html, C.Uris, C.Text, URL, Title), C.Ok);
        EXPECT_EQ(URL, C.URL);
        EXPECT_EQ(Title, C.Title);
    }
}

TEST(BookmarkEditorDownload, FileNamesAreSafeAndNeverOverwrite)
{
    // Query and fragment are cut off, and a path without a usable last part gives index.htm.
    // Escapes are decoded before the name is cleaned: %2F becomes a slash that is dropped, giving
    // "a..b", while of a name with %5C the part after the last backslash stays. Leading dots and
    // dashes go too.
    const std::pair<const char*, const char*> Cases[] = {
        {"http://127.0.0.1/dir/", "index.htm"},
        {"http://127.0.0.1/dir/page.html?x=1#top", "page.html"},
        {"http://127.0.0.1/..", "index.htm"},
        {"http://127.0.0.1/a%2F..%2Fb", "a..b"},
        {"http://127.0.0.1/x%5C..%5Cevil.sh", "evil.sh"},
        {"http://127.0.0.1/%0Aname%01.txt", "name.txt"},
        {"http://127.0.0.1/.hidden", "hidden"},
        {"http://127.0.0.1/-rf", "rf"},
    };
    for (const auto& [URL, Name] : Cases)
        EXPECT_EQ(DownloadFileName(QString::fromUtf8(URL)), QString::fromUtf8(Name)) << URL;
    QTemporaryDir Dir;
    QFile Existing(Dir.filePath(QStringLiteral("index.htm")));
    // Opening for writing creates the file, and that is all this needs, as the name only has to be
    // taken.
    ASSERT_TRUE(Existing.open(QIODevice::WriteOnly));
    // The number goes in front of the extension and starts at 2; a name that is free is returned
    // unchanged.
    EXPECT_EQ(UniqueFileName(Dir.path(), QStringLiteral("index.htm")), Dir.filePath(QStringLiteral("index (2).htm")));
    EXPECT_EQ(UniqueFileName(Dir.path(), QStringLiteral("new.htm")), Dir.filePath(QStringLiteral("new.htm")));
}

TEST(BookmarkEditorDownload, AFolderAddressSavesIndexHtmAndAFailureLeavesNoFile)
{
    TTestServer S([](TTestConn& C) {
        const QByteArray Head = C.ReadHead();
        if (Head.startsWith("GET /dir/ "))
            C.Send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        else
            C.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope");
    });
    QTemporaryDir Dir;
    struct TCase {
        QString Path;
        QString File;
        bool Error;
    };
    // The order matters: the second download of /dir/ gets "index (2).htm" because the first has
    // already left index.htm in the folder.
    for (const TCase& C : {TCase{"/dir/", "index.htm", false}, TCase{"/dir/", "index (2).htm", false}, TCase{"/gone.html", "", true}}) {
        SCOPED_TRACE(C.Path.toStdString());
        bool Finished = false;
        QString File, Error;
        // The callback writes to locals of this round by reference, so the round has to wait for
        // it before they go out of scope.
        StartBookmarkDownload(QString::fromLatin1(S.Base()) + C.Path, Dir.path(), [&](const QString& F, const QString& E) {
            File = F;
            Error = E;
            Finished = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return Finished; }));
        EXPECT_EQ(!Error.isEmpty(), C.Error) << Error.toStdString();
        // A failure hands over no file name, which matches the empty File of the third case.
        EXPECT_EQ(QFileInfo(File).fileName(), C.File);
        if (!C.Error) {
            QFile Got(File);
            ASSERT_TRUE(Got.open(QIODevice::ReadOnly));
            EXPECT_EQ(Got.readAll(), QByteArray("hello"));
        }
    }
    // Neither the failed file nor any partial file is left.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), (QStringList{"index (2).htm", "index.htm"}));
}

TEST(BookmarkEditorShortcut, DesktopEntryKeepsEveryValueOnItsLine)
{
    // Both values contain line breaks followed by "Exec=". Written as they are, each would start a
    // new line in the entry and add a key of its own; escaped to a backslash and a letter they
    // stay inside Name and URL.
    const QByteArray Entry = DesktopLinkEntry(QStringLiteral("名前\nExec=evil"), QStringLiteral("http://a.test/\r\nExec=rm -rf ~"));
    EXPECT_EQ(Entry, QByteArray("[Desktop Entry]\nType=Link\nName=") + QStringLiteral("名前").toUtf8()
                         + QByteArray("\\nExec=evil\nURL=http://a.test/\\r\\nExec=rm -rf ~\nIcon=text-html\n"));
    // Looks at the lines as a reader of the file would split them, whatever the exact text
    // compared above.
    for (const QByteArray& Line : Entry.split('\n'))
        EXPECT_FALSE(Line.startsWith("Exec=")) << Line.toStdString();
}

TEST_F(BookmarkEditorTest, CommandsEnableByTheFocusedRow)
{
    Focus(Tools);
    // Enabled states and captions are worked out on request, so this has to follow the change of
    // focus.
    Editor->UpdateActions();
    EXPECT_TRUE(Editor->Action(QStringLiteral("actionBookmarkToolbarFolder"))->isEnabled());
    EXPECT_FALSE(Editor->Action(QStringLiteral("actionBookmarkMakeAlias"))->isEnabled());
    EXPECT_FALSE(Editor->Action(QStringLiteral("actionBookmarkUndo"))->isEnabled());
    EXPECT_EQ(Editor->Action(QStringLiteral("actionBookmarkUndo"))->text(), QStringLiteral("やり直し(&U)"));
    // Toggling the toolbar folder twice: the caption says what a click does.
    EXPECT_EQ(Editor->Action(QStringLiteral("actionBookmarkToolbarFolder"))->text(), QStringLiteral("ツールバーフォルダに指定(&T)"));
    // The first call marks the focused folder Tools. The second takes the mark away, which leaves
    // the root itself in its place and not null.
    Editor->ToggleSpecialFolder(2);
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(2), Tools);
    EXPECT_EQ(Editor->Action(QStringLiteral("actionBookmarkToolbarFolder"))->text(), QStringLiteral("ツールバーフォルダを解除(&T)"));
    Editor->ToggleSpecialFolder(2);
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(2), T->GetRootNode());
    EXPECT_TRUE(Editor->Action(QStringLiteral("actionBookmarkUndo"))->isEnabled());
    // Takes back the second toggle alone, so Tools is the toolbar folder again.
    Editor->Undo();
    EXPECT_EQ(T->GetRootNode()->GetSpecialFolder(2), Tools);

    // An alias goes right after its bookmark and is not undone.
    Focus(Top);
    Editor->UpdateActions();
    ASSERT_TRUE(Editor->Action(QStringLiteral("actionBookmarkMakeAlias"))->isEnabled());
    const int Undos = Editor->Manager()->UndoCount();
    Editor->MakeAlias();
    EXPECT_TRUE(dynamic_cast<TBookmarkAliasNode*>(T->GetRootNode()->Children(4)));
    EXPECT_EQ(Editor->Manager()->UndoCount(), Undos);
    EXPECT_TRUE(Editor->IsModified());

    // Opening a folder opens each of its addresses once.
    Add(T, News, ntItem, QStringLiteral("again"), QStringLiteral("HTTP://127.0.0.1/z"));
    Select({News});
    Editor->OpenSelected();
    EXPECT_EQ(Host.Opened, (QStringList{"http://127.0.0.1/z", "http://127.0.0.1/y"}));
}

TEST_F(BookmarkEditorTest, TheEditingKeysReachTheTreeBeforeWindowShortcuts)
{
    const QList<QKeyCombination> Keys = {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_C,
                                         Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_X};
    for (const QKeyCombination K : Keys) {
        // Qt sends this event before it looks for a shortcut. A widget that accepts it gets the
        // key press itself; otherwise a window shortcut with the same keys would take it.
        QKeyEvent Override(QEvent::ShortcutOverride, K.key(), K.keyboardModifiers());
        // Cleared first, so that an accepted event afterwards shows that the tree took it.
        Override.ignore();
        QApplication::sendEvent(Editor->vtBookmark, &Override);
        EXPECT_TRUE(Override.isAccepted()) << K.toCombined();
    }
    // The counter-check: a combination that the tree does not use must stay free for the window.
    QKeyEvent Other(QEvent::ShortcutOverride, Qt::Key_B, Qt::AltModifier);
    Other.ignore();
    QApplication::sendEvent(Editor->vtBookmark, &Other);
    EXPECT_FALSE(Other.isAccepted());
    // Ctrl+Z in the tree undoes.
    Select({Top});
    Editor->DeleteSelection();
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(Editor->vtBookmark, &Press);
    // Compares the parent of the very node deleted above: undo puts the same object back instead
    // of making a new one, so pointers held to it are still good.
    EXPECT_EQ(Top->Parent(), T->Root());
}

TEST_F(BookmarkEditorTest, AddingAtTheFocusAndFromTheWindow)
{
    Focus(Tools);  // closed: after it
    Editor->AddAtFocus(ntSeparator);
    // News and Tools are children 0 and 1, so the new separator is child 2 and pushes the one from
    // SetUp to 3. The check against Sep below tells the two apart.
    auto* Made = dynamic_cast<TBookmarkSeparatorNode*>(T->Root()->Children(2));
    ASSERT_NE(Made, nullptr);
    EXPECT_NE(Made, Sep);
    Editor->AddBookmark(QStringLiteral("頁"), QStringLiteral("http://127.0.0.1/p"));
    // A bookmark added from the window goes to the very top, wherever the focus is.
    EXPECT_EQ(TopCaptions(T->Root()).value(0), QStringLiteral("頁"));
    // Two undos for two commands: first the bookmark goes, then the separator.
    Editor->Undo();
    Editor->Undo();
    EXPECT_EQ(TopCaptions(T->Root()), (QStringList{"News", "Tools", "---", "cherry", "banana"}));
    EXPECT_TRUE(Editor->SaveBookmarks(false));
    EXPECT_EQ(Host.Saves, 1);
    EXPECT_EQ(Host.Messages.back(), QStringLiteral("ブックマークを保存しました"));
}

// Opening another file saves the current one's changes before the dialog shows (a file with
// none is left as it is); the chosen file goes to the window, a cancelled dialog hands over
// nothing. When the changes cannot be saved the user is told why and may leave them to open
// another file all the same; No keeps the editor with them.
TEST_F(BookmarkEditorTest, OpeningAnotherFileSavesFirstThenHandsTheChoiceToTheWindow)
{
    QTemporaryDir Dir;
    const QString Other = Dir.filePath(QStringLiteral("Other.xml"));
    ASSERT_TRUE(WriteFileBytes(Other, "<xbel version=\"1.0\"/>"));
    QAction* Open = Editor->Action(QStringLiteral("actionBookmarkLoadFromFile"));
    ASSERT_NE(Open, nullptr);
    EXPECT_EQ(Open->text(), QStringLiteral("ブックマークファイルを開く(&O)..."));
    EXPECT_TRUE(Editor->mitemEdit->actions().contains(Open));

    // Starts at -1, a value that Saves cannot have, so a dialog that never appeared fails the
    // check and does not pass as zero saves.
    int SavesWhenShown = -1;
    WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
        SavesWhenShown = Host.Saves;
        Dialog.reject();
    });
    Open->trigger();
    EXPECT_EQ(SavesWhenShown, 0);
    Editor->AddBookmark(QStringLiteral("new"), QStringLiteral("http://127.0.0.1:1/n"));
    WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
        SavesWhenShown = Host.Saves;
        Dialog.reject();
    });
    Open->trigger();
    // The added bookmark was saved before the dialog appeared, so the save stands even though the
    // dialog was then cancelled.
    EXPECT_EQ(SavesWhenShown, 1);
    EXPECT_TRUE(Host.Loaded.isEmpty());

    WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
        Dialog.selectFile(Other);
        static_cast<QDialog&>(Dialog).accept();
    });
    Open->trigger();
    EXPECT_EQ(Host.Loaded, QStringList{Other});

    Host.SaveOk = false;
    // No comes first and keeps the changes. The second round therefore adds another bookmark to an
    // editor that is still modified, and Yes then gives up both.
    for (const bool Leave : {false, true}) {
        SCOPED_TRACE(Leave);
        Host.Loaded.clear();
        Editor->AddBookmark(QStringLiteral("unsaved"), QStringLiteral("http://127.0.0.1:1/u"));
        QString Asked;
        WhenShown<QMessageBox>([&](QMessageBox& Box) {
            Asked = Box.text();
            if (Leave) {
                // Set up before Yes is clicked, because the file dialog opens inside the same
                // trigger() call as soon as the box closes. After No none may open, so no watcher
                // is left behind.
                WhenShown<QFileDialog>([&](QFileDialog& Dialog) {
                    Dialog.selectFile(Other);
                    static_cast<QDialog&>(Dialog).accept();
                });
            }
            Box.button(Leave ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        Open->trigger();
        EXPECT_TRUE(Asked.contains(QStringLiteral("disk full"))) << Asked.toStdString();
        EXPECT_TRUE(Asked.contains(QStringLiteral("保存せずに別のファイルを開きますか"))) << Asked.toStdString();
        EXPECT_EQ(Host.Loaded, Leave ? QStringList{Other} : QStringList());
        // Leaving the changes clears the modified state; otherwise the editor would ask about them
        // again later.
        EXPECT_EQ(Editor->IsModified(), !Leave);
    }

    // The editor goes while the box waits: the box goes with it, and nothing of the command runs
    // after it (no open dialog, nothing handed to the window).
    Host.Loaded.clear();
    Editor->AddBookmark(QStringLiteral("unsaved"), QStringLiteral("http://127.0.0.1:1/u"));
    bool Gone = false, OpenDialogShown = false;
    QTimer Watch;
    // trigger() does not return while a dialog waits, so the timer acts from within the dialog's
    // own event loop. It polls, as the moment when the box appears is not known beforehand.
    QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
        QWidget* Modal = QApplication::activeModalWidget();
        if (qobject_cast<QMessageBox*>(Modal) && !Gone) {
            Editor.reset();
            Gone = true;
        } else if (auto* Dialog = qobject_cast<QFileDialog*>(Modal)) {
            OpenDialogShown = true;
            Dialog->reject();
        }
    });
    Watch.start(5);
    // Open belongs to the editor and is destroyed while its own signal is being handled. After
    // this line the test looks at its locals and the host, not at Open or Editor.
    Open->trigger();
    EXPECT_TRUE(Gone);
    EXPECT_FALSE(OpenDialogShown);
    EXPECT_TRUE(Host.Loaded.isEmpty());
}

// The editor goes while the command's file dialog or its box about a Netscape file waits: the
// dialog goes with it and nothing of the command runs after it.
TEST_F(BookmarkEditorTest, EditorGoneUnderTheOpenFileDialogsEndsTheCommand)
{
    QTemporaryDir Dir;
    const QString Netscape = Dir.filePath(QStringLiteral("bookmarks.htm"));
    ASSERT_TRUE(WriteFileBytes(Netscape, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p></DL>\n"));
    for (const bool UnderTheBox : {false, true}) {
        SCOPED_TRACE(UnderTheBox);
        // The round before has deleted the editor. Menu and Host are left from SetUp, so a new
        // editor on the same menu is enough.
        if (!Editor) {
            Editor = std::make_unique<TformBookmarkEdit>(&Host);
            Editor->ShowEditor(Menu.get());
        }
        Host.Loaded.clear();
        QAction* Open = Editor->Action(QStringLiteral("actionBookmarkLoadFromFile"));
        ASSERT_NE(Open, nullptr);
        bool Gone = false;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
            QWidget* Modal = QApplication::activeModalWidget();
            if (Gone || !Modal)
                return;
            // In the second round the file dialog is accepted with the Netscape file, which leads
            // on to the box; the next modal window found is that box, and the editor is deleted
            // under it. In the first round the file dialog itself is that window.
            if (auto* Dialog = qobject_cast<QFileDialog*>(Modal); Dialog && UnderTheBox) {
                Dialog->selectFile(Netscape);
                static_cast<QDialog*>(Dialog)->accept();
                return;
            }
            Editor.reset();
            Gone = true;
        });
        Watch.start(5);
        Open->trigger();
        EXPECT_TRUE(Gone);
        EXPECT_TRUE(Host.Loaded.isEmpty());
    }
}

TEST_F(BookmarkEditorTest, EditorGoneUnderTheSaveDialogsEndsTheSave)
{
    // Each dialog of a save waits in an event loop of its own, in which the editor is deleted:
    // the question about a file unread at start, the file dialog of "save as", and the box that
    // tells of a failed save; the save ends without touching the editor.
    QTemporaryDir Dir;
    enum TWait { wQuestion, wFileDialog, wFailureBox };
    for (const TWait Wait : {wQuestion, wFileDialog, wFailureBox}) {
        SCOPED_TRACE(int(Wait));
        if (!Editor) {
            Editor = std::make_unique<TformBookmarkEdit>(&Host);
            Editor->ShowEditor(Menu.get());
        }
        // Brings up exactly one waiting point per round: an unreadable file makes a plain save
        // ask, "save as" opens the file dialog, and a host that fails to save leads to the failure
        // box.
        Host.Unreadable = Wait == wQuestion;
        Host.SaveOk = Wait != wFailureBox;
        Host.SavedAs.clear();
        QAction* Save = Editor->Action(Wait == wQuestion ? QStringLiteral("actionBookmarkSaveToFile")
                                                         : QStringLiteral("actionBookmarkSaveAs"));
        ASSERT_NE(Save, nullptr);
        bool Gone = false;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, &Watch, [&] {
            QWidget* Modal = QApplication::activeModalWidget();
            if (Gone || !Modal)
                return;
            // The failure box comes after the file dialog, so in that round the dialog is accepted
            // with a name first. In the other two the first modal window is already the one to
            // delete the editor under.
            if (auto* Dialog = qobject_cast<QFileDialog*>(Modal); Dialog && Wait == wFailureBox) {
                Dialog->selectFile(Dir.filePath(QStringLiteral("elsewhere.xml")));
                static_cast<QDialog*>(Dialog)->accept();
                return;
            }
            Editor.reset();
            Gone = true;
        });
        Watch.start(5);
        Save->trigger();
        EXPECT_TRUE(Gone);
        // A name reaches the host only in the last round. When the editor goes under the question
        // or the file dialog, nothing may be saved any more.
        EXPECT_EQ(Host.SavedAs.size(), Wait == wFailureBox ? 1 : 0);
    }
    Host.Unreadable = false;
    Host.SaveOk = true;
}

TEST_F(BookmarkEditorTest, ColumnFitSharesTheSpareWidth)
{
    QHeaderView* H = Editor->vtBookmark->header();
    // Shown first, so that the viewport has its real width when the spare room is measured.
    Editor->show();
    for (int C = 0; C < 7; ++C)
        H->resizeSection(C, 50);
    // What is left when all seven columns are 50 wide: a viewport of 690 gives 340. The four
    // flexible columns then get 85 more each and come to 135; the division drops any remainder.
    const int Spare = Editor->vtBookmark->viewport()->width() - 7 * 50;
    Editor->FitColumns();
    for (int C : {0, 1, 5, 6})
        EXPECT_EQ(H->sectionSize(C), 50 + Spare / 4) << C;
    for (int C : {2, 3, 4})
        EXPECT_EQ(H->sectionSize(C), 50) << C;
    // With no flexible column shown nothing changes (and nothing divides by zero).
    for (int C : {1, 5, 6})
        H->setSectionHidden(C, true);
    // Column 0 is the last of the four flexible ones to be hidden, so the number of shares is now
    // zero.
    H->setSectionHidden(0, true);
    const int Width2 = H->sectionSize(2);
    Editor->FitColumns();
    EXPECT_EQ(H->sectionSize(2), Width2);
}

// The picture of the README: QT_QPA_PLATFORM=xcb xvfb-run ... --gtest_also_run_disabled_tests
// --gtest_filter='*BookmarkEditorShot' with WLX_BOOKMARK_EDITOR_SHOT naming the file.
TEST(BookmarkEditorPicture, DISABLED_BookmarkEditorShot)
{
    const QString File = qEnvironmentVariable("WLX_BOOKMARK_EDITOR_SHOT", QStringLiteral("bookmark-editor.png"));
    TFakeHost Host;
    TTBBookmarkMenu Menu;
    TBookmarkMenuTree* T = Menu.GetTree();
    // Dates the visit backwards from now in days: 0.03 is about 43 minutes, 0.0005 about 43
    // seconds and 1.5 is 36 hours, so the picture shows ages in several units.
    const auto Visit = [](TBookmarkItemNode* I, double DaysAgo, int Count) {
        I->Visited = Now() - DaysAgo;
        I->VisitCount = Count;
    };
    auto* News = Add(T, nullptr, ntFolder, QStringLiteral("ニュース"));
    auto* Today = static_cast<TBookmarkItemNode*>(Add(T, News, ntItem, QStringLiteral("今日の話題"), QStringLiteral("http://127.0.0.1/news")));
    Visit(Today, 0.03, 12);
    Visit(static_cast<TBookmarkItemNode*>(Add(T, News, ntItem, QStringLiteral("天気予報"), QStringLiteral("http://127.0.0.1/weather"))), 1.5, 40);
    auto* Sep = Add(T, News, ntSeparator, QString());
    Sep->Desc = QStringLiteral("海外");
    Add(T, News, ntItem, QStringLiteral("World report"), QStringLiteral("http://127.0.0.1/world"));
    auto* Tools = Add(T, nullptr, ntFolder, QStringLiteral("ツールとリファレンス"));
    auto* Dict = static_cast<TBookmarkItemNode*>(Add(T, Tools, ntItem, QStringLiteral("辞書"), QStringLiteral("http://127.0.0.1/dict")));
    Visit(Dict, 12, 3);
    Dict->BgColor = 0x00CCFFFF;
    Add(T, Tools, ntItem, QStringLiteral("リファレンス"), QStringLiteral("http://127.0.0.1/ref"))->Desc = QStringLiteral("言語の手引き");
    auto* Sub = Add(T, Tools, ntFolder, QStringLiteral("古いもの"));
    // Closed before the editor is shown, so the picture has a closed folder in it as well.
    static_cast<TBookmarkFolderNode*>(Sub)->Expanded = false;
    Add(T, Sub, ntItem, QStringLiteral("旧版"));
    AddAlias(T, Tools, Today);
    Add(T, nullptr, ntSeparator, QString())->Desc = QStringLiteral("よく使う");
    Visit(static_cast<TBookmarkItemNode*>(Add(T, nullptr, ntItem, QStringLiteral("ホーム"), QStringLiteral("http://127.0.0.1/"))), 0.0005, 120);
    AddAlias(T, nullptr, Dict);
    T->GetRootNode()->SetSpecialFolder(2, static_cast<TBookmarkFolderNode*>(Tools));
    TformBookmarkEdit Editor(&Host);
    Editor.resize(760, 420);
    Editor.ShowEditor(&Menu);
    // Adds the row to the selection without making it current.
    Editor.vtBookmark->selectionModel()->select(Editor.vtBookmark->Model()->IndexOf(Dict), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Lets pending layout and paint events run, so the picture is taken of a finished window.
    QApplication::processEvents();
    ASSERT_TRUE(Editor.grab().save(File));
}
