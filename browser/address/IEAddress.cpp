/*
 * Runs an editable combo box over one string list, FItems, which feeds both the drop-down and the
 * completion list. Keys reach KeyDown or CompletionKey through eventFilter, and a row picked in
 * the drop-down reaches ItemActivated. Both ways end alike: the address moves to the top of the
 * list, OnUpdateItems is called to save it, and then the owner is told. Loading and saving are
 * left to the owner's callbacks. List changes made by the code itself run with signals blocked and
 * FFilling set, so they do not count as a choice.
 */
#include "browser/address/IEAddress.h"

#include "browser/address/AddressList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCompleter>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStringListModel>
#include <QUrl>

namespace {

// The typed addresses as plain strings; a row's icon is looked up when the row is drawn, so a
// long list costs no more to fill than its strings.
class TAddressItems : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role == Qt::DecorationRole && Index.isValid())
            return TIEAddress::IconOf(QStringListModel::data(Index, Qt::DisplayRole).toString());
        return QStringListModel::data(Index, Role);
    }
};

}  // namespace

TIEAddress::TIEAddress(QWidget* Parent) : QComboBox(Parent)
{
    FItems = new TAddressItems(this);
    setModel(FItems);
    // The line edit exists from here on; the completer, the icon and the filters below need it.
    setEditable(true);
    // The box must not insert typed text by itself: AddToItems decides the place and the length of
    // the list.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(32);
    // The width follows the minimum of 20 characters and not the longest address, so filling the
    // list does not stretch the box.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    setDuplicatesEnabled(false);
    // Completion from the typed addresses: any part of an address matches, in list order.
    auto* Completer = new QCompleter(model(), this);
    Completer->setCaseSensitivity(Qt::CaseInsensitive);
    Completer->setFilterMode(Qt::MatchContains);
    Completer->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(Completer);
    // The completion list takes the keys while it shows; Enter there must go as it does in the
    // box (the list's own handling only closes it). Filters run last-installed first, so this
    // one sees the key before the completer's.
    Completer->popup()->installEventFilter(this);
    FIcon = lineEdit()->addAction(IconOf(QString()), QLineEdit::LeadingPosition);
    FIcon->setObjectName(QStringLiteral("actionAddressIcon"));
    // The text part and the box are both watched, so a key is treated alike whichever of them
    // receives it. One that KeyDown answers with true stops there and is not handled twice.
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
    if (QWidget* W = IconWidget())
        W->installEventFilter(this);
    // The text's own menu: the clipboard and selection commands, no undo.
    lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& At) { PopupEditMenu(At); });
    connect(this, &QComboBox::editTextChanged, this, [this] { UpdateIcon(); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int Index) { ItemActivated(Index); });
}

// QLineEdit makes a button of its own for an added action. The action's associated objects hold
// the line edit and that button, so the first widget other than the line edit is the one sought;
// null if there is none.
QWidget* TIEAddress::IconWidget() const
{
    for (QObject* O : FIcon->associatedObjects())
        if (auto* W = qobject_cast<QWidget*>(O); W && W != lineEdit())
            return W;
    return nullptr;
}

