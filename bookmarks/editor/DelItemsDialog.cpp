/*
 * Asks whether bookmarks may go together with aliases that were not selected. Confirm builds the
 * dialog on the stack, adds one line per row and returns the answer of Execute, which shows the
 * window modally unless a hook answers in its place.
 */
#include "bookmarks/editor/DelItemsDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Shared by all instances and empty until set; while it is set, no window opens.
std::function<bool(TformDelItems&)> TformDelItems::ExecuteHook;

TformDelItems::TformDelItems(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("formDelItems"));
    setWindowTitle(QStringLiteral("削除の確認"));
    resize(637, 270);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(new QLabel(QStringLiteral("暗黙的に削除されるエイリアスが存在します"), this));
    listvDelItems = new QTreeWidget(this);
    listvDelItems->setObjectName(QStringLiteral("listvDelItems"));
    listvDelItems->setRootIsDecorated(false);
    listvDelItems->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("場所"), QStringLiteral("エイリアス数")});
    listvDelItems->header()->resizeSection(0, 200);
    listvDelItems->header()->resizeSection(1, 300);
    listvDelItems->header()->resizeSection(2, 100);
    Layout->addWidget(listvDelItems, 1);
    auto* Buttons = new QDialogButtonBox(this);
    Buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    Buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Layout->addWidget(Buttons);
}

void TformDelItems::AddItem(const QString& Caption, const QString& URL, int AliasCount)
{
    // Passing the list to the constructor appends the item and makes the list its owner.
    auto* Item = new QTreeWidgetItem(listvDelItems, {Caption, URL, QString::number(AliasCount)});
    Item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

bool TformDelItems::Execute()
{
    return ExecuteHook ? ExecuteHook(*this) : exec() == QDialog::Accepted;
}

bool TformDelItems::Confirm(QWidget* Parent, const std::vector<TDelItemRow>& Rows)
{
    // With no aliases lost beyond the selection there is nothing to ask, so the answer is yes
    // without a window.
    if (Rows.empty())
        return true;
    TformDelItems Dialog(Parent);
    for (const TDelItemRow& R : Rows)
        Dialog.AddItem(R.Caption, R.URL, R.AliasCount);
    return Dialog.Execute();
}
