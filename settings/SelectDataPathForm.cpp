/*
 * Lays out a dialog with two exclusive choices for the place of the data folder, each with a
 * read-only box below it for the matching path. The constructor leaves both path boxes empty, so
 * the caller has to fill them through the public members and read the checked radio button once
 * the dialog is accepted. No folder is created or tested here; a caller that cannot use the choice
 * passes the reason to SetError before showing the dialog again.
 */
#include "settings/SelectDataPathForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A line edit instead of a label lets a long path be scrolled, selected and copied, though not
// changed. Parent owns the result.
QLineEdit* ReadOnlyPath(QWidget* Parent)
{
    auto* E = new QLineEdit(Parent);
    E->setReadOnly(true);
    E->setFrame(false);
    E->setContentsMargins(20, 0, 0, 0);
    return E;
}

}  // namespace

TformSelectDataPath::TformSelectDataPath(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("formSelectDataPath"));
    setWindowTitle(QStringLiteral("データフォルダの決定"));
    resize(472, 174);
    auto* Layout = new QVBoxLayout(this);
    labelMessage = new QLabel(QStringLiteral("データを保存するフォルダを，以下の２つから選んでください"), this);
    QFont Bold = labelMessage->font();
    Bold.setBold(true);
    labelMessage->setFont(Bold);
    labelError = new QLabel(this);
    labelError->setObjectName(QStringLiteral("labelError"));
    labelError->setStyleSheet(QStringLiteral("color: #c00000"));
    labelError->setWordWrap(true);
    labelError->hide();
    // First and preselected: the per-user folder under the user's data folder; second, for
    // a program carried on removable media, the folder beside the program.
    checkDataPath = new QRadioButton(QStringLiteral("ユーザーのデータフォルダ (~/.local/share) の下"), this);
    checkDataPath->setObjectName(QStringLiteral("checkDataPath"));
    checkDataPath->setChecked(true);
    labelDataPath = ReadOnlyPath(this);
    labelDataPath->setObjectName(QStringLiteral("labelDataPath"));
    // Radio buttons with the same parent exclude each other by default, so both stay direct
    // children of the dialog; checking this one clears the preselected one without a button group.
    checkExePath = new QRadioButton(QStringLiteral("実行ファイルのあるフォルダの下"), this);
    checkExePath->setObjectName(QStringLiteral("checkExePath"));
    labelExePath = ReadOnlyPath(this);
    labelExePath->setObjectName(QStringLiteral("labelExePath"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Layout->addWidget(labelMessage);
    Layout->addWidget(labelError);
    Layout->addWidget(checkDataPath);
    Layout->addWidget(labelDataPath);
    Layout->addWidget(checkExePath);
    Layout->addWidget(labelExePath);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Layout->addLayout(Buttons);
}

void TformSelectDataPath::SetError(const QString& Error)
{
    labelError->setText(Error);
    labelError->setVisible(!Error.isEmpty());
}
