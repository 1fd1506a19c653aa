// The check message box on QMessageBox.
#include "controls/MsgDlg.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <map>

TCheckMessageDialog::TCheckMessageDialog(QWidget* Parent) : FParent(Parent) {}

// The caption is replaced on each call, even when the type stays the same, so a caller wanting its
// own title has to call SetTitle afterwards.
void TCheckMessageDialog::SetDialogType(TMsgDlgType Value)
{
    FDialogType = Value;
    switch (Value) {
    case mtWarning: FTitle = QStringLiteral("警告"); break;
    case mtError: FTitle = QStringLiteral("エラー"); break;
    case mtInformation: FTitle = QStringLiteral("情報"); break;
    case mtConfirmation: FTitle = QStringLiteral("確認"); break;
    case mtCustom: FTitle.clear(); break;
    }
}

int TCheckMessageDialog::Execute()
{
    QMessageBox Box(FParent);
    Box.setWindowTitle(FTitle);
    // The text often carries outside text (a page title, a file name): never read as markup.
    Box.setTextFormat(Qt::PlainText);
    Box.setText(FText.join(QLatin1Char('\n')));
    // Indexed by FDialogType, so the order must follow TMsgDlgType: mtError is 1 and picks
    // Critical. A type inserted in the enum needs its icon at the same place here.
    const QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                       QMessageBox::Question, QMessageBox::NoIcon};
    Box.setIcon(Icons[FDialogType]);

    struct TButton {
        TMsgDlgBtn Button;
        QMessageBox::StandardButton Standard;
        int Result;
    };
    // The order of the rows matters: the last requested row becomes the fallback for Escape. mbAll
    // has no standard counterpart, so NoButton marks it for a button with its own caption.
    const TButton Table[] = {
        {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::NoButton, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbHelp, QMessageBox::Help, mrNone},
    };
    std::map<QAbstractButton*, int> Results;
    std::map<TMsgDlgBtn, QAbstractButton*> Made;
    QAbstractButton* Last = nullptr;
    for (const TButton& B : Table) {
        // Each button is one bit of the set: mbYes (0) and mbCancel (3) together give 1 + 8 = 9.
        if ((FButtons & MsgDlgButton(B.Button)) == 0)
            continue;
        QAbstractButton* W = B.Standard != QMessageBox::NoButton
                                 ? static_cast<QAbstractButton*>(Box.addButton(B.Standard))
                                 : Box.addButton(QStringLiteral("すべて"), QMessageBox::AcceptRole);
        Results[W] = B.Result;
        Made[B.Button] = W;
        Last = W;
    }
    if (Last == nullptr) {
        // A box without buttons still needs a way out.
        Last = Box.addButton(QMessageBox::Ok);
        Results[Last] = mrOk;
        Made[mbOK] = Last;
    }
    QAbstractButton* Escape = Last;
    // Runs from the weakest candidate to the strongest, each hit replacing the one before. With
    // Yes, No and Cancel made, Escape goes from Cancel (the last made) to No and back to Cancel;
    // with Yes and No alone it ends at No.
    for (TMsgDlgBtn B : {mbAbort, mbOK, mbNo, mbCancel})
        if (Made.count(B) != 0)
            Escape = Made[B];
    Box.setEscapeButton(Escape);

    // The message box takes ownership of the check box, so its state has to be read while Box
    // still exists.
    auto* Check = new QCheckBox(FCheckCaption);
    Check->setChecked(FChecked);
    Box.setCheckBox(Check);

    Box.exec();
    QAbstractButton* Clicked = Box.clickedButton();
    const auto It = Results.find(Clicked);
    // A clicked button that is not in the map, or none at all, counts as the escape answer. Escape
    // always has an entry, since both ways of making a button record its result.
    FResultCode = It != Results.end() ? It->second : Results[Escape];
    FChecked = Check->isChecked();
    return FResultCode;
}
