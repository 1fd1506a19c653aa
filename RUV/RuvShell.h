#pragma once
// Starting programs and opening documents and addresses.

#include "platform/InstanceIpc.h"
#include <QString>
#include <QStringList>
#include <functional>

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5 };

// Starts FileName with Verb ("" or "open"; anything else fails).
// - A program (an executable file, or a name found on the search path) is started directly
//   with Parameters split into its arguments (quotes group words and are removed); no shell
//   sees the text.
// - A document or an address is opened with the user's default application. A document that
//   would run code when opened (a desktop entry, a script, a program) is only opened when
//   OnConfirmRunnable answers true for it.
// Directory is the working folder of a program (the current folder when empty).
// Without Wait the result is 0, also on success. With Wait the call returns once the started
// process has ended (the application's events keep running meanwhile) and answers its id;
// 0 on failure either way.
qint64 ShellExecuteFile(HWND Wnd, const QString& FileName, const QString& Parameters = QString(),
                        const QString& Verb = QString(), const QString& Directory = QString(),
                        int ShowCmd = SW_SHOWNORMAL, bool Wait = false);

// The argument list of a parameter text.
QStringList SplitParameters(const QString& Parameters);

// Asked before a document that runs code is opened; no handler means no.
extern std::function<bool(const QString& FileName)> OnConfirmRunnable;
// True for a file whose opening would run code: it has an execute bit, or its type (by name or
// by content) is or inherits a program, library, script, desktop entry, Java archive or Windows
// installer or program.
bool IsRunnableDocument(const QString& FileName);
