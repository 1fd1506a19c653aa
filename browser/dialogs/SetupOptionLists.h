#pragma once
// The list editors of the options dialog: security groups, ignored addresses and titles, saved
// form data, user agents and the commands of the mouse buttons. The first four change the lists
// of the option set under edit at once (the dialog edits a copy, so Cancel discards them); the
// user agents and mouse commands are loaded and stored like the other controls.

#include <QObject>
#include <QTableWidget>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;
class TBrowserSecuritiesList;
class TWendlarixOptions;
class TWideStringList;

// Moves entry From of List so that it stands directly above (Below false) or below the entry
// that is now at Target. Nothing happens for From == Target or an index outside the list.
void MoveSecurityGroup(TBrowserSecuritiesList& List, int From, int Target, bool Below);

// The 21 commands the mouse buttons can be bound to, in list order.
const std::vector<QString>& MouseCommandNames();
// A caption up to its first "(": "前に戻る(&B)" -> "前に戻る".
QString MouseCommandCaption(const QString& Caption);

// The security-group grid; drops of its own rows above or below another row move the entry.
class TImageList;

class TSecurityGroupView : public QTableWidget {
    Q_OBJECT
public:
    explicit TSecurityGroupView(QWidget* Parent);
    // Pictures 1-7 of Images head the switch columns (the status bar's strip of the window that
    // owns the dialog, else the shipped strip); without pictures the columns keep their letters.
    void SetHeaderImages(const TImageList& Images);
    // Moves row From above or below row Target, in the list and in the view.
    void DropRow(int From, int Target, bool Below);
    std::function<void(int From, int Target, bool Below)> OnDropRow;

protected:
    void dropEvent(QDropEvent* Event) override;
};

class TOptionListEditors : public QObject {
    Q_OBJECT
public:
    // Pages: the dialog's pages by index, where the editors put their controls. No editor is
    // built before its page asks for it; until then its pointer below is nil.
    TOptionListEditors(QObject* Parent, const std::function<QWidget*(int Page)>& Pages);

    // Builds the editors of page Index (none for most pages) once; after Load they show the
    // options at once.
    void BuildPage(int Index);
    // Shows Options in the editors built so far and in those built later.
    void Load(TWendlarixOptions& Options);
    // The user agents and the mouse commands back into Options; an editor never built leaves
    // its option as it was.
    void Store(TWendlarixOptions& Options);

    // Asked before a form entry is dropped; true for Yes.
    std::function<bool(const QString& Text)> Confirm;

    // --- security groups
    void btnSecurityGroupAddClick();
    void btnSecurityGroupDeleteClick();
    // The double click on a cell: columns 1-7 toggle their switch.
    void vtSecurityGroupsDblClick(int Row, int Column);
    TSecurityGroupView* vtSecurityGroups = nullptr;

    // --- ignored addresses and titles (Which 0 the addresses, 1 the titles)
    void IgnoreAdd(int Which);
    void IgnoreDelete(int Which);
    void IgnoreUp(int Which);
    void IgnoreDown(int Which);
    // A new text typed for Row: an empty one deletes the entry.
    void IgnoreEdited(int Which, int Row, const QString& Text);
    std::array<QListWidget*, 2> vtIgnore{};

    // --- form data
    // The Delete key: with exactly one selected row, asks and drops the entry.
    void vtFormDatasDelete();
    QTableWidget* vtFormDatas = nullptr;

    // --- user agents
    void btnBrowserUserAgentAddClick();
    void btnBrowserUserAgentDeleteClick();
    QComboBox* comboBrowserUserAgent = nullptr;

    // --- mouse commands, one list per mouse action
    std::array<QComboBox*, 6> MouseLists{};

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildSecurityGroups(QWidget* Page);
    void BuildIgnoreList(QWidget* Page, int Which);
    void BuildFormDatas(QWidget* Page);
    void BuildUserAgents(QWidget* Page);
    void BuildMouseLists(QWidget* Page);
    // Shows the options in the editors of page Index.
    void FillPage(int Index);
    void LoadUserAgents();
    void LoadMouseLists();
    void FillSecurityGroups();
    void FillSecurityRow(int Row);
    void FillIgnore(int Which, int Select);
    void FillFormDatas();
    TWideStringList& IgnoreList(int Which);

    std::function<QWidget*(int Page)> FPages;
    std::vector<bool> FBuilt;
    TWendlarixOptions* FOptions = nullptr;
    bool FFilling = false;
    // The command bound to each mouse action at loading, kept when its list shows none of the 21.
    std::array<QString, 6> FLoadedMouse;
};
