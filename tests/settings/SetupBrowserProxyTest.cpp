/*
 * Drives the proxy dialog through its own widgets and actions and checks the list behind it. Most
 * tests leave out the modal loop: BeginEdit ties a list to the form, the actions change that list
 * at once, and the fields are stored when another entry is shown or EndEdit is called. Two tests
 * run Execute, which blocks, so their steps are queued beforehand on a timer and end with OK or
 * Escape. The list is declared before the form and so outlives it.
 */
#include "settings/SetupBrowserProxy.h"

#include "settings/BrowserProxy.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The server is derived from the title, so an entry can be recognised by either: b has b:8080.
void Fill(TBrowserProxyList& L, const QStringList& Titles)
{
    for (const QString& T : Titles) {
        auto R = NewProxyRecord();
        R->Title = T;
        R->HTTP = T + u":8080"_qs;
        L.Add(std::move(R));
    }
}

// Gives the titles in list order, so one comparison covers both order and count.
QStringList Titles(const TBrowserProxyList& L)
{
    QStringList T;
    for (const TBrowserProxyRec* R : L)
        T << R->Title;
    return T;
}

}  // namespace

// OK stores the edits of the entry still shown (no other row was focused to store them), and
// the row actions are offered only while a row is selected.
TEST(SetupBrowserProxyTest, OkStoresTheShownEntryAndActionsFollowTheSelection)
{
    TBrowserProxyList L;
    Fill(L, {u"a"_qs, u"b"_qs});
    TformSetupBrowserProxy F;
    bool Checked = false;
    // The zero timer fires once Execute runs its event loop. Checked, set near the end of the
    // steps, proves that they ran at all.
    QTimer::singleShot(0, &F, [&] {
        for (QAction* A : {F.actionItemUp, F.actionItemDown, F.actionItemDelete})
            EXPECT_FALSE(A->isEnabled()) << A->objectName().toStdString();
        EXPECT_FALSE(F.editHTTP->isEnabled());
        // The current row decides whose fields are shown; SelectRows sets the rows the actions
        // work on.
        F.vtProxyList->setCurrentIndex(F.Model->index(1, 0));
        F.SelectRows({1});
        for (QAction* A : {F.actionItemUp, F.actionItemDown, F.actionItemDelete})
            EXPECT_TRUE(A->isEnabled()) << A->objectName().toStdString();
        EXPECT_EQ(F.editHTTP->text(), u"b:8080");
        F.editHTTP->setText(u" typed.example:3128 "_qs);
        F.checkDisableLocal->setChecked(true);
        Checked = true;
        F.btnOK->click();
    });
    EXPECT_TRUE(F.Execute(&L));
    EXPECT_TRUE(Checked);
    EXPECT_EQ(L.GetItem(1)->HTTP, u"typed.example:3128");
    EXPECT_TRUE(L.GetItem(1)->DisableLocal);
    // An entry with a title of its own keeps it when its server changes; only a new entry is named
    // after its server.
    EXPECT_EQ(L.GetItem(1)->Title, u"b");
    EXPECT_EQ(L.GetItem(0)->HTTP, u"a:8080");
}

TEST(SetupBrowserProxyTest, ClipboardLinesWithADotBecomeEntries)
{
    TBrowserProxyList L;
    Fill(L, {u"old"_qs});
    TformSetupBrowserProxy F;
    F.BeginEdit(&L);
    // Lines are trimmed, and those without a dot, the empty one included, are dropped: four lines
    // give two entries, added after the old one and left selected.
    QApplication::clipboard()->setText(u"  10.0.0.1:3128 \r\nnodot\r\n\r\nproxy.example:80"_qs);
    EXPECT_TRUE(F.actionCopyFromClipboard->isEnabled());
    F.actionCopyFromClipboard->trigger();
    EXPECT_EQ(Titles(L), (QStringList{u"old"_qs, u"10.0.0.1:3128"_qs, u"proxy.example:80"_qs}));
    EXPECT_EQ(L.GetItem(1)->HTTP, u"10.0.0.1:3128");
    EXPECT_EQ(F.SelectedRows(), (QList<int>{1, 2}));
    // Column 1 counts from one, so row 2 reads 3.
    EXPECT_EQ(F.Model->data(F.Model->index(2, 1), Qt::DisplayRole).toString(), u"3");
}

