// headers.dat: two views saved and listed by the compound-file tool, a shorter header rewrites
// its stream to the new length, a foreign stream survives, a damaged file is set aside and the
// views keep their defaults, an unreadable header stream keeps the defaults too.
#include "Common/VTUtils.h"

#include "Common/StgTrees.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLockFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

struct View {
    QStandardItemModel Model;
    QTreeView Tree;
    View(const QString& Name, int Columns)
    {
        Model.setColumnCount(Columns);
        Tree.setModel(&Model);
        Tree.setObjectName(Name);
    }
};

QByteArray StreamOf(const QString& File, const QString& Name)
{
    auto T = TCustomTree::New<TStorageTree>();
    T->Open(File);
    int I = 0;
    QByteArray R;
    if (T->RootStorage()->FindChild(Name, I))
        R = static_cast<TStreamNode*>(T->RootStorage()->Children(I))->Data;
    T->Discard();
    return R;
}

TEST(VTUtils, HeadersAreSavedPerViewAndRestored)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("headers.dat");
    View A("vtBookmark", 6), B("vtPages", 3);
    A.Tree.header()->resizeSection(1, 77);
    // A missing file loads nothing and fails nothing.
    EXPECT_TRUE(LoadTreeHeaders(File, {&A.Tree, &B.Tree}));
    ASSERT_TRUE(SaveTreeHeaders(File, {&A.Tree, &B.Tree}));

    QProcess Gsf;
    Gsf.start("gsf", {"list", File});
    ASSERT_TRUE(Gsf.waitForFinished(10000));
    const QString Listing = QString::fromUtf8(Gsf.readAllStandardOutput());
    EXPECT_TRUE(Listing.contains("vtBookmark.Header")) << Listing.toStdString();
    EXPECT_TRUE(Listing.contains("vtPages.Header")) << Listing.toStdString();

    View A2("vtBookmark", 6);
    ASSERT_TRUE(LoadTreeHeaders(File, {&A2.Tree}));
    EXPECT_EQ(A2.Tree.header()->sectionSize(1), 77);
}

TEST(VTUtils, ShorterHeaderShrinksItsStreamAndForeignStreamsStay)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("headers.dat");
    {
        auto T = TCustomTree::New<TStorageTree>();
        T->Open(File);
        T->CreateStream(nullptr, "vtGone.Header")->Data = "foreign bytes";
        T->Close();
    }
    View Long("vtX", 40), Short("vtX", 2);
    ASSERT_TRUE(SaveTreeHeaders(File, {&Long.Tree}));
    const int LongSize = StreamOf(File, "vtX.Header").size();
    ASSERT_TRUE(SaveTreeHeaders(File, {&Short.Tree}));
    const QByteArray Now = StreamOf(File, "vtX.Header");
    EXPECT_EQ(Now, Short.Tree.header()->saveState());
    EXPECT_LT(Now.size(), LongSize);
    EXPECT_EQ(StreamOf(File, "vtGone.Header"), "foreign bytes");
}

TEST(VTUtils, DamagedFileIsSetAsideAndDefaultsStay)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("headers.dat");
    View A("vtBookmark", 4);
    A.Tree.header()->resizeSection(0, 90);
    ASSERT_TRUE(SaveTreeHeaders(File, {&A.Tree}));
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    F.resize(100);
    F.close();

    View Fresh("vtBookmark", 4);
    const int Default = Fresh.Tree.header()->sectionSize(0);
    EXPECT_FALSE(LoadTreeHeaders(File, {&Fresh.Tree}));
    EXPECT_TRUE(QFile::exists(File + ".bad"));
    EXPECT_FALSE(QFile::exists(File));
    EXPECT_EQ(Fresh.Tree.header()->sectionSize(0), Default);
    // The next save starts a new file.
    EXPECT_TRUE(SaveTreeHeaders(File, {&Fresh.Tree}));
    EXPECT_TRUE(QFile::exists(File));

    // A header stream of another format (an old one) is not readable: the view keeps its defaults.
    {
        auto T = TCustomTree::New<TStorageTree>();
        T->Open(File);
        int I = 0;
        ASSERT_TRUE(T->RootStorage()->FindChild("vtBookmark.Header", I));
        static_cast<TStreamNode*>(T->RootStorage()->Children(I))->Data = QByteArray("\x01\x02old header", 12);
        T->Close();
    }
    View Old("vtBookmark", 4);
    Old.Tree.header()->resizeSection(0, 33);
    EXPECT_TRUE(LoadTreeHeaders(File, {&Old.Tree}));
    EXPECT_EQ(Old.Tree.header()->sectionSize(0), 33);

    // A file locked by another instance is skipped, not waited for without end.
    QLockFile Other(File + ".lock");
    ASSERT_TRUE(Other.lock());
    EXPECT_FALSE(SaveTreeHeaders(File, {&Old.Tree}));
}

TEST(VTUtils, CollectFindsTreeViewsInChildOrder)
{
    QWidget Page;
    auto* T1 = new QTreeView(&Page);
    auto* Panel = new QWidget(&Page);
    auto* T2 = new QTreeView(Panel);
    new QTreeView(T2);  // inside a tree view: not searched
    QList<QTreeView*> L;
    CollectVirtualTrees(&Page, L);
    EXPECT_EQ(L, (QList<QTreeView*>{T1, T2}));
    QTreeView Long;
    Long.setObjectName(QString(40, 'x'));
    EXPECT_TRUE(TreeHeaderStreamName(&Long).isEmpty());
}

} // namespace
