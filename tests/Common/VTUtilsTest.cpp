// headers.dat: two views saved and listed by the compound-file tool, a shorter header rewrites
// its stream to the new length, a foreign stream survives, a damaged file is set aside and the
// views keep their defaults, an unreadable header stream keeps the defaults too.
#include "Common/VTUtils.h"

#include "Common/StgTrees.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDataStream>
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

    // Damaged again: the copy of the first damage stays, the new one goes beside it.
    const QByteArray First = [&] { QFile B(File + ".bad"); B.open(QIODevice::ReadOnly); return B.readAll(); }();
    ASSERT_TRUE(F.open(QIODevice::ReadWrite));
    F.resize(50);
    F.close();
    View Again("vtBookmark", 4);
    EXPECT_FALSE(LoadTreeHeaders(File, {&Again.Tree}));
    QFile B(File + ".bad");
    ASSERT_TRUE(B.open(QIODevice::ReadOnly));
    EXPECT_EQ(B.readAll(), First);
    EXPECT_TRUE(QFile::exists(File + "-2.bad"));
    EXPECT_TRUE(SaveTreeHeaders(File, {&Fresh.Tree}));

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

namespace {

// The fields of a header state in the order the header writes them, with the values of a
// four-column header whose first column was moved to the third place and whose second is
// hidden.
struct THeaderFields {
    qint32 Marker = 0xff, Version = 0, Orientation = Qt::Horizontal, Order = Qt::AscendingOrder, SortSection = 3;
    bool SortShown = false;
    QList<qint32> Visual{2, 0, 1, 3}, Logical{1, 2, 0, 3};
    // The count written before Visual, when it is not Visual's own.
    qint64 VisualCount = -1;
    quint32 HiddenBits = 4;
    quint8 HiddenByte = 0x01;
    QList<std::pair<qint32, qint32>> HiddenSizes{{1, 100}};
    qint32 Length = 255, Count = 4;
    quint8 Movable = 1, Clickable = 0, Highlight = 0, StretchLast = 1, Cascading = 0;
    qint32 Stretch = 0, Contents = 0, DefaultSize = 100, MinimumSize = -1, Align = 0x81, Global = 0;
    struct TItem {
        qint32 Size, Span, Mode;
    };
    QList<TItem> Items{{0, 1, 0}, {55, 1, 0}, {100, 1, 0}, {100, 1, 0}};
    qint32 Precision = 1000;
    quint8 CustomDefault = 0;
    qint32 LastSize = 100, Clearable = 0;
    int CutAt = -1;

    QByteArray Bytes() const
    {
        QByteArray B;
        QDataStream Out(&B, QIODevice::WriteOnly);
        Out.setVersion(QDataStream::Qt_5_0);
        Out << Marker << Version << Orientation << Order << SortSection << SortShown;
        Out << quint32(VisualCount >= 0 ? VisualCount : Visual.size());
        for (qint32 V : Visual)
            Out << V;
        Out << quint32(Logical.size());
        for (qint32 V : Logical)
            Out << V;
        Out << HiddenBits;
        if (HiddenBits)
            Out << HiddenByte;
        for (quint32 I = 1; I < (HiddenBits + 7) / 8; ++I)
            Out << quint8(0);
        Out << quint32(HiddenSizes.size());
        for (const auto& [Key, Size] : HiddenSizes)
            Out << Key << Size;
        Out << Length << Count << Movable << Clickable << Highlight << StretchLast << Cascading << Stretch << Contents
            << DefaultSize << MinimumSize << Align << Global;
        Out << quint32(Items.size());
        for (const TItem& I : Items)
            Out << I.Size << I.Span << I.Mode;
        Out << Precision << CustomDefault << LastSize << Clearable;
        return CutAt < 0 ? B : B.left(CutAt);
    }
};

void WriteHeaderStream(const QString& File, const QString& Name, const QByteArray& Data)
{
    QFile::remove(File);
    auto T = TCustomTree::New<TStorageTree>();
    T->Open(File);
    T->CreateStream(nullptr, Name)->Data = Data;
    T->Close();
}

// The view still draws and its sections still move, show and hide.
void UseView(View& V)
{
    V.Tree.resize(300, 120);
    V.Tree.grab();
    QHeaderView* H = V.Tree.header();
    H->moveSection(0, H->count() - 1);
    H->showSection(1);
    H->hideSection(2);
    H->resizeSection(0, 30);
    V.Tree.grab();
    H->saveState();
}

}  // namespace

