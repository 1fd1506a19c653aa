#include "browser/input/ShortCutEditor.h"

#include "browser/commands/CommandTable.h"
#include "browser/input/MainInput.h"
#include "browser/input/MouseGestureManager.h"
#include "browser/input/ShortCutText.h"
#include "browser/window/Main.h"

#include "Common/IniTrees.h"
#include "controls/TBXToolbarCustomizer.h"
#include "settings/WendlarixOptions.h"

#include <QAction>
#include <QCollator>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString SCaption = QStringLiteral("アクションの編集");
const QString SDuplicate = QStringLiteral("入力されたショートカットは既に使われています");
const QString SError = QStringLiteral("エラー");
const QString SSection = QStringLiteral("ShortCutEditor");
const QString SNoCategory = QStringLiteral("(なし)");

// The shown name of a category none of whose commands stands in a menu: the category texts are
// the shortcut files' section names and stay English there.
const QHash<QString, QString>& CategoryCaptions()
{
    static const QHash<QString, QString> Captions = {
        {QStringLiteral("Browser"), QStringLiteral("ブラウザ")},
        {QStringLiteral("Browser (Cookie)"), QStringLiteral("ブラウザ - クッキー")},
        {QStringLiteral("Browser (CreateNew)"), QStringLiteral("ブラウザ - 新規作成")},
        {QStringLiteral("Browser (FontSize)"), QStringLiteral("ブラウザ - 文字のサイズ")},
        {QStringLiteral("Browser (Print)"), QStringLiteral("ブラウザ - 印刷")},
        {QStringLiteral("Browser (Proxy)"), QStringLiteral("ブラウザ - プロキシ")},
        {QStringLiteral("Browser (Security)"), QStringLiteral("ブラウザ - セキュリティ")},
        {QStringLiteral("Browser (Security.Current)"), QStringLiteral("ブラウザ - 現在のページのセキュリティ")},
        {QStringLiteral("Browser (Security.Default)"), QStringLiteral("ブラウザ - 既定のセキュリティ")},
        {QStringLiteral("Browser (StyleSheet)"), QStringLiteral("ブラウザ - スタイルシート")},
        {QStringLiteral("Browser (TabAction)"), QStringLiteral("ブラウザ - タブ")},
        {QStringLiteral("Browser (Update)"), QStringLiteral("ブラウザ - 更新")},
        {QStringLiteral("Browser (Zoom)"), QStringLiteral("ブラウザ - ズーム")},
        {QStringLiteral("Edit"), QStringLiteral("編集")},
        {QStringLiteral("Focus"), QStringLiteral("フォーカス")},
        {QStringLiteral("Form"), QStringLiteral("フォームデータ")},
        {QStringLiteral("Group (Browser)"), QStringLiteral("ウインドウ")},
        {QStringLiteral("Group (Main)"), QStringLiteral("グループ")},
        {QStringLiteral("Help"), QStringLiteral("ヘルプ")},
        {QStringLiteral("History"), QStringLiteral("履歴")},
        {QStringLiteral("QuickOption"), QStringLiteral("クイックオプション")},
        {QStringLiteral("Script"), QStringLiteral("スクリプト")},
        {QStringLiteral("Scroll"), QStringLiteral("スクロール")},
        {QStringLiteral("Setup"), QStringLiteral("設定")},
        {QStringLiteral("TabControl"), QStringLiteral("タブコントロール")},
        {QStringLiteral("Theme"), QStringLiteral("テーマ")},
        {QStringLiteral("Toolbar"), QStringLiteral("ツールバー")},
        {QStringLiteral("Visibility"), QStringLiteral("表示の切り替え")},
        {QStringLiteral("Visual"), QStringLiteral("レイアウト")},
        {QStringLiteral("Bookmark (Item)"), QStringLiteral("ブックマーク - 項目")},
        {QStringLiteral("Bookmark (View)"), QStringLiteral("ブックマーク - 表示")},
        {QStringLiteral("Bookmark (File)"), QStringLiteral("ブックマーク - ファイル")},
        {QStringLiteral("Bookmark (Download)"), QStringLiteral("ブックマーク - ダウンロード")},
        {QStringLiteral("Open"), QStringLiteral("ブックマーク - 開く")},
    };
    return Captions;
}

constexpr int RoleAction = Qt::UserRole + 1;
constexpr int RoleCategory = Qt::UserRole + 2;

