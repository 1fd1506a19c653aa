/*
 * Carries out copies, moves, renames and deletions on lists of paths, stopping at the first item
 * that fails and leaving the items before it done. StringsFileOperation checks the arguments,
 * creates destination folders, expands each source's wildcard and settles a target for each match,
 * then hands the pair to CopyItem or MoveItem. MoveItem falls back on CopyItem when a plain rename
 * won't do, and CopyItem descends through folders until CopyFileSafely writes each file. Deletions
 * take their own branch, which gathers the full list of items before removing the first.
 */
#include "RUV/uShFileOperation.h"
#include "RUV/RuvFileUtils.h"
#include "RUV/RuvTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// IsInside and the tests for equal paths compare text, so both sides must pass through here first
// to lose "..", doubled slashes and a trailing slash.
QString Clean(const QString& P) { return QDir::cleanPath(SlashPath(P)); }

fs::path ToPath(const QString& P) { return fs::path(QFile::encodeName(P).toStdString()); }

bool HasWildcard(const QString& Name) { return Name.contains(u'*') || Name.contains(u'?'); }

// The names a source stands for: itself, or the matches of a wildcard in its last part.
bool ExpandSource(const QString& Source, QStringList& Out)
{
    // Only the last part of the path is taken as a pattern; a "*" in a folder part is literal.
    const QFileInfo FI(Source);
    if (!HasWildcard(FI.fileName())) {
        // exists() follows links, so a link whose target is gone is found only by isSymLink().
        if (!FI.exists() && !FI.isSymLink())
            return false;
        Out.append(Source);
        return true;
    }
    const QDir Dir(FI.path());
    const QStringList Names =
        Dir.entryList(QStringList{FI.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Name);
    if (Names.isEmpty())
        return false;
    for (const QString& N : Names)
        Out.append(Dir.filePath(N));
    return true;
}

bool Exists(const QString& P) { return QFileInfo::exists(P) || QFileInfo(P).isSymLink(); }

// "name (2).ext", "name (3).ext", ... : the first that is free.
QString FreeName(const QString& Target)
{
    const QFileInfo FI(Target);
    // A dot in a folder's name is no extension: folder "v1.2" gives "v1.2 (2)", while file
    // "a.tar.gz" gives "a.tar (2).gz".
    const QString Base = FI.isDir() ? FI.fileName() : FI.completeBaseName();
    const QString Ext = FI.isDir() || FI.suffix().isEmpty() ? QString() : u'.' + FI.suffix();
    for (int N = 2;; ++N) {
        const QString C = FI.dir().filePath(QStringLiteral("%1 (%2)%3").arg(Base).arg(N).arg(Ext));
        if (!Exists(C))
            return C;
    }
}

bool IsInside(const QString& Inner, const QString& Outer)
{
    // Expects cleaned paths. The added slash keeps "/a/bc" from counting as inside "/a/b".
    return Inner == Outer || Inner.startsWith(Outer + u'/');
}

bool CopyFileSafely(const QString& Source, const QString& Target)
{
    // Into a temporary file of a fresh name in the target folder first, so a failed copy never
    // costs the old target; the name is created exclusively, so no file of the user is touched.
    const QFileInfo TI(Target);
    QTemporaryFile Tmp(TI.dir().filePath(u'.' + TI.fileName() + QStringLiteral(".XXXXXX")));
    // The temporary file ends up as the target, so Qt must not remove it; the guard below does so
    // on failure.
    Tmp.setAutoRemove(false);
    if (!Tmp.open())
        return false;
    const QString TmpName = Tmp.fileName();
    Tmp.close();
    std::error_code Ec;
    // Covers a failed copy and a failed rename alike, until it is dismissed after the rename.
    auto Drop = qScopeGuard([&TmpName] {
        std::error_code Ignored;
        fs::remove(ToPath(TmpName), Ignored);
    });
    // The temporary file already exists, so without overwrite_existing the copy would fail.
    if (!fs::copy_file(ToPath(Source), ToPath(TmpName), fs::copy_options::overwrite_existing, Ec))
        return false;
    // Both names are in one folder, so this is a rename within a file system that replaces an old
    // target in one step.
    fs::rename(ToPath(TmpName), ToPath(Target), Ec);
    if (Ec)
        return false;
    Drop.dismiss();
    return true;
}

bool CopyItem(const QString& Source, const QString& Target)
{
    const QFileInfo FI(Source);
    std::error_code Ec;
    // Links are tested before folders because isDir() follows them; a link is copied as a link,
    // not as what it points to.
    if (FI.isSymLink()) {
        // copy_symlink fails on an existing name, so the old target goes first. The error code of
        // this removal is overwritten by the next call.
        fs::remove(ToPath(Target), Ec);
        fs::copy_symlink(ToPath(Source), ToPath(Target), Ec);
        return !Ec;
    }
    if (FI.isDir()) {
        if (IsInside(Clean(Target), Clean(Source)))
            return false;  // a folder cannot be copied into itself
        // An existing folder is no error: the contents are merged into it.
        fs::create_directories(ToPath(Target), Ec);
        if (Ec)
            return false;
        const QDir D(Source);
        // Hidden and system entries must be listed too: MoveItem deletes the source after this
        // copy, and whatever was left out would be lost.
        for (const QString& N : D.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (!CopyItem(D.filePath(N), Target + u'/' + N))
                return false;
        return true;
    }
    return CopyFileSafely(Source, Target);
}

bool MoveItem(const QString& Source, const QString& Target)
{
    if (IsInside(Clean(Target), Clean(Source)))
        return false;
    std::error_code Ec;
    // A link to a folder counts as no folder here, so the rename replaces the link itself.
    const bool TargetIsDir = QFileInfo(Target).isDir() && !QFileInfo(Target).isSymLink();
    if (!TargetIsDir) {
        fs::rename(ToPath(Source), ToPath(Target), Ec);
        if (!Ec)
            return true;
    }
    // Across file systems, or onto an existing folder: copy, then remove the source.
    if (!CopyItem(Source, Target))
        return false;
    // Reached only after the whole copy succeeded; a partial copy leaves the source complete.
    fs::remove_all(ToPath(Source), Ec);
    return !Ec;
}

// Checks the very name that is deleted afterwards: a name with leading blanks is relative.
bool DeletablePath(const QString& Source)
{
    const QString S = SlashPath(Source);
    if (S.isEmpty() || !S.startsWith(u'/'))
        return false;
    // Cleaning comes before the root test, so "/a/.." is refused as "/".
    const QString C = QDir::cleanPath(S);
    if (C == QStringLiteral("/"))
        return false;
    // A wildcard at the top level stands for the root's whole content.
    const QFileInfo FI(C);
    return !(HasWildcard(FI.fileName()) && QDir::cleanPath(FI.path()) == QStringLiteral("/"));
}

}  // namespace

bool StringsFileOperation(const TWideStringList& Sources, const TWideStringList& Dests, uint32_t Func, HWND,
                          uint32_t Flags, TWideStringList* Mappings, bool DestIsFolder)
{
    Assert(Sources.Count() >= 1 && (Dests.Count() == 1 || Dests.Count() == Sources.Count()),
           QStringLiteral("StringsFileOperation: invalid parameters!"));
    if (Func < FO_MOVE || Func > FO_RENAME)
        return false;
    // Copies, moves and renames need somewhere to go: an empty destination would otherwise
    // stand for the root folder.
    if (Func != FO_DELETE)
        for (int I = 0; I < Sources.Count(); ++I)
            if (!Sources[I].isEmpty() && Dests[Dests.Count() > 1 ? I : 0].trimmed().isEmpty())
                return false;

    if (Func != FO_DELETE && Func != FO_RENAME) {
        if (Dests.Count() == 1 && DestIsFolder) {
            if (!ForceDirectoriesW(Dests[0]))
                return false;
        } else {
            // Each destination is a full target name here, so only its parent folder is created.
            for (int I = 0; I < Dests.Count(); ++I)
                if (!ForceDirectoriesW(QFileInfo(Clean(Dests[I])).path()))
                    return false;
        }
    }

    // The flag is set from the arguments whatever the caller passed, so Mappings is never null
    // where the flag is tested below.
    if (Mappings && (Flags & FOF_RENAMEONCOLLISION))
        Flags |= FOF_WANTMAPPINGHANDLE;
    else
        Flags &= ~FOF_WANTMAPPINGHANDLE;
    if (Dests.Count() <= 1 && DestIsFolder)
        Flags &= ~FOF_MULTIDESTFILES;
    else
        Flags |= FOF_MULTIDESTFILES;

    if (Func == FO_DELETE) {
        // Every name is checked before anything is deleted.
        QStringList Items;
        // An empty source fails the whole deletion, whereas the loop for the other operations
        // skips it.
        for (int I = 0; I < Sources.Count(); ++I) {
            if (!DeletablePath(Sources[I]) || !ExpandSource(Clean(Sources[I]), Items))
                return false;
        }
        if (Items.isEmpty())
            return false;
        for (const QString& Item : Items) {
            if (Flags & FOF_ALLOWUNDO) {
                QString Error;
                if (!MoveToTrashW(Item, Error))
                    return false;
            } else {
                std::error_code Ec;
                // remove_all reports no error for a missing path, so an item matched by two
                // sources does no harm.
                fs::remove_all(ToPath(Item), Ec);
                if (Ec)
                    return false;
            }
        }
        return true;
    }

    // Stays false when every source is empty, and the call then fails.
    bool Any = false;
    for (int I = 0; I < Sources.Count(); ++I) {
        if (Sources[I].isEmpty())
            continue;
        const QString Dest = Clean(Dests[(Flags & FOF_MULTIDESTFILES) && Dests.Count() > 1 ? I : 0]);
        QStringList Items;
        if (!ExpandSource(Clean(Sources[I]), Items))
            return false;
        for (const QString& Item : Items) {
            Any = true;
            QString Target;
            // A bare new name stays in the item's folder: "/a/x.txt" renamed to "y.txt" becomes
            // "/a/y.txt". Otherwise, several matches of one wildcard make the destination a
            // folder, so that they don't all land on one name.
            if (Func == FO_RENAME)
                Target = QFileInfo(Dest).isAbsolute() || Dest.contains(u'/') ? Dest : QFileInfo(Item).dir().filePath(Dest);
            else if (DestIsFolder || QFileInfo(Dest).isDir() || Items.size() > 1)
                Target = Dest + u'/' + QFileInfo(Item).fileName();
            else
                Target = Dest;
            // A move or rename onto itself is skipped and still counts as done.
            if (Clean(Target) == Clean(Item)) {
                if (Func == FO_COPY && (Flags & FOF_RENAMEONCOLLISION))
                    ;  // a copy onto itself gets a new name below
                else
                    continue;
            }
            if (Exists(Target)) {
                if (Func != FO_RENAME && (Flags & FOF_RENAMEONCOLLISION)) {
                    const QString Free = FreeName(Target);
                    if (Flags & FOF_WANTMAPPINGHANDLE) {
                        Mappings->Add(Item);
                        Mappings->Add(Free);
                    }
                    Target = Free;
                } else if (Func == FO_RENAME || !(Flags & FOF_NOCONFIRMATION)) {
                    return false;  // nobody to ask: the target stays as it is
                }
            }
            // FO_MOVE and FO_RENAME differ only in how the target was chosen; both end in
            // MoveItem.
            const bool Ok = Func == FO_COPY ? CopyItem(Item, Target) : MoveItem(Item, Target);
            if (!Ok)
                return false;
        }
    }
    return Any;
}

bool FileOperation(const QString& Source, const QString& Dest, uint32_t Func, HWND Wnd, uint32_t Flags,
                   TWideStringList* Mappings)
{
    TWideStringList S, D;
    S.Add(ExcludeTrailingBackslashW(Source));
    D.Add(Dest);
    // The final true makes Dest a folder for copies and moves: it is created if needed and the
    // item keeps its name inside it.
    return StringsFileOperation(S, D, Func, Wnd, Flags, Mappings, true);
}
