#include "browser/commands/CommandDialogs.h"

#include <QMessageBox>

TCommandDialogs& CommandDialogs()
{
    static TCommandDialogs Dialogs;
    return Dialogs;
}

void ShowDialogNotThereYet(QWidget* Parent, const QString& Command)
{
    QMessageBox::information(Parent, QStringLiteral("情報"),
                             QStringLiteral("「%1」の画面はまだありません。").arg(Command));
}
