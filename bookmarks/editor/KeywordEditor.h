#pragma once
// "キーワードの編集": the keyword tree of a bookmark file, and for the focused keyword the
// bookmarks that carry it. Every edit happens on a working copy; OK hands the copy to the file
// (ids of deleted keywords leave every bookmark), Cancel drops it. Opened for one bookmark the
// keywords have check boxes, starting from that bookmark's own keywords, and OK gives the
// bookmark exactly the checked ones.

#include "bookmarks/KeywordTrees.h"

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseBookmarkNode2;
class TBookmarkItemNode;
class TBookmarkMenuTree;
class TWendlarixOptions;

class TformKeywords : public QDialog {
    Q_OBJECT
public:
    explicit TformKeywords(QWidget* Parent = nullptr);
    ~TformKeywords() override;

    void LoadSettings(TWendlarixOptions* Options);
    void SaveSettings(TWendlarixOptions* Options);

    // Runs modally for Tree (and Node's keywords when Node is given); true on OK, when the file's
    // keyword tree and the bookmarks' ids have been replaced.
    bool Execute(TBookmarkMenuTree* Tree, TBaseBookmarkNode2* Node);
    // The parts of Execute. Prepare copies Base (the file's keyword tree when absent) and starts
    // Node's boxes from Checked (Node's own keywords when absent); Apply is the OK.
    void Prepare(TBookmarkMenuTree* Tree, TBaseBookmarkNode2* Node, TKeywordTree* Base = nullptr,
                 const TIntArray* Checked = nullptr);
    void Apply();

    // The working copy and the ids of the checked rows in row order (what OK would give Node).
    TKeywordTree* WorkingKeywords() const { return FWorking.get(); }
    TIntArray CheckedIds() const;
    TKeywordNode* KeywordOfRow(const QTreeWidgetItem* Row) const;
    QTreeWidgetItem* RowOfKeyword(const TKeywordNode* Keyword) const;

    void actionKeywordAddExecute(bool Child);
    void actionKeywordDeleteExecute();
    // The bookmarks of the focused keyword below.
    void ShowKeyword(TKeywordNode* Keyword);

    QToolBar* Toolbar;
    QAction* actionKeywordAddSibling;
    QAction* actionKeywordAddChild;
    QAction* actionKeywordDelete;
    QTreeWidget* vtKeywords;
    QTreeWidget* vtItems;

private:
    void BuildReferences();
    void AddRows(TKeywordNode* Keyword, QTreeWidgetItem* Parent);
    QTreeWidgetItem* NewRow(TKeywordNode* Keyword, QTreeWidgetItem* Parent, int Index);
    void ShowCells(QTreeWidgetItem* Row);
    void RowEdited(QTreeWidgetItem* Row);
    void EditClosed(bool Cancelled);
    bool AcceptableName(TKeywordNode* Keyword, const QString& Name) const;

    TBookmarkMenuTree* FTree = nullptr;
    TBaseBookmarkNode2* FNode = nullptr;
    std::unique_ptr<TKeywordTree> FWorking;
    std::map<const TKeywordNode*, std::vector<TBookmarkItemNode*>> FReferences;
    TKeywordNode* FCurrentKeyword = nullptr;
    QTreeWidgetItem* FNewKeywordPending = nullptr;
    bool FFilling = false;
};