TEST(SetupBrowserProxyTest, UpAndDownSkipRowsWithSelectedNeighbours)
{
    struct Case { const char* Name; QList<int> Selected; bool Up; QStringList Order; QList<int> After; };
    // A selected row moves only past an unselected neighbour. With 0 and 2 up, a is already at the
    // top and c passes b, giving a c b with rows 0 and 1 selected. With 0 and 2 down, c is at the
    // end and a passes b, giving b a c. Without the rule, a block at the edge would swap places
    // within itself.
    const Case Cases[] = {
        {"rows 0 and 2 up", {0, 2}, true, {u"a"_qs, u"c"_qs, u"b"_qs}, {0, 1}},
        {"block at the top stays", {0, 1}, true, {u"a"_qs, u"b"_qs, u"c"_qs}, {0, 1}},
        {"rows 0 and 2 down", {0, 2}, false, {u"b"_qs, u"a"_qs, u"c"_qs}, {1, 2}},
        {"last row down stays", {2}, false, {u"a"_qs, u"b"_qs, u"c"_qs}, {2}},
    };
    for (const Case& K : Cases) {
        TBrowserProxyList L;
        Fill(L, {u"a"_qs, u"b"_qs, u"c"_qs});
        TformSetupBrowserProxy F;
        F.BeginEdit(&L);
        F.SelectRows(K.Selected);
        (K.Up ? F.actionItemUp : F.actionItemDown)->trigger();
        EXPECT_EQ(Titles(L), K.Order) << K.Name;
        EXPECT_EQ(F.SelectedRows(), K.After) << K.Name;
    }
}