// The category rows' colour: $FFFFE0 in the class library's blue-green-red order.
const QColor CategoryColor(0xE0, 0xFF, 0xFF);
// A changed value: $FF0000 blue-green-red, that is blue.
const QColor ChangedColor(0x00, 0x00, 0xFF);

QString CaptionWithoutAccel(const QString& Text)
{
    QString T = Text;
    const int At = T.indexOf(u'&');
    if (At >= 0)
        T.remove(At, 1);
    return T;
}

// A menu as the menu bar names it: its title, after its parent menu's for a submenu.
QString MenuPath(const QMenu* Menu)
{
    QString Path = CaptionWithoutAccessKey(Menu->title());
    for (int Depth = 0; Depth < 8; ++Depth) {
        const QMenu* Parent = nullptr;
        for (QObject* O : Menu->menuAction()->associatedObjects())
            if ((Parent = qobject_cast<const QMenu*>(O)))
                break;
        if (!Parent || Parent->title().isEmpty())
            break;
        Path = CaptionWithoutAccessKey(Parent->title()) + QStringLiteral(" - ") + Path;
        Menu = Parent;
    }
    return Path;
}

// The shown names of the categories of Rows' commands: the menu that holds most of a category's
// commands, as the menus name it (categories whose commands stand in one menu are one group
// there); the category's Japanese caption where none of its commands stands in a menu.
template <typename TRows>
QHash<QString, QString> CategoryMenuNames(const TRows& Rows)
{
    QHash<QString, QHash<QString, int>> Votes;
    for (const auto& R : Rows)
        for (QObject* O : R.Action->associatedObjects())
            if (auto* M = qobject_cast<QMenu*>(O); M && !M->title().isEmpty())
                ++Votes[R.Category][MenuPath(M)];
    QHash<QString, QString> Names;
    for (auto It = Votes.cbegin(); It != Votes.cend(); ++It) {
        QString Best;
        int Most = 0;
        for (auto V = It.value().cbegin(); V != It.value().cend(); ++V)
            if (V.value() > Most || (V.value() == Most && V.key() < Best)) {
                Best = V.key();
                Most = V.value();
            }
        Names.insert(It.key(), Best);
    }
    return Names;
}

QString ShortHint(const QAction* A)
{
    const QString H = A->statusTip();
    return H.left(H.indexOf(u'|') < 0 ? H.size() : H.indexOf(u'|'));
}

// The shortcut edit takes a key with Ctrl or Alt, or a key that types nothing, as the shortcut
// it makes; plain typing and the editing keys still edit the text. Enter runs 変更.
class TShortCutEdit : public QLineEdit {
public:
    TShortCutEdit(QWidget* Parent, std::function<void()> Enter) : QLineEdit(Parent), FEnter(std::move(Enter)) {}

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        const int K = Event->key();
        const Qt::KeyboardModifiers M = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if ((K == Qt::Key_Return || K == Qt::Key_Enter) && M == Qt::NoModifier) {
            FEnter();
            return;
        }
        const bool Modifier = K == Qt::Key_Shift || K == Qt::Key_Control || K == Qt::Key_Alt || K == Qt::Key_Meta;
        const bool Editing = M == Qt::NoModifier && (K == Qt::Key_Backspace || K == Qt::Key_Delete ||
                                                     K == Qt::Key_Left || K == Qt::Key_Right || K == Qt::Key_Tab);
        const bool Chord = M & (Qt::ControlModifier | Qt::AltModifier);
        const bool Silent = Event->text().isEmpty() || !Event->text().at(0).isPrint();
        if (!Modifier && !Editing && (Chord || Silent)) {
            setText(ShortCutFileText(QKeySequence(QKeyCombination(M, Qt::Key(K)))));
            return;
        }
        QLineEdit::keyPressEvent(Event);
    }
    bool event(QEvent* Event) override
    {
        // Tab and the window's own shortcuts are keys to record while the edit has the focus.
        if (Event->type() == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        return QLineEdit::event(Event);
    }

private:
    std::function<void()> FEnter;
};

QToolButton* SpeedButton(QWidget* Parent, const QString& Name, const QString& Caption)
{
    auto* B = new QToolButton(Parent);
    B->setObjectName(Name);
    B->setText(Caption);
    B->setAutoRaise(true);
    B->setMinimumWidth(28);
    return B;
}

}  // namespace

