#include "Common/VTUtils.h"

#include "Common/StgTrees.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLockFile>
#include <QTreeView>
#include <QtDebug>

namespace {

constexpr int LockTimeoutMs = 2000;

// The damaged file moves aside, so the next start and the next save begin fresh.
void SetAsideDamaged(const QString& FileName, const QString& Why)
{
    const QString Bad = FileName + QStringLiteral(".bad");
    QFile::remove(Bad);
    QFile::rename(FileName, Bad);
    qWarning().noquote() << "headers: damaged" << FileName << "renamed to" << Bad << ":" << Why;
}

} // namespace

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
    for (QTreeView* View : Trees) {
        const QString Name = TreeHeaderStreamName(View);
        int Index = 0;
        if (Name.isEmpty() || !Tree->RootStorage()->FindChild(Name, Index))
            continue;
        auto* S = dynamic_cast<TStreamNode*>(Tree->RootStorage()->Children(Index));
        if (S && !View->header()->restoreState(S->Data))
            qWarning().noquote() << "headers: unreadable header, defaults kept:" << Name;
    }
    // Loading writes nothing back.
    Tree->Discard();
    return true;
}

bool SaveTreeHeaders(const QString& FileName, const QList<QTreeView*>& Trees)
{
    QLockFile Lock(FileName + QStringLiteral(".lock"));
    if (!Lock.tryLock(LockTimeoutMs)) {
        qWarning().noquote() << "headers: locked, not saved:" << FileName;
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
        Tree->Close();
    } catch (const std::exception& E) {
        qWarning().noquote() << "headers: not saved:" << FileName << ":" << E.what();
        return false;
    }
    return true;
}
