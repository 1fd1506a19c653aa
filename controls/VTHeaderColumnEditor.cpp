/*
 * Lets the user reorder, show, hide and resize the columns of a tree view through a working copy.
 * LoadColumns reads the header into one row per column, with the logical index, width and
 * main-column mark as item data and the visibility as check state. The buttons and the width field
 * change those rows while the dialog is open, and ApplyColumns writes them to the header. Execute
 * runs these steps in that order and leaves out the last unless the dialog is accepted. FTree
 * links loading to applying, so the tree must live until then.
 */
#include "controls/VTHeaderColumnEditor.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Row data: the column's logical index and the working copy of its width.
constexpr int ColumnRole = Qt::UserRole;
constexpr int WidthRole = Qt::UserRole + 1;
constexpr int MainRole = Qt::UserRole + 2;
} // namespace

TformHeaderColumnEditor::TformHeaderColumnEditor(QWidget* Parent) : QDialog(Parent)
{
    resize(384, 291);
    labelDescription = new QLabel(QStringLiteral("このフォルダで表示する列を確認してください。列の順序を変更するには [上へ]、[下へ] ボタンを使用します。"), this);
    labelDescription->setWordWrap(true);
    vtHeaderColumns = new QTreeWidget(this);
    vtHeaderColumns->setColumnCount(2);
    vtHeaderColumns->setHeaderHidden(true);
    vtHeaderColumns->setRootIsDecorated(false);
    vtHeaderColumns->setMinimumSize(253, 129);
    btnUp = new QPushButton(QStringLiteral("上へ(&U)"), this);
    btnDown = new QPushButton(QStringLiteral("下へ(&D)"), this);
    btnVisible = new QPushButton(QStringLiteral("表示(&S)"), this);
    btnHide = new QPushButton(QStringLiteral("非表示(&H)"), this);
    labelWidth = new QLabel(QStringLiteral("選択した列の幅"), this);
    editWidth = new QLineEdit(this);
    editWidth->setFixedWidth(33);
    labelWidth2 = new QLabel(QStringLiteral("ピクセル(&W)"), this);
    // The buddy makes the label's &W shortcut move the focus to the width field.
    labelWidth2->setBuddy(editWidth);
    auto* Bevel = new QFrame(this);
    Bevel->setFrameShape(QFrame::HLine);
    Bevel->setFrameShadow(QFrame::Sunken);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnOK->setDefault(true);

    auto* Buttons = new QVBoxLayout;
    for (QPushButton* B : {btnUp, btnDown, btnVisible, btnHide})
        Buttons->addWidget(B);
    Buttons->addStretch();
    auto* Middle = new QHBoxLayout;
    Middle->addWidget(vtHeaderColumns, 1);
    Middle->addLayout(Buttons);
    auto* Width = new QHBoxLayout;
    Width->addWidget(labelWidth);
    Width->addWidget(editWidth);
    Width->addWidget(labelWidth2);
    Width->addStretch();
    auto* Bottom = new QHBoxLayout;
    Bottom->addStretch();
    Bottom->addWidget(btnOK);
    Bottom->addWidget(btnCancel);
    auto* All = new QVBoxLayout(this);
    All->addWidget(labelDescription);
    All->addLayout(Middle, 1);
    All->addLayout(Width);
    All->addWidget(Bevel);
    All->addLayout(Bottom);

    // The width field is read before accept, because ApplyColumns takes widths from the row data
    // and not from the field.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        TakeWidth();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btnVisible, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem* I = Selected())
            I->setCheckState(0, Qt::Checked);
    });
    // The main row has to be tested here: clearing ItemIsUserCheckable stops clicks on the box but
    // not setCheckState from code.
    connect(btnHide, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem* I = Selected(); I && !I->data(0, MainRole).toBool())
            I->setCheckState(0, Qt::Unchecked);
    });
    connect(vtHeaderColumns, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
        if (Previous)
            TakeWidth();
        if (Current)
            editWidth->setText(QString::number(Current->data(0, WidthRole).toInt()));
    });
    connect(editWidth, &QLineEdit::editingFinished, this, [this] { TakeWidth(); });
}

