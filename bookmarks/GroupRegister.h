#pragma once
// Registering a group of sites under a name in the saved groups: the user picks or types the
// name, may reorder the sites by dragging and drop some with Delete, and says what happens when
// the name is taken already (overwrite that group, or add one with a numbered name).

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBrowserGroupNode;
class TBrowserGroupTree;
class TWendlarixOptions;

// What to do when the name is taken; Cancel only ever comes as the answer of the question.
enum TGroupCollisionProc : int32_t { gcpOverwrite = 1, gcpUniqueName = 2, gcpCancel = 4 };

// "グループ X は既に存在します。" with the three answers and a box to stop asking.
class TformQueryCollisionGroup : public QDialog {
    Q_OBJECT
public:
    explicit TformQueryCollisionGroup(QWidget* Parent = nullptr);

    // Asks about Name modally; 1 overwrite, 2 numbered name, 4 cancel (also when the window is
    // closed otherwise).
    int32_t Execute(const QString& Name);
    // The answer of the last Execute (the system keeps it in the dialog's tag).
    int32_t Tag() const { return FTag; }

    QLabel* labelText;
    QPushButton* btnOverwrite;
    QPushButton* btnUniqueName;
    QPushButton* btnCancel;
    QCheckBox* checkIgnoreCollision;

private:
    void btnOverwriteClick(int32_t SenderTag);
    int32_t FTag = gcpCancel;
};

class TformGroupRegister : public QDialog {
    Q_OBJECT
public:
    explicit TformGroupRegister(QWidget* Parent = nullptr);

    // Placement, window state and the collision rule from section "GroupRegister" (any rule but
    // 1 and 2 reads as 1), whether to ask from Confirms/GroupRegister.
    void LoadSettings(TWendlarixOptions* Options);
    void SaveSettings(TWendlarixOptions* Options);

    // Lets the user register the sites below SourceGroup (with their nesting) as a group of
    // GroupsTree; true when confirmed and stored. SourceGroup lies in the open-pages tree or in
    // GroupsTree itself: the rows keep copies of the titles and addresses, so overwriting the
    // very group that is being registered reads nothing freed.
    bool Execute(TBrowserGroupNode* SourceGroup, TBrowserGroupTree* GroupsTree);
    // The halves of Execute around the modal run: the name and rows from SourceGroup, and after
    // OK the group stored from the name and rows.
    void Prepare(TBrowserGroupNode* SourceGroup, TBrowserGroupTree* GroupsTree);
    void Store();

    bool AskOnCollision = true;
    int32_t CollisionProc = gcpOverwrite;

    // Factory of the question, replaced by tests.
    std::function<int32_t(QWidget* Parent, const QString& Name, bool& IgnoreFromNowOn)> QueryCollision;

    QLabel* TntLabel1;
    QComboBox* editGroupName;
    QTreeWidget* vtSites;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void btnOKClick();
    void vtSitesKeyDown();
    void FillSites(TBrowserGroupNode* SourceGroup);
    void StoreSites(QTreeWidgetItem* Row, TBrowserGroupNode* Target);
    // The saved group of that name among the combo's items, or none.
    TBrowserGroupNode* ListedGroup(const QString& Name) const;

    TBrowserGroupTree* FGroupsTree = nullptr;
};

// The group command's round: loads the dialog's settings, runs it and, when a group was
// registered, stores the settings again (so "do not ask again" with its answer lasts).
bool RegisterGroup(QWidget* Parent, TWendlarixOptions* Options, TBrowserGroupNode* SourceGroup,
                   TBrowserGroupTree* GroupsTree);
