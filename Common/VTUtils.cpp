#include "Common/VTUtils.h"
#include "platform/FileContents.h"

#include "Common/StgTrees.h"
#include "platform/DamagedFiles.h"
#include "platform/WholeFileWriter.h"

#include <QDataStream>
#include <QStringList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLockFile>
#include <QTreeView>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr int LockTimeoutMs = 2000;

// The damaged file moves aside (beside the copies of earlier damage, which stay), so the next
// start and the next save begin fresh.
void SetAsideDamaged(const QString& FileName, const QString& Why)
{
    MoveDamagedFileAside(FileName, QStringLiteral("headers: ") + Why);
}

// What a header holds at most: the widest section a header allows, and far more sections than
// any view of the program has.
constexpr int MaxSectionSize = 1048575;
constexpr int MaxSections = 65536;

// The header's own state format: a marker and a version, then its fields in a stream of the
// 5.0 format.
constexpr qint32 StateMarker = 0xff;
constexpr qint32 StateVersion = 0;

// A list of ints as the stream writes one (a 32-bit count, then the items); false when the count
// is beyond Max or the stream ends first.
bool ReadIntList(QDataStream& In, int Max, QList<int>& List)
{
    quint32 Count = 0;
    In >> Count;
    if (In.status() != QDataStream::Ok || Count > quint32(Max))
        return false;
    List.clear();
    for (quint32 I = 0; I < Count && In.status() == QDataStream::Ok; ++I) {
        qint32 V = 0;
        In >> V;
        List.append(V);
    }
    return In.status() == QDataStream::Ok;
}

// Visual and logical indexes: both absent, or both permutations of 0 .. N - 1 that undo each
// other.
bool IndexTablesHold(const QList<int>& Visual, const QList<int>& Logical, int N)
{
    if (Visual.isEmpty() && Logical.isEmpty())
        return true;
    if (Visual.size() != N || Logical.size() != N)
        return false;
    for (int I = 0; I < N; ++I) {
        const int V = Visual[I];
        if (V < 0 || V >= N || Logical[V] != I)
            return false;
    }
    return true;
}

bool SizeHolds(qint32 Size) { return Size >= 0 && Size <= MaxSectionSize; }

} // namespace

THeaderStateFit CheckHeaderState(const QByteArray& State, Qt::Orientation Orientation, int SectionCount)
{
    QDataStream In(State);
    In.setVersion(QDataStream::Qt_5_0);
    qint32 Marker = 0, Version = 0;
    In >> Marker >> Version;
    if (In.status() != QDataStream::Ok || Marker != StateMarker || Version != StateVersion)
        return THeaderStateFit::OtherHeader;
    constexpr auto Damaged = THeaderStateFit::Damaged;

    qint32 Orient = 0, Order = 0, SortSection = 0;
    bool SortShown = false;
    In >> Orient >> Order >> SortSection >> SortShown;
    if (In.status() != QDataStream::Ok || (Orient != Qt::Horizontal && Orient != Qt::Vertical)
        || (Order != Qt::AscendingOrder && Order != Qt::DescendingOrder))
        return Damaged;
    QList<int> Visual, Logical;
    if (!ReadIntList(In, MaxSections, Visual) || !ReadIntList(In, MaxSections, Logical))
        return Damaged;
    quint32 HiddenBits = 0;
    In >> HiddenBits;
    if (In.status() != QDataStream::Ok || HiddenBits > quint32(MaxSections))
        return Damaged;
    const int HiddenBytes = int((HiddenBits + 7) / 8);
    if (In.skipRawData(HiddenBytes) != HiddenBytes)
        return Damaged;
    quint32 HiddenSizes = 0;
    In >> HiddenSizes;
    if (In.status() != QDataStream::Ok || HiddenSizes > quint32(MaxSections))
        return Damaged;
    QList<std::pair<qint32, qint32>> Hidden;
    for (quint32 I = 0; I < HiddenSizes && In.status() == QDataStream::Ok; ++I) {
        qint32 Key = 0, Size = 0;
        In >> Key >> Size;
        Hidden.append({Key, Size});
    }
    qint32 Length = 0, UnusedCount = 0;
    bool Movable = false, Clickable = false, Highlight = false, StretchLast = false, Cascading = false;
    qint32 Stretch = 0, Contents = 0, DefaultSize = 0, MinimumSize = 0, Align = 0, Global = 0;
    In >> Length >> UnusedCount >> Movable >> Clickable >> Highlight >> StretchLast >> Cascading >> Stretch
        >> Contents >> DefaultSize >> MinimumSize >> Align >> Global;
    quint32 Sections = 0;
    In >> Sections;
    if (In.status() != QDataStream::Ok || Sections > quint32(MaxSections))
        return Damaged;
    int64_t Total = 0;
    for (quint32 I = 0; I < Sections; ++I) {
        // Each item stands for one section: the reader would repeat an item as many times as its
        // count says, beyond the index tables.
        qint32 Size = 0, Span = 0, Mode = 0;
        In >> Size >> Span >> Mode;
        if (In.status() != QDataStream::Ok || !SizeHolds(Size) || Span != 1 || Mode < 0 || Mode > 3)
            return Damaged;
        Total += Size;
    }

    const int N = int(Sections);
    if (Orient != Orientation || N != SectionCount)
        return THeaderStateFit::OtherHeader;
    if (!IndexTablesHold(Visual, Logical, N) || (HiddenBits != 0 && int(HiddenBits) != N))
        return Damaged;
    if (Length < 0 || Total != Length || SortSection < -1 || SortSection >= std::max(N, 1))
        return Damaged;
    // A minimum size of -1 stands for the style's.
    if (Stretch < 0 || Stretch > N || Contents < 0 || Contents > N || !SizeHolds(DefaultSize)
        || (MinimumSize != -1 && !SizeHolds(MinimumSize)))
        return Damaged;
    if (Global < 0 || Global > 3 || Align < 0
        || (Align & ~int(Qt::AlignVertical_Mask)) > int(Qt::AlignHorizontal_Mask))
        return Damaged;
    for (const auto& [Key, Size] : Hidden)
        if (Key < 0 || Key >= N || !SizeHolds(Size))
            return Damaged;

    // Later versions of the header added fields at the end: each may be missing, but not cut.
    if (!In.atEnd()) {
        qint32 Precision = 0, LastSize = 0;
        bool CustomDefault = false;
        In >> Precision >> CustomDefault >> LastSize;
        if (In.status() != QDataStream::Ok || LastSize < -1 || LastSize > MaxSectionSize)
            return Damaged;
        if (!In.atEnd()) {
            qint32 Clearable = 0;
            In >> Clearable;
            if (In.status() != QDataStream::Ok || Clearable < 0 || Clearable > 1)
                return Damaged;
        }
    }
    return THeaderStateFit::Fits;
}

