/*
 * Lets the user pick one proxy from a list and applies the choice. The rows are filled in list
 * order, so the index of the ticked row is also the index handed to the list. Check boxes act as
 * radio buttons through a handler that clears the other rows. The window placement is loaded
 * before the dialog runs and stored afterwards, whichever way it was closed.
 */
#include "browser/dialogs/ProxySelect.h"

#include "Common/IniTrees.h"
#include "settings/BrowserProxy.h"
#include "settings/WendlarixOptions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString SProxySelectSection = QStringLiteral("SelectProxy");
}

TformProxySelect::TformProxySelect(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formProxySelect"));
    setWindowTitle(QStringLiteral("プロキシの選択"));
    auto* Root = new QVBoxLayout(this);
    vtProxyList = new QTreeWidget(this);
    vtProxyList->setObjectName(QStringLiteral("vtProxyList"));
    vtProxyList->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("HTTP")});
    vtProxyList->setColumnWidth(0, 200);
    vtProxyList->setColumnWidth(1, 250);
    vtProxyList->setRootIsDecorated(false);
    Root->addWidget(vtProxyList, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Root->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Radio rows: checking one clears the others.
    connect(vtProxyList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item, int Column) {
        // Clearing the other rows raises itemChanged again, and FChecking keeps those nested calls
        // out. Unticking is ignored, so the user can also leave no row ticked.
        if (FChecking || Column != 0 || Item->checkState(0) != Qt::Checked)
            return;
        FChecking = true;
        for (int I = 0; I < vtProxyList->topLevelItemCount(); ++I)
            if (QTreeWidgetItem* Other = vtProxyList->topLevelItem(I); Other != Item)
                Other->setCheckState(0, Qt::Unchecked);
        FChecking = false;
    });
    resize(480, 300);
}

// Answers the first ticked row, or -1 when there is none.
int TformProxySelect::CheckedRow() const
{
    for (int I = 0; I < vtProxyList->topLevelItemCount(); ++I)
        if (vtProxyList->topLevelItem(I)->checkState(0) == Qt::Checked)
            return I;
    return -1;
}

bool TformProxySelect::Execute(TBrowserProxyList& List)
{
    vtProxyList->clear();
    for (const TBrowserProxyRec* Rec : List) {
        auto* Item = new QTreeWidgetItem(vtProxyList, {Rec->Title, ProxyDisplayText(Rec->HTTP)});
        // Setting a state is what gives the row its check box. No row starts ticked, not even for
        // a proxy already in use.
        Item->setCheckState(0, Qt::Unchecked);
    }
    if (exec() != QDialog::Accepted)
        return false;
    // OK without a ticked row changes nothing in the list but still answers true; Cancel returned
    // false above.
    if (const int Row = CheckedRow(); Row >= 0)
        List.Apply(Row);
    return true;
}

void TformProxySelect::LoadSettings(TWendlarixOptions& Options)
{
    Options.Tree()->SelectSection(SProxySelectSection);
    const QString Placement = Options.Tree()->ReadString(QStringLiteral("Placement"), QString());
    // Without a stored placement the dialog keeps the 480 by 300 size from the constructor.
    if (!Placement.isEmpty())
        StrToFormPlacement(Placement, this);
}

void TformProxySelect::SaveSettings(TWendlarixOptions& Options) const
{
    const QString Placement = FormPlacementToStr(const_cast<TformProxySelect*>(this));
    Options.Tree()->SelectSection(SProxySelectSection);
    Options.Tree()->WriteString(QStringLiteral("Placement"), Placement);
}

bool RunProxySelect(QWidget* Owner, TWendlarixOptions& Options)
{
    TformProxySelect Dialog(Owner);
    Dialog.LoadSettings(Options);
    const bool Ok = Dialog.Execute(*Options.Browser->ProxyList);
    // Runs after Cancel too, so the placement is remembered either way.
    Dialog.SaveSettings(Options);
    return Ok;
}