TformShortCutEditor::TformShortCutEditor(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("formShortCutEditor"));
    setWindowTitle(SCaption);
    resize(720, 520);

    vtShortCuts = new QTreeWidget(this);
    vtShortCuts->setObjectName(QStringLiteral("vtShortCuts"));
    vtShortCuts->setColumnCount(4);
    vtShortCuts->setHeaderLabels({QStringLiteral("キャプション"), QStringLiteral("ヒント"), QStringLiteral("ショートカット"),
                                  QStringLiteral("マウスジェスチャ")});
    const int Widths[] = {230, 200, 120, 120};
    for (int I = 0; I < 4; ++I)
        vtShortCuts->setColumnWidth(I, Widths[I]);
    vtShortCuts->header()->setSectionsMovable(true);
    vtShortCuts->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtShortCuts->setAllColumnsShowFocus(true);
    vtShortCuts->setRootIsDecorated(true);
    vtShortCuts->setIconSize(QSize(16, 16));
    connect(vtShortCuts, &QTreeWidget::currentItemChanged, this, [this] { vtShortCutsChange(); });

    auto* labelShortCut = new QLabel(QStringLiteral("ショートカット"), this);
    labelShortCut->setObjectName(QStringLiteral("labelShortCut"));
    editShortCut = new TShortCutEdit(this, [this] {
        if (btnApplyShortCut->isEnabled())
            actionSetShortCutExecute();
    });
    editShortCut->setObjectName(QStringLiteral("editShortCut"));
    labelShortCut->setBuddy(editShortCut);
    auto* labelMouseGesture = new QLabel(QStringLiteral("マウスジャスチャ"), this);
    labelMouseGesture->setObjectName(QStringLiteral("labelMouseGesture"));
    editMouseGesture = new QLineEdit(this);
    editMouseGesture->setObjectName(QStringLiteral("editMouseGesture"));
    editMouseGesture->setReadOnly(true);

    btnGestureInputLeft = SpeedButton(this, QStringLiteral("btnGestureInputLeft"), QStringLiteral("←"));
    btnGestureInputRight = SpeedButton(this, QStringLiteral("btnGestureInputRight"), QStringLiteral("→"));
    btnGestureInputUp = SpeedButton(this, QStringLiteral("btnGestureInputUp"), QStringLiteral("↑"));
    btnGestureInputDown = SpeedButton(this, QStringLiteral("btnGestureInputDown"), QStringLiteral("↓"));
    btnGestureInputUndo = SpeedButton(this, QStringLiteral("btnGestureInputUndo"), QStringLiteral("１つ戻る"));
    btnInputMouseGestureButton = SpeedButton(this, QStringLiteral("btnInputMouseGestureButton"), QStringLiteral("ボタン"));
    for (QToolButton* B : {btnGestureInputLeft, btnGestureInputRight, btnGestureInputUp, btnGestureInputDown})
        connect(B, &QToolButton::clicked, this, [this, B] { InputArrow(B->text()); });
    connect(btnGestureInputUndo, &QToolButton::clicked, this, [this] { InputUndo(); });
    pmenuClickGesture = new QMenu(this);
    pmenuClickGesture->setObjectName(QStringLiteral("pmenuClickGesture"));
    const std::pair<const char16_t*, const char16_t*> Clicks[] = {
        {u"ホイールクリック", u"WheelClick"}, {u"第４ボタン", u"SideL1"}, {u"第５ボタン", u"SideR1"}};
    for (const auto& [Caption, Name] : Clicks) {
        QAction* A = pmenuClickGesture->addAction(QString::fromUtf16(Caption));
        const QString N = QString::fromUtf16(Name);
        A->setObjectName(QStringLiteral("actionInputMouseGesture") + N);
        connect(A, &QAction::triggered, this, [this, N] { InputClick(N); });
    }
    connect(btnInputMouseGestureButton, &QToolButton::clicked, this, [this] {
        pmenuClickGesture->popup(btnInputMouseGestureButton->mapToGlobal(QPoint(0, btnInputMouseGestureButton->height())));
    });

    btnApplyShortCut = new QPushButton(QStringLiteral("変更"), this);
    btnApplyShortCut->setObjectName(QStringLiteral("btnApplyShortCut"));
    btnApplyShortCut->setAutoDefault(false);
    btnResetShortCut = new QPushButton(QStringLiteral("リセット"), this);
    btnResetShortCut->setObjectName(QStringLiteral("btnResetShortCut"));
    btnResetShortCut->setAutoDefault(false);
    btnDone = new QPushButton(QStringLiteral("完了"), this);
    btnDone->setObjectName(QStringLiteral("btnDone"));
    btnDone->setAutoDefault(false);
    connect(btnApplyShortCut, &QPushButton::clicked, this, [this] { actionSetShortCutExecute(); });
    connect(btnResetShortCut, &QPushButton::clicked, this, [this] { actionResetExecute(); });
    connect(btnDone, &QPushButton::clicked, this, [this] {
        FDone = true;
        accept();
    });

    auto* Grid = new QGridLayout;
    Grid->addWidget(labelShortCut, 0, 0);
    Grid->addWidget(editShortCut, 0, 1);
    Grid->addWidget(labelMouseGesture, 1, 0);
    auto* GestureRow = new QHBoxLayout;
    GestureRow->addWidget(editMouseGesture, 1);
    for (QToolButton* B : {btnGestureInputLeft, btnGestureInputRight, btnGestureInputUp, btnGestureInputDown,
                           btnGestureInputUndo, btnInputMouseGestureButton})
        GestureRow->addWidget(B);
    Grid->addLayout(GestureRow, 1, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(btnApplyShortCut);
    Buttons->addWidget(btnResetShortCut);
    Buttons->addWidget(btnDone);
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(vtShortCuts, 1);
    Column->addLayout(Grid);
    Column->addLayout(Buttons);
    vtShortCutsChange();
}

