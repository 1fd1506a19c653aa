/*
 * Builds and runs the modal boxes for a page's alert, confirm, prompt and leave-page questions.
 * Both runners create the box as a child of Owner, block in exec(), and check a QPointer before
 * touching the box again, because the nested event loop can let Owner die and take the box with
 * it. The caption comes from one shared helper, and the answer goes back as a plain bool.
 */
#include "browser/pages/PageBoxes.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString SOK = QStringLiteral("OK");
const QString SCancel = QStringLiteral("キャンセル");
const QString SInformation = QStringLiteral("情報");
const QString SConfirm = QStringLiteral("確認");
const QString SInput = QStringLiteral("入力");
// The engine's question is English; the box says it in the program's words.
const QString SLeavePage = QStringLiteral("このページから移動しますか？\n入力した内容は保存されない場合があります。");

}  // namespace

QString PageBoxCaption(TPageBoxKind Kind, const QUrl& Origin)
{
    // LeavePage falls through to the confirm word.
    const QString& Word = Kind == TPageBoxKind::Alert ? SInformation : Kind == TPageBoxKind::Prompt ? SInput : SConfirm;
    // The host tells the user which page speaks (a file page has none: its scheme then).
    const QString Host = Origin.host().isEmpty() ? Origin.scheme() : Origin.host();
    // A confirm from host example.org reads "確認 - example.org", one from about:blank reads "確認 -
    // about", and an empty URL leaves the word alone.
    return Host.isEmpty() ? Word : Word + QStringLiteral(" - ") + Host;
}

// The boxes live on the heap: a page closed while its box waits takes the box along, and the
// answer is then "no".
bool ShowPageBox(QWidget* Owner, TPageBoxKind Kind, const QUrl& Origin, const QString& Text)
{
    const bool Alert = Kind == TPageBoxKind::Alert;
    const QPointer<QMessageBox> Box =
        new QMessageBox(Alert ? QMessageBox::Information : QMessageBox::Question, PageBoxCaption(Kind, Origin),
                        Kind == TPageBoxKind::LeavePage ? SLeavePage : Text, QMessageBox::NoButton, Owner);
    Box->setObjectName(QStringLiteral("PageBox"));
    // Without this, Qt guesses the format and would render markup in the page's text.
    Box->setTextFormat(Qt::PlainText);
    QPushButton* Ok = Box->addButton(SOK, QMessageBox::AcceptRole);
    Box->setDefaultButton(Ok);
    if (Alert) {
        // OK doubles as the escape button, so Escape also ends an alert.
        Box->setEscapeButton(Ok);
    } else {
        QPushButton* Cancel = Box->addButton(SCancel, QMessageBox::RejectRole);
        Box->setEscapeButton(Cancel);
    }
    Box->exec();
    if (!Box)
        return false;
    // Escape counts as a click on the escape button, so for a question it gives false.
    const bool Yes = Alert || Box->clickedButton() == Ok;
    // Owner would otherwise keep every finished box until its own end; clickedButton() must be
    // read before this.
    delete Box.data();
    return Yes;
}

bool ShowPagePrompt(QWidget* Owner, const QUrl& Origin, const QString& Text, const QString& Default, QString* Result)
{
    const QPointer<QDialog> Box = new QDialog(Owner);
    Box->setObjectName(QStringLiteral("PageBox"));
    Box->setWindowTitle(PageBoxCaption(TPageBoxKind::Prompt, Origin));
    auto* Layout = new QVBoxLayout(Box);
    auto* Label = new QLabel(Text, Box);
    Label->setTextFormat(Qt::PlainText);
    Label->setWordWrap(true);
    auto* Edit = new QLineEdit(Default, Box);
    Edit->selectAll();
    auto* Buttons = new QDialogButtonBox(Box);
    Buttons->addButton(SOK, QDialogButtonBox::AcceptRole)->setDefault(true);
    Buttons->addButton(SCancel, QDialogButtonBox::RejectRole);
    // The button box only emits signals; these connections are what end exec().
    QObject::connect(Buttons, &QDialogButtonBox::accepted, Box, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Box, &QDialog::reject);
    Layout->addWidget(Label);
    Layout->addWidget(Edit);
    Layout->addWidget(Buttons);
    const bool Accepted = Box->exec() == QDialog::Accepted;
    if (!Box)
        return false;
    // On Cancel the caller's string stays untouched. Edit is a child of the box, so its text is
    // read before the delete.
    if (Accepted && Result)
        *Result = Edit->text();
    delete Box.data();
    return Accepted;
}

bool IsLeavePageQuestion(const QString& Msg)
{
    // The comparison is exact, on the text as translated in the engine's context, so an installed
    // translation is followed too.
    return Msg == QCoreApplication::translate("QWebEnginePage",
                                              "Are you sure you want to leave this page? Changes that you made may not be saved.");
}
