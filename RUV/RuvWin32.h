#pragma once
// Finding the main window of a running program and bringing a window to the front.
//
// A program window is named by the id of its process (see platform/InstanceIpc.h). Which
// top-level windows exist is answered by a window lister: by default the windows of this
// process; the windows of other programs are not visible to it.

#include "platform/InstanceIpc.h"
#include "platform/SysUtils.h"
#include <QString>
#include <functional>
#include <vector>

class QWidget;

struct TTopLevelWindow {
    HWND Handle = 0;
    qint64 ProcessId = 0;
    bool Visible = false;
    bool Owned = false;  // has an owner (a dialog or tool window of another window)
};
using TWindowLister = std::function<std::vector<TTopLevelWindow>()>;

// Replaces the window lister; an empty function restores the default.
void SetWindowLister(TWindowLister Lister);
std::vector<TTopLevelWindow> EnumTopLevelWindows();

// Finds the first visible top-level window without owner of a process.
class TEnumWindows : public TObject {
public:
    WLX_CLASSNAME(TEnumWindows)
    bool Find(qint64 ProcessId);
    HWND Found = 0;
};

// The id of the first running process whose executable name matches ExeName (ignoring case),
// then that process's main window; 0 when there is none.
HWND FindProcessMainWindow(const QString& ExeName);
qint64 FindProcessId(const QString& ExeName);

// Brings the window to the front; only windows of this process can be brought forward.
void ForceForegroundWindow(HWND Wnd);
void ForceForegroundWindow(QWidget* Window);
