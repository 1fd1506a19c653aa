#pragma once
// The address box: an editable drop-down of typed addresses (most recent first, at most
// MaxDropDownCount) with the icon of the address in front of its text. Enter in the closed box
// adds the text to the list, saves it (OnUpdateItems) and reports the key (OnKeyDown); a row
// chosen in the open list goes to the top and is reported (OnUrlSelected). Down opens the list,
// Up in the closed box does nothing. The icon can be dragged (OnIconDragging, once the pointer
// moved past the drag distance) and double-clicked (OnIconDblClick).

#include <QComboBox>
#include <QIcon>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class QKeyEvent;
class QStringListModel;

class TIEAddress : public QComboBox {
    Q_OBJECT
public:
    explicit TIEAddress(QWidget* Parent = nullptr);

    int MaxDropDownCount = 50;
    std::function<void(TIEAddress* Sender, const QString& Url)> OnUrlSelected;
    std::function<void(TIEAddress* Sender)> OnGetItems;
    std::function<void(TIEAddress* Sender)> OnUpdateItems;
    std::function<void(TIEAddress* Sender)> OnIconDragging;
    std::function<void(TIEAddress* Sender)> OnIconDblClick;
    // Enter in the closed box, after the list took the text; Modifiers as held.
    std::function<void(TIEAddress* Sender, int Key, Qt::KeyboardModifiers Modifiers)> OnKeyDown;

    // The list as it stands, top first; SetItems replaces it (no event).
    QStringList Items() const;
    void SetItems(const QStringList& List);
    // The list's length from now on; a longer list loses its oldest addresses at once.
    void SetMaxDropDownCount(int Value);
    // Moves or adds URL to the top, as a typed address is.
    void AddToItems(const QString& URL);
    void LoadItems();
    void UpdateItems();
    // The address last chosen or entered.
    const QString& ChosenAddress() const { return FChosen; }

    // The icon the box shows for Text: a special folder, a file by its type, a folder, else a
    // web page. A text with a scheme (other than file:) is never looked up on disk.
    static QIcon IconOf(const QString& Text);
    QAction* IconAction() const { return FIcon; }
    // The button that shows the icon in the text part (takes the icon's mouse events).
    QWidget* IconWidget() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool KeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    bool CompletionKey(QKeyEvent& Key);
    void PopupEditMenu(const QPoint& At);
    void ItemActivated(int Index);
    void UpdateIcon();

    QStringListModel* FItems = nullptr;
    QAction* FIcon = nullptr;
    QString FChosen;
    QPoint FDragStart{-1, -1};
    bool FFilling = false;
};