bool TformShortCutEditor::EditShortCuts(TShortCutManager& Manager, const std::vector<TActionList>& Lists,
                                        const std::function<int(QDialog&)>& Run)
{
    FManager = &Manager;
    FLists = Lists;
    FDone = false;
    FillTree();
    UpdateButtons();
    if (Run)
        Run(*this);
    else
        exec();
    return FDone && Manager.Modified();
}

void TformShortCutEditor::LoadSettings(TWendlarixOptions* Options)
{
    if (!Options)
        return;
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(SSection);
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    if (!Placement.isEmpty()) {
        StrToFormPlacement(Placement, this);
    } else if (QScreen* S = screen()) {
        QRect R = frameGeometry();
        R.moveCenter(S->availableGeometry().center());
        move(R.topLeft());
    }
    StrToHeaderColumnWidths(Tree->ReadString(QStringLiteral("Columns.Width"), QString()), vtShortCuts->header());
}

void TformShortCutEditor::SaveSettings(TWendlarixOptions* Options)
{
    if (!Options)
        return;
    TIniTree* Tree = Options->Tree();
    Tree->SelectSection(SSection);
    Tree->WriteString(QStringLiteral("Placement"), FormPlacementToStr(this));
    Tree->WriteString(QStringLiteral("Columns.Width"), HeaderColumnWidthsToStr(vtShortCuts->header()));
}

void TformShortCutEditor::FillTree()
{
    // The expanded categories (by row index) and the top row come back after the refill.
    std::vector<bool> Expanded;
    for (int I = 0; I < vtShortCuts->topLevelItemCount(); ++I)
        Expanded.push_back(vtShortCuts->topLevelItem(I)->isExpanded());
    const int Top = vtShortCuts->verticalScrollBar() ? vtShortCuts->indexAt(QPoint(1, 1)).row() : -1;
    vtShortCuts->clear();

    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseSensitive);
    struct TRow {
        QString Category;
        QString Caption;
        QAction* Action;
    };
    std::vector<TRow> Rows;
    for (const TActionList& List : FLists)
        for (QAction* A : List)
            if (A && FManager->FindByAction(A))
                Rows.push_back({TShortCutManager::ActionCategory(A), CaptionWithoutAccel(A->text()), A});
    // The groups are the shown names: each row's category as the menus name it.
    const QHash<QString, QString> MenuNames = CategoryMenuNames(Rows);
    const auto Shown = [&MenuNames](const QString& C) {
        return C.isEmpty() ? SNoCategory : MenuNames.value(C, CategoryCaptions().value(C, C));
    };
    for (TRow& R : Rows)
        R.Category = Shown(R.Category);
    std::vector<QString> Categories;
    for (const TRow& R : Rows)
        if (std::find(Categories.begin(), Categories.end(), R.Category) == Categories.end())
            Categories.push_back(R.Category);
    std::stable_sort(Categories.begin(), Categories.end(),
                     [&](const QString& A, const QString& B) { return Collator.compare(A, B) < 0; });
    std::stable_sort(Rows.begin(), Rows.end(),
                     [&](const TRow& A, const TRow& B) { return Collator.compare(A.Caption, B.Caption) < 0; });
    int MaxImage = 0;
    for (const QString& C : Categories) {
        auto* Cat = new QTreeWidgetItem(vtShortCuts);
        Cat->setText(0, C);
        Cat->setData(0, RoleCategory, C);
        Cat->setFirstColumnSpanned(false);
        PaintRow(Cat);
        for (const TRow& R : Rows)
            if (R.Category == C) {
                auto* Row = new QTreeWidgetItem(Cat);
                Row->setData(0, RoleAction, QVariant::fromValue(reinterpret_cast<quintptr>(R.Action)));
                if (!R.Action->icon().isNull()) {
                    Row->setIcon(0, R.Action->icon());
                    MaxImage = 16;
                }
                PaintRow(Row);
            }
    }
    for (size_t I = 0; I < Expanded.size() && int(I) < vtShortCuts->topLevelItemCount(); ++I)
        vtShortCuts->topLevelItem(int(I))->setExpanded(Expanded[I]);
    if (Top >= 0 && Top < vtShortCuts->topLevelItemCount())
        vtShortCuts->scrollToItem(vtShortCuts->topLevelItem(Top), QAbstractItemView::PositionAtTop);
    if (MaxImage > 0)
        vtShortCuts->setIconSize(QSize(MaxImage, MaxImage));
    vtShortCutsChange();
}

