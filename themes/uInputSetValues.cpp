/*
 * Turns a comma-separated value into check box rows and the ticks back into a value. Execute fills
 * the rows through ShowItems, runs the window modally, then passes Ticks to AcceptSetItems, which
 * writes the caller's string. Flags, rows and items are matched by index alone, so their order
 * must stay the same while the window is open.
 */
#include "themes/uInputSetValues.h"

#include "platform/WideStrings.h"
#include "themes/ThemeValueTree.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

std::vector<bool> TickedSetItems(const TWideStringList& Items, const QString& Value)
{
    QStringList Parts;
    for (const QString& Part : Value.split(u','))
        Parts << TrimControls(Part);
    std::vector<bool> Ticked(size_t(Items.Count()), false);
    // Items A, B, AB with the value "ab, b" give the flags false, true, true. A part that matches
    // no item sets no flag, so it is gone from the value once the ticks are joined again.
    for (int I = 0; I < Items.Count(); ++I)
        Ticked[size_t(I)] = Parts.contains(TrimControls(Items.Strings(I)), Qt::CaseInsensitive);
    return Ticked;
}

QString JoinSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked)
{
    QStringList Parts;
    // The shorter length ends the loop, so a flag vector of another size leaves items out instead
    // of being read past its end.
    for (int I = 0; I < Items.Count() && size_t(I) < Ticked.size(); ++I)
        if (Ticked[size_t(I)])
            Parts << Items.Strings(I);
    return Parts.join(QStringLiteral(", "));
}

bool AcceptSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked, QString& Value)
{
    const QString Joined = JoinSetItems(Items, Ticked);
    // The exact text is compared: a stored "A,B" with the same ticks still counts as changed,
    // because the join gives "A, B".
    if (Joined == Value)
        return false;
    Value = Joined;
    return true;
}

// ---------------------------------------------------------------------------------------------

TformInputSetValues::TformInputSetValues(QWidget* Parent) : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    resize(200, 178);
    vtValues = new QTreeWidget(this);
    vtValues->setObjectName(QStringLiteral("vtValues"));
    vtValues->setHeaderHidden(true);
    vtValues->setRootIsDecorated(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnOK->setDefault(true);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->addWidget(vtValues);
    Layout->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TformInputSetValues::ShowItems(const TWideStringList& Items, const QString& Value)
{
    FItems = &Items;
    vtValues->clear();
    const std::vector<bool> Ticked = TickedSetItems(Items, Value);
    for (int I = 0; I < Items.Count(); ++I) {
        auto* Row = new QTreeWidgetItem(vtValues, QStringList(Items.Strings(I)));
        Row->setFlags(Row->flags() | Qt::ItemIsUserCheckable);
        Row->setCheckState(0, Ticked[size_t(I)] ? Qt::Checked : Qt::Unchecked);
    }
}

std::vector<bool> TformInputSetValues::Ticks() const
{
    std::vector<bool> Ticked;
    for (int I = 0; I < vtValues->topLevelItemCount(); ++I)
        Ticked.push_back(vtValues->topLevelItem(I)->checkState(0) == Qt::Checked);
    return Ticked;
}

bool TformInputSetValues::Execute(const TWideStringList& Items, QString& Value)
{
    ShowItems(Items, Value);
    if (exec() != QDialog::Accepted)
        return false;
    return AcceptSetItems(Items, Ticks(), Value);
}
