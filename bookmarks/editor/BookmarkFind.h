#pragma once
// The bookmark editor's two searches: "検索" with find next and previous over every row of the
// tree (collapsed folders included), and the query box whose matches replace the tree while
// text stands in it.

#include <QDialog>
#include <QString>

#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TBaseBookmarkNode;
class TBookmarkItemNode;
class TBookmarkMenuTree;
class TCustomNode;

struct TBookmarkFindSettings {
    QString FindText;
    bool FindInName = true;
    bool FindInLocation = true;
    bool FindInDescription = false;
    bool FindMatchCase = false;
    // Set by the dialog: the next search starts at the focused row itself.
    bool FindRestart = false;
};

// The query runs this long after the last change of its text.
inline constexpr int BookmarkQueryDelayMs = 600;

class TformBookmarkFind : public QDialog {
    Q_OBJECT
public:
    explicit TformBookmarkFind(QWidget* Parent = nullptr);

    // Starts from Settings' text (the boxes start as designed); on OK the text and the boxes go
    // into Settings with FindRestart set. True on OK.
    bool Execute(TBookmarkFindSettings& Settings);
    void Prepare(const TBookmarkFindSettings& Settings);
    void Store(TBookmarkFindSettings& Settings) const;

    QLineEdit* editFindText;
    QCheckBox* checkIncludeName;
    QCheckBox* checkIncludeLocation;
    QCheckBox* checkIncludeDescription;
    QCheckBox* checkMatchCase;
    QAction* actionOK;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void UpdateOK();
};

// A bookmark, or an alias taken as its bookmark, whose name, address or description (as the
// settings ask) holds the text; case-insensitive unless the settings ask for the case.
bool BookmarkMatchesFind(TCustomNode* Node, const TBookmarkFindSettings& Settings);

// The next matching row of Rows (every row in pre-order) from Focused (-1: none, the first
// row is taken) forwards or backwards: Focused itself counts only right after the dialog
// (FindRestart, which this clears). -1 when nothing matches or the text is empty.
int FindBookmarkRow(const std::vector<TCustomNode*>& Rows, int Focused, bool Backwards,
                    TBookmarkFindSettings& Settings);

// The bookmarks of Tree (aliases left out) whose name or address holds Text, in tree order;
// without CaseSensitive both sides are lower-cased first.
std::vector<TBookmarkItemNode*> QueryBookmarks(TBookmarkMenuTree* Tree, const QString& Text, bool CaseSensitive);