void TformShortCutEditor::PaintRow(QTreeWidgetItem* Row)
{
    const auto Action = reinterpret_cast<QAction*>(Row->data(0, RoleAction).value<quintptr>());
    if (!Action) {
        QFont F = vtShortCuts->font();
        F.setBold(true);
        F.setPointSize(11);
        for (int C = 0; C < 4; ++C) {
            Row->setBackground(C, CategoryColor);
            Row->setFont(C, F);
        }
        return;
    }
    const TActionItem* Item = FManager->FindByAction(Action);
    if (!Item)
        return;
    const uint32_t Tag = TShortCutManager::ActionTag(Action);
    Row->setText(0, CaptionWithoutAccel(Action->text()));
    Row->setText(1, ShortHint(Action));
    Row->setText(2, ShortCutFileText(Item->ShortCut));
    Row->setText(3, TMouseGestureManager::GestureToNames(Item->Gesture, false));
    Row->setToolTip(0, Action->text());
    Row->setToolTip(1, ShortHint(Action));
    const QBrush Face = palette().brush(QPalette::Button);
    Row->setBackground(2, (Tag & CommandTagShortCut) ? QBrush() : Face);
    Row->setBackground(3, (Tag & CommandTagGesture) ? QBrush() : Face);
    const bool Changed[] = {Item->ShortCut != Item->AppliedShortCut, Item->Gesture != Item->AppliedGesture};
    for (int C = 2; C < 4; ++C) {
        QFont F = vtShortCuts->font();
        F.setBold(Changed[C - 2]);
        Row->setFont(C, F);
        Row->setForeground(C, Changed[C - 2] ? QBrush(ChangedColor) : QBrush());
    }
}

TActionItem* TformShortCutEditor::SelectedItem() const
{
    QTreeWidgetItem* Row = vtShortCuts->currentItem();
    const auto Action = Row ? reinterpret_cast<QAction*>(Row->data(0, RoleAction).value<quintptr>()) : nullptr;
    return Action && FManager ? FManager->FindByAction(Action) : nullptr;
}

QTreeWidgetItem* TformShortCutEditor::RowOf(const QAction* Action) const
{
    for (int I = 0; I < vtShortCuts->topLevelItemCount(); ++I) {
        QTreeWidgetItem* Cat = vtShortCuts->topLevelItem(I);
        for (int J = 0; J < Cat->childCount(); ++J)
            if (reinterpret_cast<const QAction*>(Cat->child(J)->data(0, RoleAction).value<quintptr>()) == Action)
                return Cat->child(J);
    }
    return nullptr;
}

void TformShortCutEditor::SelectAction(const QAction* Action)
{
    if (QTreeWidgetItem* Row = RowOf(Action)) {
        Row->parent()->setExpanded(true);
        vtShortCuts->setCurrentItem(Row);
        vtShortCuts->scrollToItem(Row);
    }
}

