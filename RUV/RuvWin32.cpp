/*
 * Looks up a program's main window by executable name and brings windows of this process forward.
 * A name is resolved to a process id through /proc, and that id is then matched against the window
 * list, which comes from a replaceable lister shared by the whole process. Handles stand for a
 * process rather than a single widget, so raising by handle has to choose a widget again.
 */
#include "RUV/RuvWin32.h"
#include "RUV/RuvFileUtils.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

namespace {

TWindowLister GLister;

std::vector<TTopLevelWindow> OwnWindows()
{
    std::vector<TTopLevelWindow> L;
    // Top-level widgets need a QApplication; with a console application or none at all the list
    // stays empty.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return L;
    for (QWidget* W : QApplication::topLevelWidgets()) {
        const bool Owned = W->parentWidget() != nullptr ||
                           (W->windowHandle() && W->windowHandle()->transientParent() != nullptr) ||
                           (W->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip ||
                           (W->windowFlags() & Qt::WindowType_Mask) == Qt::Popup;
        // Every entry carries the same handle, so a search learns only whether some window
        // qualifies, not which one.
        L.push_back({ProcessWindowHandle(), qint64(ProcessWindowHandle()), W->isVisible(), Owned});
    }
    return L;
}

QWidget* OwnMainWindow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // The active window wins even when it is a dialog; otherwise the first visible one without a
    // parent is taken.
    if (QWidget* A = QApplication::activeWindow())
        return A->window();
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && !W->parentWidget())
            return W;
    return nullptr;
}

}  // namespace

void SetWindowLister(TWindowLister Lister) { GLister = std::move(Lister); }

std::vector<TTopLevelWindow> EnumTopLevelWindows() { return GLister ? GLister() : OwnWindows(); }

bool TEnumWindows::Find(qint64 ProcessId)
{
    // Reset first, so a failed search does not leave an earlier result behind.
    Found = 0;
    for (const TTopLevelWindow& W : EnumTopLevelWindows())
        if (W.ProcessId == ProcessId && W.Visible && !W.Owned) {
            Found = W.Handle;
            break;
        }
    return Found != 0;
}

qint64 FindProcessId(const QString& ExeName)
{
    const QString Wanted = QFileInfo(SlashPath(ExeName)).fileName();
    if (Wanted.isEmpty())
        return 0;
    const QDir Proc(QStringLiteral("/proc"));
    QStringList Ids = Proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::vector<qint64> Pids;
    for (const QString& Id : Ids) {
        bool Ok = false;
        const qint64 Pid = Id.toLongLong(&Ok);
        if (Ok && Pid > 0)
            Pids.push_back(Pid);
    }
    // The directory listing is sorted as text ("10" before "9"); sorting by number makes the
    // lowest matching id win.
    std::sort(Pids.begin(), Pids.end());
    for (qint64 Pid : Pids) {
        const QString Exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(Pid)).symLinkTarget();
        // The link target is empty when it cannot be read, and such processes are skipped.
        if (!Exe.isEmpty() && QFileInfo(Exe).fileName().compare(Wanted, Qt::CaseInsensitive) == 0)
            return Pid;
    }
    return 0;
}

HWND FindProcessMainWindow(const QString& ExeName)
{
    const qint64 Pid = FindProcessId(ExeName);
    if (Pid == 0)
        return 0;
    TEnumWindows E;
    E.Find(Pid);
    return E.Found;
}

void ForceForegroundWindow(QWidget* Window)
{
    if (!Window)
        return;
    QWidget* W = Window->window();
    W->raise();
    W->activateWindow();  // the window system may refuse this (Wayland does)
}

void ForceForegroundWindow(HWND Wnd)
{
    // Handles of other processes are ignored; a null main window is caught by the widget overload.
    if (Wnd == ProcessWindowHandle())
        ForceForegroundWindow(OwnMainWindow());
}
