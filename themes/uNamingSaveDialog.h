#pragma once
// The naming save dialog's rules: a preset name becomes Folder + name + Extension. The name is
// trimmed of characters below 33 at both ends; a name that is empty then, or that could leave
// Folder ("/", "\", "..", control characters), is refused with a message.

#include <QString>

// The trimmed name, or an empty text with Message set when the name is refused.
QString CheckPresetName(const QString& Name, QString& Message);
// Folder (with trailing separator) + Name + Extension (with its dot).
QString PresetFileName(const QString& Folder, const QString& Name, const QString& Extension);
// The questions of OK for an existing file.
QString ReadOnlyPresetMessage(const QString& Name);
QString ReplacePresetMessage(const QString& Name);

#include <QDialog>
#include <QMessageBox>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// Asks for a preset name (dialog border, 343 x 111, centred). The caller sets Folder (with
// trailing separator), Extension (with its dot), the caption, labelCaption's text and
// editPresetName's list before Execute. OK trims the name and writes it back; a refused name,
// a read-only file, or No to the replace question shows its message and keeps the dialog open.
class TformNamingSaveDialog : public QDialog {
public:
    explicit TformNamingSaveDialog(QWidget* Parent = nullptr);

    QLabel* labelCaption = nullptr;
    QLabel* labelPrompt = nullptr;
    QComboBox* editPresetName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    QString Folder;
    QString Extension;
    // Shows a message on the dialog and answers the button pressed; Buttons is Ok or Yes|No.
    // Tests replace it; by default a QMessageBox with Icon.
    std::function<QMessageBox::StandardButton(const QString& Text, const QString& Caption,
                                              QMessageBox::StandardButtons Buttons, QMessageBox::Icon Icon)>
        ShowMessage;

    // FileName starts empty; modal; on OK it is Folder + accepted name + Extension and the answer
    // is true, otherwise false.
    bool Execute(QString& FileName);

private:
    void OkClick();
    QString FFileName;
};

// Asks for a preset name with Caption and the explanation Text, offering Names (without
// extension); on OK true with FileName = Folder (trailing separator) + name + Extension. The
// dialog lives on the heap: false, touching nothing, when Parent went while it was open.
bool ExecuteNamingSaveDialog(QWidget* Parent, const QString& Caption, const QString& Text, const QString& Folder,
                             const QString& Extension, const QStringList& Names, QString& FileName);
