#pragma once
// The boxes a page's script asks for (alert, confirm, prompt) and the engine's leave-page
// question, shown as the program's own: a Japanese caption with the host of the page that
// asks, the program's buttons, and the page's text as plain text. Each box is a child of
// Owner, so a page that is released while a box waits rejects it.

#include <QString>

class QUrl;
class QWidget;

enum class TPageBoxKind { Alert, Confirm, Prompt, LeavePage };

// The caption of a box of Kind asked by a page of Origin.
QString PageBoxCaption(TPageBoxKind Kind, const QUrl& Origin);
// Runs the box of an alert, a confirm or the leave-page question; true for OK (an alert answers true when closed).
bool ShowPageBox(QWidget* Owner, TPageBoxKind Kind, const QUrl& Origin, const QString& Text);
// Runs the input box of a prompt starting with Default; true for OK, with the text in Result.
bool ShowPagePrompt(QWidget* Owner, const QUrl& Origin, const QString& Text, const QString& Default, QString* Result);
// Whether Msg is the engine's leave-page question, which it asks through the confirm box.
bool IsLeavePageQuestion(const QString& Msg);
