#pragma once
// The standard message box with an extra check box ("do not show this again"). Results are the
// class library's modal result numbers, which callers compare.

#include <QString>
#include <QStringList>

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn B) { return 1u << B; }

constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
              mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

class TCheckMessageDialog {
public:
    explicit TCheckMessageDialog(QWidget* Parent = nullptr);

    const QStringList& Text() const { return FText; }
    void SetText(const QStringList& Value) { FText = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }
    TMsgDlgType DialogType() const { return FDialogType; }
    // Also sets Title to the type's caption: 警告, エラー, 情報, 確認, or empty for mtCustom.
    void SetDialogType(TMsgDlgType Value);
    TMsgDlgButtons Buttons() const { return FButtons; }
    void SetButtons(TMsgDlgButtons Value) { FButtons = Value; }
    QString CheckCaption() const { return FCheckCaption; }
    void SetCheckCaption(const QString& Value) { FCheckCaption = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    int ResultCode() const { return FResultCode; }

    // Shows the box modally. Escape answers as the Cancel button, else No, else OK, else Abort,
    // else the last button. The check box state is kept whatever the answer.
    int Execute();

private:
    QWidget* FParent;
    QStringList FText;
    QString FTitle;
    TMsgDlgType FDialogType = mtWarning;
    TMsgDlgButtons FButtons = 0;
    QString FCheckCaption;
    bool FChecked = false;
    int FResultCode = 0;
};
