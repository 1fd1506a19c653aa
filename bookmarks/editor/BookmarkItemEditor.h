#pragma once
// "プロパティ" of one node of a bookmark file: a bookmark, a folder or a separator. Which fields
// can be changed follows the node's kind; the node is written only on OK. Keywords are edited
// through the keyword editor; what it changes takes effect with this dialog's OK, so Cancel
// here drops those changes too.

#include "Common/Trees.h"
#include "bookmarks/KeywordTrees.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TBaseBookmarkNode;
class TBaseBookmarkNode2;
class TBookmarkItemNode;
class TBookmarkMenuTree;
class TSelectionEdit;
class TWendlarixOptions;
class TformKeywords;
using TColor = uint32_t;

class TformBookmarkItemEdit : public QDialog {
    Q_OBJECT
public:
    explicit TformBookmarkItemEdit(QWidget* Parent = nullptr);
    ~TformBookmarkItemEdit() override;

    // Fills the form from Node, shows it modally and writes the node on OK; true on OK.
    bool Execute(TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node);
    // The halves of Execute around the modal run.
    void Prepare(TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node);
    void Store();

    // Where the keyword editor keeps its placement and column widths (may be absent).
    TWendlarixOptions* Options = nullptr;
    // The icon file chosen by the user, the colour chosen; replaced by tests.
    std::function<QString()> ChooseIconFile;
    std::function<bool(TColor& Color)> ChooseColor;
    // Runs the keyword editor prepared for this node; replaced by tests. True on its OK.
    std::function<bool(TformKeywords& Editor)> RunKeywordEditor;

    void btnFavIconChangeClick();
    void btnVisitCountResetClick();
    void editKeywordsButtonClick();
    void SetNameColor(TColor Color);
    void AutoUpdateIntervalExit();
    bool HasWorkingIcon() const { return !FWorkingIcon.isEmpty(); }
    // The picture the icon box shows: the site icon, else the visited or never-visited page.
    QImage ShownIcon() const;

    QLineEdit* editName;
    QMenu* pmenuEditName;
    QLineEdit* editLocation;
    TSelectionEdit* editKeywords;
    QPlainTextEdit* editDescription;
    QCheckBox* checkUseOptions;
    QGroupBox* grpboxOptions;
    QCheckBox* checkScript;
    QCheckBox* checkJava;
    QCheckBox* checkRunActiveX;
    QCheckBox* checkDownloadActiveX;
    QCheckBox* checkDownloadImage;
    QCheckBox* checkSound;
    QCheckBox* checkVideo;
    QCheckBox* checkNavigateLock;
    QSpinBox* editAutoUpdateInterval;
    QGroupBox* grpboxFavIcon;
    QWidget* paintFavIcon;
    QPushButton* btnFavIconChange;
    QGroupBox* grpboxVisitCount;
    QLabel* labelVisitCount;
    QPushButton* btnVisitCountReset;
    QGroupBox* grpboxAlias;
    QLabel* labelAliasCount;
    QPushButton* btnSelectAliases;
    QLabel* labelLastVisitedCaption;
    QLabel* labelLastVisited;
    QLabel* labelAddDate;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    QCheckBox* SecurityBox(int Bit) const;
    void ShowNameColor();

    TBookmarkMenuTree* FTree = nullptr;
    TBaseBookmarkNode* FNode = nullptr;
    TBaseBookmarkNode2* FNode2 = nullptr;
    TBookmarkItemNode* FItem = nullptr;
    TColor FNameColor = 0;
    QByteArray FWorkingIcon;  // the .ico bytes shown, empty for none
    bool FIconChanged = false;
    bool FNeverVisited = false;
    int32_t FVisitCountAtOpen = 0;
    double FVisitedAtOpen = 0;
    // The keyword editor's last OK, applied with this dialog's OK.
    std::unique_ptr<TformKeywords> FKeywords;
};