TEST(SetupBrowserProxyTest, DropsMoveTheSelectedBlockAndOnlyFromThisList)
{
    TBrowserProxyList L;
    Fill(L, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs});
    TformSetupBrowserProxy F;
    F.BeginEdit(&L);
    F.SelectRows({0, 2});
    // The data is made from row 0 alone, yet rows 0 and 2 both move: the selection decides what is
    // moved.
    std::unique_ptr<QMimeData> Own(F.Model->mimeData({F.Model->index(0, 0)}));
    // Row -1 with no parent is a drop on the empty area, which puts the block at the end: a b c d
    // becomes b d a c.
    F.Model->dropMimeData(Own.get(), Qt::MoveAction, -1, -1, QModelIndex());
    EXPECT_EQ(Titles(L), (QStringList{u"b"_qs, u"d"_qs, u"a"_qs, u"c"_qs}));
    EXPECT_EQ(F.SelectedRows(), (QList<int>{2, 3}));
    // A drop from elsewhere, or onto a row, moves nothing.
    QMimeData Foreign;
    Foreign.setText(u"x"_qs);
    EXPECT_FALSE(F.Model->canDropMimeData(&Foreign, Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(F.Model->canDropMimeData(Own.get(), Qt::MoveAction, -1, -1, F.Model->index(1, 0)));
    // Target first, then the rows: c goes from row 3 to before row 1, turning b d a c into b c d
    // a.
    F.MoveRows(1, {3});
    EXPECT_EQ(Titles(L), (QStringList{u"b"_qs, u"c"_qs, u"d"_qs, u"a"_qs}));
}

TEST(SetupBrowserProxyTest, FieldsAreStoredAndNewEntriesNamedByTheirServer)
{
    TBrowserProxyList L;
    Fill(L, {u"a"_qs});
    TformSetupBrowserProxy F;
    F.show();
    F.BeginEdit(&L);
    F.actionItemNew->trigger();
    ASSERT_EQ(L.Count(), 2);
    // A placeholder title, replaced by the server's address once the fields are stored below.
    EXPECT_EQ(L.GetItem(1)->Title, u"New Proxy");
    EXPECT_EQ(F.Shown(), L.GetItem(1));
    EXPECT_TRUE(F.editHTTP->isEnabled());
    F.editHTTP->setText(u"  new.example:3128 "_qs);
    F.checkUseSameSettings->setChecked(false);
    EXPECT_TRUE(F.editFTP->isEnabled());
    F.editFTP->setText(u" f:21 "_qs);
    // Each line is trimmed and stored with its own CR LF, the last one too.
    F.editDisableURL->setPlainText(u"  *.intra \n10.* "_qs);
    // Showing another entry stores the fields of the one shown.
    F.vtProxyList->setCurrentIndex(F.Model->index(0, 0));
    EXPECT_EQ(L.GetItem(1)->Title, u"new.example:3128");
    EXPECT_EQ(L.GetItem(1)->HTTP, u"new.example:3128");
    EXPECT_EQ(L.GetItem(1)->FTP, u"f:21");
    EXPECT_FALSE(L.GetItem(1)->SameSettings);
    EXPECT_EQ(L.GetItem(1)->DisableURL, u"*.intra\r\n10.*\r\n");
    EXPECT_EQ(F.editHTTP->text(), u"a:8080");
    EXPECT_FALSE(F.editFTP->isEnabled());  // entry a uses one server for everything
    // A name typed in the list stays.
    F.Model->setData(F.Model->index(0, 0), u"renamed"_qs, Qt::EditRole);
    // An empty name is refused, so the title given just before stays, also after EndEdit stores
    // the fields.
    F.Model->setData(F.Model->index(0, 0), QString(), Qt::EditRole);
    F.EndEdit(true);
    EXPECT_EQ(L.GetItem(0)->Title, u"renamed");
}

TEST(SetupBrowserProxyTest, DeleteOnlyFromTheFocusedList)
{
    TBrowserProxyList L;
    Fill(L, {u"a"_qs, u"b"_qs, u"c"_qs});
    TformSetupBrowserProxy F;
    F.show();
    // Without an active window setFocus would not give the widgets the focus this test depends on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    F.BeginEdit(&L);
    F.vtProxyList->setCurrentIndex(F.Model->index(1, 0));
    F.SelectRows({1, 2});
    F.editHTTP->setFocus();
    QTest::keyClick(F.editHTTP, Qt::Key_Delete);
    // Even triggered directly, the action deletes nothing while a field has the focus, so Delete
    // typed into a field cannot cost an entry.
    F.actionItemDelete->trigger();
    EXPECT_EQ(L.Count(), 3);
    F.vtProxyList->setFocus();
    QTest::keyClick(F.vtProxyList, Qt::Key_Delete);
    EXPECT_EQ(Titles(L), QStringList{u"a"_qs});
    // The entry shown, b, was among those deleted, so the form shows none and its fields are
    // disabled.
    EXPECT_EQ(F.Shown(), nullptr);
    EXPECT_FALSE(F.editHTTP->isEnabled());
}

// The dialog edits a copy: cancelling leaves the live list, and so its file, as they were.
TEST(SetupBrowserProxyTest, CancelLeavesTheFileByteIdentical)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(u"ProxyList.ini"_qs);
    {
        TBrowserProxyList Seed;
        Fill(Seed, {u"a"_qs, u"b"_qs});
        // Every server written with its port, so reading and writing again changes nothing.
        for (TBrowserProxyRec* R : Seed)
            R->Secue = R->FTP = R->Gopher = R->Socks = u"s:1"_qs;
        Seed.Current = u"b"_qs;
        Seed.SaveToFile(File);
    }
    QFile Before(File);
    ASSERT_TRUE(Before.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Before.readAll();
    Before.close();

    TBrowserProxyList Live;
    Live.LoadFromFile(File);
    TBrowserProxyList Copy;
    // The records are copied, so edits to Copy do not reach Live.
    Copy.Assign(Live);
    TformSetupBrowserProxy F;
    QTimer::singleShot(0, &F, [&] {
        F.actionItemNew->trigger();
        F.SelectRows({0});
        F.actionItemDown->trigger();
        F.vtProxyList->setCurrentIndex(F.Model->index(0, 0));
        F.editHTTP->setText(u"changed:1"_qs);
        QTest::keyClick(&F, Qt::Key_Escape);
    });
    EXPECT_FALSE(F.Execute(&Copy));
    // Cancelling does not take back the new entry in Copy; what protects the live list is that the
    // caller drops the copy after a false result.
    EXPECT_EQ(Copy.Count(), 3);
    Live.SaveToFile(File);
    QFile After(File);
    ASSERT_TRUE(After.open(QIODevice::ReadOnly));
    EXPECT_EQ(After.readAll(), Bytes);
}
