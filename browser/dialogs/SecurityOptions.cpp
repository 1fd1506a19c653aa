/*
 * Shows a frameless pop-up of seven check boxes that stand in for seven QActions.
 * RunPageSecurityDialog drives it in a fixed order: Bind copies the captions and checked states
 * into the boxes, PlaceAbove moves the window, and Execute copies the boxes back to the actions
 * after OK. The action pointers kept by Bind link the two copies, so Execute has nothing to write
 * to unless Bind ran first.
 */
#include "browser/dialogs/SecurityOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const BoxNames[7] = {"checkScript",  "checkJava",  "checkRunActiveX", "checkDLActiveX",
                                 "checkDLImage", "checkSound", "checkVideo"};
const char16_t* const CommandSuffixes[7] = {u"Script",        u"Java",  u"RunActiveX", u"DownloadActiveX",
                                            u"DownloadImage", u"Sound", u"Video"};
}  // namespace

std::array<QString, 7> PageSecurityCommandNames(bool PageOpen)
{
    // With PageOpen true, index 3 gives "actionSecurityCurrentDownloadActiveX"; with false,
    // "actionSecurityDefaultDownloadActiveX".
    std::array<QString, 7> Names;
    const QString Prefix = PageOpen ? QStringLiteral("actionSecurityCurrent") : QStringLiteral("actionSecurityDefault");
    for (size_t I = 0; I < Names.size(); ++I)
        Names[I] = Prefix + QString::fromUtf16(CommandSuffixes[I]);
    return Names;
}

TformSetupSecurityOptions::TformSetupSecurityOptions(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formSetupSecurityOptions"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(8, 8, 8, 8);
    for (size_t I = 0; I < Boxes.size(); ++I) {
        Boxes[I] = new QCheckBox(this);
        Boxes[I]->setObjectName(QString::fromLatin1(BoxNames[I]));
        Root->addWidget(Boxes[I]);
        // The line falls after the fourth box, between script, Java and ActiveX above and images,
        // sound and video below.
        if (I == 3) {
            auto* Bevel = new QFrame(this);
            Bevel->setFrameShape(QFrame::HLine);
            Bevel->setFrameShadow(QFrame::Sunken);
            Root->addWidget(Bevel);
        }
    }
    auto* Buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Root->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fixing the size here gives PlaceAbove a settled height() before the window is shown.
    setFixedSize(std::max(202, sizeHint().width()), std::max(212, sizeHint().height()));
}

void TformSetupSecurityOptions::Bind(const std::array<QAction*, 7>& Commands)
{
    FCommands = Commands;
    for (size_t I = 0; I < Boxes.size(); ++I) {
        QAction* A = Commands[I];
        // A null action leaves a blank, unchecked, disabled box, which Execute skips.
        Boxes[I]->setText(A ? A->text() : QString());
        Boxes[I]->setChecked(A && A->isChecked());
        Boxes[I]->setEnabled(A != nullptr);
    }
}

void TformSetupSecurityOptions::PlaceAbove(const QRect& Panel)
{
    move(Panel.left(), Panel.top() - height());
}

bool TformSetupSecurityOptions::Execute()
{
    if (exec() != QDialog::Accepted)
        return false;
    for (size_t I = 0; I < Boxes.size(); ++I)
        if (QAction* A = FCommands[I]) {
            // An action presents a checked state only while it is checkable, so that comes first.
            A->setCheckable(true);
            A->setChecked(Boxes[I]->isChecked());
        }
    return true;
}

bool RunPageSecurityDialog(QWidget* Owner, const QRect& PanelGlobal, const std::array<QAction*, 7>& Commands)
{
    TformSetupSecurityOptions Dialog(Owner);
    Dialog.Bind(Commands);
    Dialog.PlaceAbove(PanelGlobal);
    return Dialog.Execute();
}
