/*
 * Checks a typed preset name, asks before an existing file is replaced and hands back the full
 * path; it writes no file itself. ExecuteNamingSaveDialog builds and fills the dialog, Execute
 * runs it modally, and OkClick decides whether it may close. The accepted path travels through
 * FFileName, which OkClick sets just before accept() and Execute copies out afterwards. The dialog
 * can be destroyed while a nested event loop runs, so guarded pointers are tested after such
 * waits.
 */
#include "themes/uNamingSaveDialog.h"

#include "themes/ThemeValueTree.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString CheckPresetName(const QString& Name, QString& Message)
{
    Message.clear();
    const QString Trimmed = TrimControls(Name);
    if (Trimmed.isEmpty()) {
        Message = QStringLiteral("名前を入力してください。");
        return QString();
    }
    bool Control = false;
    // Trimming took characters below 33 off the ends only, so a tab in the middle, or a 127 in any
    // place, is still found here.
    for (QChar C : Trimmed)
        Control = Control || C.unicode() < 32 || C.unicode() == 127;
    // Two dots in a row are refused wherever they stand: "a..b" fails, while "a.b" passes.
    if (Control || Trimmed.contains(u'/') || Trimmed.contains(u'\\') || Trimmed.contains(QStringLiteral(".."))) {
        Message = Trimmed + QStringLiteral("は名前に使えません。");
        return QString();
    }
    return Trimmed;
}

QString PresetFileName(const QString& Folder, const QString& Name, const QString& Extension)
{
    return Folder + Name + Extension;
}

QString ReadOnlyPresetMessage(const QString& Name)
{
    return Name + QStringLiteral("は読み込み専用属性のファイルです。");
}

QString ReplacePresetMessage(const QString& Name)
{
    return Name + QStringLiteral("は存在します。置き換えますか？");
}

// ---------------------------------------------------------------------------------------------

TformNamingSaveDialog::TformNamingSaveDialog(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("設定の保存"));
    resize(343, 111);
    labelCaption = new QLabel(QStringLiteral("現在の構成に名前を付けて保存します。保存されたデータはプリセットとして簡単に呼び出す事ができます。"), this);
    labelCaption->setWordWrap(true);
    labelPrompt = new QLabel(QStringLiteral("名前(&N):"), this);
    editPresetName = new QComboBox(this);
    editPresetName->setObjectName(QStringLiteral("editPresetName"));
    editPresetName->setEditable(true);
    editPresetName->setInsertPolicy(QComboBox::NoInsert);
    labelPrompt->setBuddy(editPresetName);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    auto* NameRow = new QHBoxLayout;
    NameRow->addWidget(labelPrompt);
    NameRow->addWidget(editPresetName, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(labelCaption);
    Layout->addLayout(NameRow);
    Layout->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &TformNamingSaveDialog::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowMessage = [this](const QString& Text, const QString& Caption, QMessageBox::StandardButtons Buttons,
                         QMessageBox::Icon Icon) {
        // The box is the dialog's child: a dialog that goes while it waits takes it along, and
        // the answer is then no button at all.
        auto* Box = new QMessageBox(Icon, Caption, Text, Buttons, this);
        // The box lives on the heap and is freed when it closes; otherwise each message would
        // remain as a child until the dialog itself goes.
        Box->setAttribute(Qt::WA_DeleteOnClose);
        // The text can contain the typed name, and plain text keeps a name such as <b>x</b> from
        // being shown as markup.
        Box->setTextFormat(Qt::PlainText);
        return QMessageBox::StandardButton(Box->exec());
    };
}

void TformNamingSaveDialog::OkClick()
{
    QString Message;
    const QString Name = CheckPresetName(editPresetName->currentText(), Message);
    if (Name.isEmpty()) {
        // A name that cannot be a file is an error, not a question.
        ShowMessage(Message, QStringLiteral("エラー"), QMessageBox::Ok, QMessageBox::Critical);
        return;
    }
    editPresetName->setEditText(Name);
    const QString Path = PresetFileName(Folder, Name, Extension);
    const QFileInfo Info(Path);
    if (Info.exists()) {
        // The owner's write bit stands for the read-only attribute (also when run as root).
        if (!(Info.permissions() & QFileDevice::WriteOwner)) {
            ShowMessage(ReadOnlyPresetMessage(Name), QStringLiteral("エラー"), QMessageBox::Ok, QMessageBox::Question);
            return;
        }
        // Only Yes replaces; a dialog that went while the question waited is not touched again.
        const QPointer<TformNamingSaveDialog> Self(this);
        if (ShowMessage(ReplacePresetMessage(Name), QStringLiteral("確認"), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Question) != QMessageBox::Yes ||
            !Self)
            return;
    }
    // Reached for a new name, or for a writable file after Yes. The path must be stored before
    // accept(), since Execute reads it once the modal loop has ended.
    FFileName = Path;
    accept();
}

bool TformNamingSaveDialog::Execute(QString& FileName)
{
    FileName.clear();
    FFileName.clear();
    // QDialog::exec answers Rejected when the dialog is destroyed during its loop, so FFileName is
    // not read in that case.
    if (exec() != QDialog::Accepted)
        return false;
    FileName = FFileName;
    return true;
}

bool ExecuteNamingSaveDialog(QWidget* Parent, const QString& Caption, const QString& Text, const QString& Folder,
                             const QString& Extension, const QStringList& Names, QString& FileName)
{
    FileName.clear();
    QPointer<TformNamingSaveDialog> Dialog = new TformNamingSaveDialog(Parent);
    Dialog->setWindowTitle(Caption);
    Dialog->labelCaption->setText(Text);
    Dialog->Folder = Folder;
    Dialog->Extension = Extension;
    Dialog->editPresetName->addItems(Names);
    // Filling an empty combo box makes its first entry current; clearing the text lets the user
    // start with an empty name instead.
    Dialog->editPresetName->setCurrentText(QString());
    QString Chosen;
    const bool Ok = Dialog->Execute(Chosen);
    // Parent owns the dialog and may have deleted it during the modal loop. The pointer is then
    // null, and deleting again or using the dialog would be an error.
    if (!Dialog)
        return false;
    delete Dialog;
    FileName = Chosen;
    return Ok;
}