// A header state is checked before the view is given it. A state whose layout does not hold
// together (an index out of range, tables that do not undo each other, sizes that do not add up,
// an item standing for many sections, a cut) leaves the view at its defaults and sets the file
// aside as damaged; a sound state of another header (other columns, an old format) is only left
// unused, and the file stays.
TEST(VTUtils, HeaderStatesAreCheckedBeforeTheyAreRestored)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("headers.dat");
    {
        const THeaderFields Sound;
        EXPECT_EQ(CheckHeaderState(Sound.Bytes(), Qt::Horizontal, 4), THeaderStateFit::Fits);
        WriteHeaderStream(File, "vtX.Header", Sound.Bytes());
        View V("vtX", 4);
        ASSERT_TRUE(LoadTreeHeaders(File, {&V.Tree}));
        EXPECT_EQ(V.Tree.header()->visualIndex(0), 2);
        EXPECT_TRUE(V.Tree.header()->isSectionHidden(1));
        EXPECT_EQ(V.Tree.header()->sectionSize(2), 55);
        EXPECT_TRUE(QFile::exists(File));
    }
    using F = THeaderFields;
    const struct {
        const char* Name;
        std::function<void(F&)> Change;
        THeaderStateFit Fit;
    } Cases[] = {
        {"visual index past the sections", [](F& S) { S.Visual[0] = 1000; }, THeaderStateFit::Damaged},
        {"negative visual index", [](F& S) { S.Visual[3] = -5; }, THeaderStateFit::Damaged},
        {"logical index past the sections", [](F& S) { S.Logical[1] = 4; }, THeaderStateFit::Damaged},
        {"visual index twice", [](F& S) { S.Visual[1] = 2; }, THeaderStateFit::Damaged},
        {"tables that do not undo each other", [](F& S) { std::swap(S.Logical[0], S.Logical[1]); }, THeaderStateFit::Damaged},
        {"one index table only", [](F& S) { S.Logical.clear(); }, THeaderStateFit::Damaged},
        {"an item for many sections", [](F& S) { S.Items[1].Span = 24321; }, THeaderStateFit::Damaged},
        {"negative section size", [](F& S) { S.Items[2].Size = -100; S.Length = 55; }, THeaderStateFit::Damaged},
        {"sizes beside the length", [](F& S) { S.Length = 256; }, THeaderStateFit::Damaged},
        {"hidden bits of another count", [](F& S) { S.HiddenBits = 9; }, THeaderStateFit::Damaged},
        {"hidden size of no section", [](F& S) { S.HiddenSizes = {{7, 100}}; }, THeaderStateFit::Damaged},
        {"orientation 7", [](F& S) { S.Orientation = 7; }, THeaderStateFit::Damaged},
        {"sort order 2", [](F& S) { S.Order = 2; }, THeaderStateFit::Damaged},
        {"sort section past the sections", [](F& S) { S.SortSection = 99; }, THeaderStateFit::Damaged},
        {"resize mode 9", [](F& S) { S.Items[0].Mode = 9; }, THeaderStateFit::Damaged},
        {"global resize mode 7", [](F& S) { S.Global = 7; }, THeaderStateFit::Damaged},
        {"stretch count past the sections", [](F& S) { S.Stretch = 5; }, THeaderStateFit::Damaged},
        {"list count of 2^31", [](F& S) { S.VisualCount = 0x7FFFFFFF; }, THeaderStateFit::Damaged},
        {"cut inside the items", [](F& S) { S.CutAt = 120; }, THeaderStateFit::Damaged},
        {"cut inside a later field", [](F& S) { S.CutAt = int(S.Bytes().size()) - 2; }, THeaderStateFit::Damaged},
        {"without the later fields", [](F& S) { S.CutAt = int(S.Bytes().size()) - 13; }, THeaderStateFit::Fits},
        {"five sections", [](F& S) {
             S.Visual.append(4);
             S.Logical.append(4);
             S.HiddenBits = 5;
             S.Items.append({100, 1, 0});
             S.Length += 100;
         }, THeaderStateFit::OtherHeader},
        {"vertical header", [](F& S) { S.Orientation = Qt::Vertical; }, THeaderStateFit::OtherHeader},
        {"old format", [](F& S) { S.Marker = 1; }, THeaderStateFit::OtherHeader},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        F S;
        C.Change(S);
        const QByteArray Bytes = S.Bytes();
        EXPECT_EQ(CheckHeaderState(Bytes, Qt::Horizontal, 4), C.Fit);
        WriteHeaderStream(File, "vtX.Header", Bytes);
        QFile::remove(File + ".bad");
        View V("vtX", 4);
        V.Tree.header()->resizeSection(2, 33);
        const QByteArray Before = V.Tree.header()->saveState();
        const bool Loaded = LoadTreeHeaders(File, {&V.Tree});
        if (C.Fit == THeaderStateFit::Fits) {
            EXPECT_TRUE(Loaded);
            EXPECT_EQ(V.Tree.header()->sectionSize(2), 55);
        } else {
            EXPECT_EQ(V.Tree.header()->saveState(), Before);
            EXPECT_EQ(Loaded, C.Fit == THeaderStateFit::OtherHeader);
            EXPECT_EQ(QFile::exists(File), C.Fit == THeaderStateFit::OtherHeader);
            EXPECT_EQ(QFile::exists(File + ".bad"), C.Fit == THeaderStateFit::Damaged);
        }
        UseView(V);
    }
}

// A few changed bytes anywhere in a stored state: whatever the check lets through, the view
// takes without harm, and the next save writes a file that loads again.
TEST(VTUtils, HeaderStatesWithChangedBytesNeverHarmTheView)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("headers.dat");
    const QByteArray Sound = THeaderFields().Bytes();
    uint32_t Seed = 12345;
    auto Next = [&Seed](uint32_t N) {
        Seed = Seed * 1664525u + 1013904223u;
        return (Seed >> 8) % N;
    };
    for (int Round = 0; Round < 300; ++Round) {
        SCOPED_TRACE(Round);
        QByteArray Bytes = Sound;
        for (uint32_t K = 0, N = 1 + Next(3); K < N; ++K)
            Bytes[int(Next(uint32_t(Bytes.size())))] = char(Next(256));
        WriteHeaderStream(File, "vtX.Header", Bytes);
        View V("vtX", 4);
        const bool Loaded = LoadTreeHeaders(File, {&V.Tree});
        EXPECT_EQ(Loaded, QFile::exists(File));
        UseView(V);
        ASSERT_TRUE(SaveTreeHeaders(File, {&V.Tree}));
        View Again("vtX", 4);
        EXPECT_TRUE(LoadTreeHeaders(File, {&Again.Tree}));
        EXPECT_EQ(Again.Tree.header()->saveState(), V.Tree.header()->saveState());
    }
}