void CollectVirtualTrees(QWidget* Control, QList<QTreeView*>& List)
{
    for (QObject* O : Control->children()) {
        auto* W = qobject_cast<QWidget*>(O);
        if (!W)
            continue;
        if (auto* T = qobject_cast<QTreeView*>(W))
            List.append(T);
        else
            CollectVirtualTrees(W, List);
    }
}

QString TreeHeaderStreamName(const QTreeView* Tree)
{
    const QString Name = Tree->objectName() + QStringLiteral(".Header");
    return Tree->objectName().isEmpty() || Name.size() > MaxElementName ? QString() : Name;
}

bool LoadTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees)
{
    if (!QFileInfo(FileName).isFile())
        return true;
    QLockFile Lock(FileName + QStringLiteral(".lock"));
    if (!Lock.tryLock(LockTimeoutMs)) {
        qWarning().noquote() << "headers: locked, not loaded:" << FileName;
        return false;
    }
    auto Tree = TCustomTree::New<TStorageTree>();
    try {
        Tree->Open(FileName);
    } catch (const std::exception& E) {
        SetAsideDamaged(FileName, QString::fromUtf8(E.what()));
        return false;
    }
    QStringList Damaged;
    for (QTreeView* View : Trees) {
        const QString Name = TreeHeaderStreamName(View);
        int Index = 0;
        if (Name.isEmpty() || !Tree->RootStorage()->FindChild(Name, Index))
            continue;
        auto* S = dynamic_cast<TStreamNode*>(Tree->RootStorage()->Children(Index));
        if (!S)
            continue;
        QHeaderView* Header = View->header();
        switch (CheckHeaderState(S->Data, Header->orientation(), Header->count())) {
        case THeaderStateFit::Fits:
            if (Header->restoreState(S->Data))
                continue;
            break;
        case THeaderStateFit::OtherHeader:
            break;
        case THeaderStateFit::Damaged:
            Damaged << Name;
            continue;
        }
        qWarning().noquote() << "headers: unreadable header, defaults kept:" << Name;
    }
    // Loading writes nothing back.
    Tree->Discard();
    if (!Damaged.isEmpty()) {
        SetAsideDamaged(FileName, QStringLiteral("damaged header ") + Damaged.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool SaveTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees)
{
    QLockFile Lock(FileName + QStringLiteral(".lock"));
    if (!Lock.tryLock(LockTimeoutMs)) {
        qWarning().noquote() << "headers: locked, not saved:" << FileName;
        // A lock that could not even be made (a full disk) fails the save as a write would.
        if (Lock.error() != QLockFile::LockFailedError)
            TSaveFailureLog::Note(FileName, 0,
                                  QStringLiteral("ロックファイル %1.lock を作成できませんでした").arg(FileName));
        return false;
    }
    try {
        auto Tree = TCustomTree::New<TStorageTree>();
        try {
            Tree->Open(FileName);
        } catch (const std::exception& E) {
            SetAsideDamaged(FileName, QString::fromUtf8(E.what()));
            Tree->Open(FileName);
        }
        for (QTreeView* View : Trees) {
            const QString Name = TreeHeaderStreamName(View);
            if (Name.isEmpty()) {
                qWarning().noquote() << "headers: no stream name for view" << View->objectName();
                continue;
            }
            int Index = 0;
            TStreamNode* S = Tree->RootStorage()->FindChild(Name, Index)
                                 ? dynamic_cast<TStreamNode*>(Tree->RootStorage()->Children(Index))
                                 : Tree->CreateStream(nullptr, Name);
            if (S)
                S->Data = View->header()->saveState();
        }
        // Headers as the file holds them already: it is not written again.
        if (FileHolds(FileName, Tree->SaveToBytes()))
            Tree->Discard();
        else
            Tree->Close();
    } catch (const std::exception& E) {
        qWarning().noquote() << "headers: not saved:" << FileName << ":" << E.what();
        return false;
    }
    return true;
}