QTreeWidgetItem* TformHeaderColumnEditor::Selected() const
{
    return vtHeaderColumns->currentItem();
}

// Stores the field's text as the current row's width. Text that is not a whole number, such as an
// empty field or "12a", leaves the stored width as it was.
void TformHeaderColumnEditor::TakeWidth()
{
    QTreeWidgetItem* I = Selected();
    if (!I)
        return;
    bool Ok = false;
    const int W = editWidth->text().toInt(&Ok);
    if (Ok)
        I->setData(0, WidthRole, W);
}

void TformHeaderColumnEditor::LoadColumns(QTreeView* Tree, int MainColumn)
{
    FTree = Tree;
    FMainColumn = MainColumn;
    vtHeaderColumns->clear();
    QHeaderView* H = Tree->header();
    QAbstractItemModel* M = Tree->model();
    // In display order.
    for (int V = 0; V < H->count(); ++V) {
        // Turns a display position into a logical index. If column 2 is shown first, row 0 stands
        // for column 2; the row order is thus the display order, which ApplyColumns relies on.
        const int Column = H->logicalIndex(V);
        auto* I = new QTreeWidgetItem(vtHeaderColumns);
        I->setText(0, M ? M->headerData(Column, Qt::Horizontal).toString() : QString());
        I->setData(0, ColumnRole, Column);
        I->setData(0, WidthRole, H->sectionSize(Column));
        const bool Main = Column == MainColumn;
        I->setData(0, MainRole, Main);
        if (Main) {
            // The main column is always shown: ticked and not user-checkable.
            I->setText(1, QStringLiteral("(メインカラム)"));
            I->setCheckState(0, Qt::Checked);
            I->setFlags(I->flags() & ~Qt::ItemIsUserCheckable);
        } else {
            I->setCheckState(0, H->isSectionHidden(Column) ? Qt::Unchecked : Qt::Checked);
        }
    }
}

void TformHeaderColumnEditor::MoveSelected(int Delta)
{
    QTreeWidgetItem* I = Selected();
    if (!I)
        return;
    const int Row = vtHeaderColumns->indexOfTopLevelItem(I);
    const int To = Row + Delta;
    // Up on the first row and Down on the last row change nothing.
    if (To < 0 || To >= vtHeaderColumns->topLevelItemCount())
        return;
    TakeWidth();
    // Taking the row out closes the gap, so To is right in both directions. With A B C D, moving B
    // down has Row 1 and To 2: A C D remains and inserting at 2 gives A C B D. The taken item
    // belongs to this code until it is inserted again.
    vtHeaderColumns->takeTopLevelItem(Row);
    vtHeaderColumns->insertTopLevelItem(To, I);
    // Makes the moved row current again, so repeated clicks keep moving the same row.
    vtHeaderColumns->setCurrentItem(I);
}

void TformHeaderColumnEditor::ApplyColumns()
{
    if (!FTree)
        return;
    QHeaderView* H = FTree->header();
    for (int P = 0; P < vtHeaderColumns->topLevelItemCount(); ++P) {
        QTreeWidgetItem* I = vtHeaderColumns->topLevelItem(P);
        const int Column = I->data(0, ColumnRole).toInt();
        // Positions are filled from the left, so a section still to be placed sits at P or further
        // right and moving it leaves the earlier ones alone. From order 0 1 2 to the wanted 2 0 1:
        // P = 0 moves column 2 from position 2 to 0, and the other two are then in place already.
        H->moveSection(H->visualIndex(Column), P);
        H->resizeSection(Column, I->data(0, WidthRole).toInt());
        H->setSectionHidden(Column, I->checkState(0) != Qt::Checked);
    }
}

bool TformHeaderColumnEditor::Execute(QTreeView* Tree, int MainColumn)
{
    LoadColumns(Tree, MainColumn);
    if (exec() != QDialog::Accepted)
        return false;
    ApplyColumns();
    return true;
}