QIcon TIEAddress::IconOf(const QString& Text)
{
    // At least two characters must stand before the colon, so "C:\dir" counts as a path while
    // "about:blank" counts as a scheme.
    static const QRegularExpression Scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    // Most addresses are web pages: their icon is looked up once, and asks for no icon provider
    // (each row of the completion list asks for its icon while the list is laid out).
    static const QIcon Page = QIcon::fromTheme(QStringLiteral("text-html"), QFileIconProvider().icon(QFileIconProvider::File));
    const QString T = Text.trimmed();
    if (T.isEmpty() || T.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        T.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return Page;
    QFileIconProvider Provider;
    switch (SpecialFolderID(T)) {
    case NoSpecialFolder:
        break;
    case 17:
        return QIcon::fromTheme(QStringLiteral("computer"), Provider.icon(QFileIconProvider::Computer));
    case 0:
    case 16:
        return QIcon::fromTheme(QStringLiteral("user-desktop"), Provider.icon(QFileIconProvider::Desktop));
    case 10:
        return QIcon::fromTheme(QStringLiteral("user-trash"), Provider.icon(QFileIconProvider::Trashcan));
    case 18:
    case 19:
        return QIcon::fromTheme(QStringLiteral("network-workgroup"), Provider.icon(QFileIconProvider::Network));
    // Any other special folder gets the plain folder icon. Only a text that is no special folder
    // goes on to the disk lookup below.
    default:
        return QIcon::fromTheme(QStringLiteral("folder"), Provider.icon(QFileIconProvider::Folder));
    }
    QString Path;
    if (T.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        Path = QUrl(T).toLocalFile();
    else if (!Scheme.match(T).hasMatch())
        Path = T;
    if (!Path.isEmpty()) {
        // A bare word is a relative path and is looked for in the current directory; when nothing
        // there has that name, the page icon stands.
        const QFileInfo Info(Path);
        if (Info.isFile())
            return Provider.icon(Info);
        if (Info.isDir())
            return Provider.icon(QFileIconProvider::Folder);
    }
    return Page;
}

void TIEAddress::PopupEditMenu(const QPoint& At)
{
    QLineEdit* Edit = lineEdit();
    auto* Menu = new QMenu(Edit);
    Menu->setObjectName(QStringLiteral("pmenuAddressEdit"));
    // popup() returns at once, so the menu frees itself when it closes. The enabled states are
    // worked out once, for the selection and clipboard at opening.
    Menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool Selected = Edit->hasSelectedText();
    const bool Writable = !Edit->isReadOnly();
    // Run is left generic because the QLineEdit commands differ in type: copy is const, cut is
    // not.
    const auto Item = [&](const char* Name, const QString& Text, bool Enabled, auto Run) {
        QAction* A = Menu->addAction(Text, Edit, Run);
        A->setObjectName(QLatin1String(Name));
        A->setEnabled(Enabled);
    };
    Item("edit-cut", QStringLiteral("切り取り(&T)"), Selected && Writable, &QLineEdit::cut);
    Item("edit-copy", QStringLiteral("コピー(&C)"), Selected, &QLineEdit::copy);
    Item("edit-paste", QStringLiteral("貼り付け(&P)"), Writable && !QGuiApplication::clipboard()->text().isEmpty(),
         &QLineEdit::paste);
    Item("edit-delete", QStringLiteral("削除(&D)"), Selected && Writable, &QLineEdit::del);
    Menu->addSeparator();
    Item("select-all", QStringLiteral("すべて選択(&A)"), !Edit->text().isEmpty(), &QLineEdit::selectAll);
    Menu->popup(Edit->mapToGlobal(At));
}

void TIEAddress::UpdateIcon()
{
    FIcon->setIcon(IconOf(currentText()));
}

QStringList TIEAddress::Items() const
{
    return FItems->stringList();
}

void TIEAddress::SetItems(const QStringList& List)
{
    // Replacing the strings resets the model, and dropping the current row can change the text, so
    // what the user has typed is saved here and put back last.
    const QString Text = currentText();
    FFilling = true;
    const QSignalBlocker Block(this);
    // Only the top MaxDropDownCount addresses are kept. A negative maximum is raised to 0, since
    // mid takes -1 as "all the rest".
    FItems->setStringList(List.mid(0, std::max(MaxDropDownCount, 0)));
    setCurrentIndex(-1);
    setEditText(Text);
    FFilling = false;
}

void TIEAddress::SetMaxDropDownCount(int Value)
{
    MaxDropDownCount = Value;
    // With 50 rows and a Value of 20 the first 20 stay. A higher Value leaves the list alone and
    // brings back nothing that was cut.
    if (FItems->rowCount() > std::max(Value, 0))
        SetItems(Items());
}

void TIEAddress::AddToItems(const QString& URL)
{
    QStringList List = Items();
    if (AddToAddressItems(List, URL, MaxDropDownCount))
        SetItems(List);
}

// The constructor does not load the list: the owner sets OnGetItems first and then calls this.
void TIEAddress::LoadItems()
{
    if (OnGetItems)
        OnGetItems(this);
}

void TIEAddress::UpdateItems()
{
    if (OnUpdateItems)
        OnUpdateItems(this);
}

void TIEAddress::ItemActivated(int Index)
{
    if (FFilling || Index < 0)
        return;
    // The address is read before AddToItems reorders the rows, after which Index may point at
    // another one.
    const QString URL = itemText(Index);
    FChosen = URL;
    AddToItems(URL);
    {
        // No row stays current: the box would draw that row's icon beside its own.
        const QSignalBlocker Block(this);
        setCurrentIndex(-1);
    }
    // This follows the reset to no row, which empties the text.
    setEditText(URL);
    lineEdit()->selectAll();
    UpdateItems();
    UpdateIcon();
    if (OnUrlSelected)
        OnUrlSelected(this, URL);
}

// True means the key is used up, false lets the box or the completion list handle it.
bool TIEAddress::KeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The completion list closes; its row, when one is chosen, is already the text.
        if (completer() && completer()->popup() && completer()->popup()->isVisible())
            completer()->popup()->hide();
        // FChosen is set and the list saved before OnKeyDown, so the callback finds
        // ChosenAddress() and the list up to date.
        FChosen = currentText();
        AddToItems(FChosen);
        UpdateItems();
        if (OnKeyDown)
            OnKeyDown(this, Key, Modifiers);
        return true;
    }
    case Qt::Key_Down:
        if (completer() && completer()->popup() && completer()->popup()->isVisible())
            return false;
        showPopup();
        return true;
    case Qt::Key_Up:
        // A combo box would step to the previous row on Up. The key is swallowed unless the
        // completion list is showing, where it moves the cursor.
        return !(completer() && completer()->popup() && completer()->popup()->isVisible());
    default:
        return false;
    }
}

