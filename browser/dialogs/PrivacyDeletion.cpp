/*
 * Asks which kinds of private data to delete and answers with a set of bits; the deleting itself
 * is left to the caller. One table drives the dialog: the row at an index describes the check box
 * at the same index, so building, reading the ticks, loading and saving all walk the two side by
 * side. A run loads the remembered ticks, shows the dialog modally and stores the ticks again
 * before the set is returned.
 */
#include "browser/dialogs/PrivacyDeletion.h"

#include "Common/IniTrees.h"
#include "settings/WendlarixOptions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row per check box: object name, caption, result bit, options key, and whether it sits in the
// inner group. A row's position must match its index in Boxes.
struct TBox {
    const char* Name;
    const char16_t* Caption;
    uint32_t Bit;
    const char16_t* Key;
    bool IEGroup;
};
// In bit order.
const TBox BoxTable[8] = {
    {"checkAddress", u"アドレスバーの履歴(&A)", dfAddressBar, u"DeleteAddressBar", false},
    {"checkSearch", u"検索バーの履歴(&S)", dfSearchText, u"DeleteSearchText", false},
    {"checkRecentry", u"最近閉じたページ(&R)", dfRecentry, u"DeleteRecentry", false},
    {"checkHistory", u"履歴(&H)", dfHistory, u"DeleteHistory", false},
    {"checkIEHistory", u"履歴(&I)", dfIEHistory, u"DeleteIEHistory", true},
    {"checkIETemporary", u"テンポラリファイル(&T)", dfIETemporary, u"DeleteIETemporary", true},
    {"checkIECookies", u"クッキー(&O)", dfIECookie, u"DeleteIECookie", true},
    {"checkVisitCount", u"ブックマークの訪問回数(&V)", dfVisitCount, u"DeleteVisitCount", false},
};
const QString SPrivacySection = QStringLiteral("PrivacyEditor");

}  // namespace

TformSelectPrivacyDeletion::TformSelectPrivacyDeletion(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formSelectPrivacyDeletion"));
    setWindowTitle(QStringLiteral("個人情報の削除"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* Root = new QVBoxLayout(this);
    auto* Group = new QGroupBox(QStringLiteral("削除するデータ"), this);
    auto* Inner = new QVBoxLayout(Group);
    auto* IE = new QGroupBox(QStringLiteral("ウェブエンジンのデータ"), Group);
    auto* IEInner = new QVBoxLayout(IE);
    for (size_t I = 0; I < Boxes.size(); ++I) {
        const TBox& B = BoxTable[I];
        auto* Box = new QCheckBox(QString::fromUtf16(B.Caption), B.IEGroup ? static_cast<QWidget*>(IE) : Group);
        Box->setObjectName(QString::fromLatin1(B.Name));
        Boxes[I] = Box;
        if (B.IEGroup)
            IEInner->addWidget(Box);
        else
            Inner->addWidget(Box);
        // Places the inner group directly below the history box, so the visit count box, last in
        // the table, comes underneath the group.
        if (B.Bit == dfHistory)
            Inner->addWidget(IE);
    }
    Root->addWidget(Group);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Root->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(289, 273);
    // Needs the size set just above: rect().center() is (144, 136) for 289 by 273, so an owner
    // centred on (600, 400) puts the dialog at (456, 264).
    if (Owner)
        move(Owner->geometry().center() - rect().center());
}

uint32_t TformSelectPrivacyDeletion::Checked() const
{
    // Ticking the first and last boxes gives $01 | $80 = $81.
    uint32_t Set = 0;
    for (size_t I = 0; I < Boxes.size(); ++I)
        if (Boxes[I]->isChecked())
            Set |= BoxTable[I].Bit;
    return Set;
}

// OK with nothing ticked also answers 0, so callers cannot tell it from Cancel.
uint32_t TformSelectPrivacyDeletion::Execute()
{
    return exec() == QDialog::Accepted ? Checked() : 0;
}

void TformSelectPrivacyDeletion::LoadSettings(TWendlarixOptions& Options)
{
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(SPrivacySection);
    // A missing key leaves the box unticked, so nothing is preselected for deletion until the user
    // has ticked it once.
    for (size_t I = 0; I < Boxes.size(); ++I)
        Boxes[I]->setChecked(Tree->ReadBool(QString::fromUtf16(BoxTable[I].Key), false));
}

void TformSelectPrivacyDeletion::SaveSettings(TWendlarixOptions& Options) const
{
    TIniTree* Tree = Options.Tree();
    // The section has to be selected first, because the keys written below carry no section of
    // their own.
    Tree->SelectSection(SPrivacySection);
    for (size_t I = 0; I < Boxes.size(); ++I)
        Tree->WriteBool(QString::fromUtf16(BoxTable[I].Key), Boxes[I]->isChecked());
}

uint32_t RunPrivacyDialog(QWidget* Owner, TWendlarixOptions& Options)
{
    TformSelectPrivacyDeletion Dialog(Owner);
    Dialog.LoadSettings(Options);
    const uint32_t Set = Dialog.Execute();
    Dialog.SaveSettings(Options);
    return Set;
}