void TformShortCutEditor::vtShortCutsChange()
{
    const TActionItem* Item = SelectedItem();
    const uint32_t Tag = Item ? TShortCutManager::ActionTag(Item->Action) : 0;
    btnApplyShortCut->setEnabled(Item != nullptr);
    editShortCut->setText(Item ? ShortCutFileText(Item->ShortCut) : QString());
    editShortCut->setEnabled(Item && (Tag & CommandTagShortCut));
    editMouseGesture->setText(Item ? TMouseGestureManager::GestureToNames(Item->Gesture, false) : QString());
    const bool GestureOn = Item && (Tag & CommandTagGesture);
    editMouseGesture->setEnabled(GestureOn);
    for (QToolButton* B : {btnGestureInputLeft, btnGestureInputRight, btnGestureInputUp, btnGestureInputDown,
                           btnGestureInputUndo, btnInputMouseGestureButton})
        B->setEnabled(GestureOn);
    for (QLineEdit* E : {editShortCut, editMouseGesture}) {
        QPalette P = E->palette();
        P.setColor(QPalette::Base, palette().color(E->isEnabled() ? QPalette::Base : QPalette::Button));
        E->setPalette(P);
    }
}

void TformShortCutEditor::UpdateButtons()
{
    btnResetShortCut->setEnabled(FManager && FManager->Modified());
}

void TformShortCutEditor::InputArrow(const QString& Arrow)
{
    QString T = editMouseGesture->text();
    if (T.endsWith(Arrow))
        return;
    // A click name (its characters lie below 255) is replaced, not extended.
    if (!T.isEmpty() && T.back().unicode() < 255)
        T.clear();
    editMouseGesture->setText(T + Arrow);
}

void TformShortCutEditor::InputUndo()
{
    QString T = editMouseGesture->text();
    if (!T.isEmpty() && T.back().unicode() > 254)
        T.chop(1);
    else
        T.clear();
    editMouseGesture->setText(T);
}

void TformShortCutEditor::InputClick(const QString& Name)
{
    editMouseGesture->setText(Name);
}

void TformShortCutEditor::actionSetShortCutExecute()
{
    TActionItem* Item = SelectedItem();
    if (!Item)
        return;
    const uint32_t Tag = TShortCutManager::ActionTag(Item->Action);
    const QKeySequence ShortCut = (Tag & CommandTagShortCut) ? ShortCutFromFileText(editShortCut->text()) : Item->ShortCut;
    // One element name (a click), else one element per character (the arrows).
    const QString Text = editMouseGesture->text();
    QString Gesture;
    if (Tag & CommandTagGesture) {
        Gesture = TMouseGestureManager::NamesToGesture(Text);
        if (Gesture.isEmpty() && !Text.isEmpty()) {
            QStringList Names;
            for (QChar C : Text)
                Names.append(QString(C));
            Gesture = TMouseGestureManager::NamesToGesture(Names.join(u','));
        }
    } else {
        Gesture = Item->Gesture;
    }
    for (const TActionItem& Other : FManager->Items()) {
        if (Other.Action == Item->Action)
            continue;
        if ((!ShortCut.isEmpty() && Other.ShortCut == ShortCut) || (!Gesture.isEmpty() && Other.Gesture == Gesture)) {
            const QString Message = SDuplicate + u'\n' + CaptionWithoutAccel(Other.Action->text());
            if (OnDuplicate)
                OnDuplicate(Message);
            else
                QMessageBox::warning(this, SError, Message, QMessageBox::Ok);
            return;
        }
    }
    Item->ShortCut = ShortCut;
    Item->Gesture = Gesture;
    if (QTreeWidgetItem* Row = RowOf(Item->Action))
        PaintRow(Row);
    vtShortCutsChange();
    UpdateButtons();
}

void TformShortCutEditor::actionResetExecute()
{
    FManager->Revert();
    FillTree();
    UpdateButtons();
}

void ShowShortcutEditor(TformMain& Main, const std::function<int(QDialog&)>& Run)
{
    TMainInput* Input = TMainInput::Of(Main);
    if (!Input)
        return;
    TformShortCutEditor Editor(&Main);
    Editor.LoadSettings(Main.MainOptions());
    const bool Changed = Editor.EditShortCuts(Input->ShortCuts(), Input->ActionLists(), Run);
    Editor.SaveSettings(Main.MainOptions());
    if (!Changed) {
        // The close box or Escape: edited gestures would otherwise be in force already.
        Input->ShortCuts().Revert();
        return;
    }
    QString Error;
    if (!Input->SaveShortcutTable(Error))
        QMessageBox::warning(&Main, SError, Error, QMessageBox::Ok);
}