// Enter in the shown completion list: the row under the cursor, when there is one, becomes the
// text, and the key goes on as Enter in the box.
bool TIEAddress::CompletionKey(QKeyEvent& Key)
{
    if (Key.key() != Qt::Key_Return && Key.key() != Qt::Key_Enter)
        return false;
    QAbstractItemView* Popup = completer()->popup();
    const QModelIndex Current = Popup->currentIndex();
    // The row is read before the list is hidden, and becomes the text before KeyDown, which works
    // from currentText().
    const QString Text = Current.isValid() ? Current.data(completer()->completionRole()).toString() : currentText();
    Popup->hide();
    setEditText(Text);
    return KeyDown(Key.key(), Key.modifiers());
}

bool TIEAddress::eventFilter(QObject* Watched, QEvent* Event)
{
    if (completer() && Watched == completer()->popup() && Event->type() == QEvent::KeyPress)
        return CompletionKey(*static_cast<QKeyEvent*>(Event));
    if ((Watched == lineEdit() || Watched == this) && Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        return KeyDown(Key->key(), Key->modifiers());
    }
    if (Watched != this && Watched != lineEdit() && Watched == IconWidget()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* M = static_cast<QMouseEvent*>(Event);
            // FDragStart at (-1, -1) means that no drag can begin. A press is noted only if
            // someone listens for drags.
            if (M->button() == Qt::LeftButton && OnIconDragging)
                FDragStart = M->position().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            auto* M = static_cast<QMouseEvent*>(Event);
            if (FDragStart.x() >= 0) {
                const QPoint D = M->position().toPoint() - FDragStart;
                const int Threshold = QApplication::startDragDistance();
                // The distance must be exceeded along one axis: with a drag distance of 10 and a
                // press at (8, 8), (18, 8) is not enough and (19, 8) starts the drag.
                if (std::abs(D.x()) > Threshold || std::abs(D.y()) > Threshold) {
                    // Cleared before the callback, so one press reports one drag even if the
                    // release does not arrive here.
                    FDragStart = QPoint(-1, -1);
                    if (OnIconDragging)
                        OnIconDragging(this);
                }
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            FDragStart = QPoint(-1, -1);
            return false;
        case QEvent::MouseButtonDblClick:
            if (OnIconDblClick)
                OnIconDblClick(this);
            return true;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(Watched, Event);
}
