/*
 * Lets the user enter what to find and tests bookmarks against it, in two ways. The dialog fills a
 * TBookmarkFindSettings when accepted; FindBookmarkRow then steps through a list of rows with
 * these settings, asking BookmarkMatchesFind about each. The settings also carry the state between
 * steps: FindRestart, set by the dialog, makes the next step begin at the focused row and is
 * cleared by it. QueryBookmarks works apart from all this and returns every bookmark whose caption
 * or address contains a text.
 */
#include "bookmarks/editor/BookmarkFind.h"

#include "bookmarks/BookmarkTrees.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformBookmarkFind::TformBookmarkFind(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("検索"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(353, 157);
    editFindText = new QLineEdit(this);
    auto* Label = new QLabel(QStringLiteral("検索(&T):"), this);
    Label->setBuddy(editFindText);
    checkIncludeName = new QCheckBox(QStringLiteral("名前"), this);
    checkIncludeLocation = new QCheckBox(QStringLiteral("場所"), this);
    checkIncludeDescription = new QCheckBox(QStringLiteral("説明"), this);
    checkMatchCase = new QCheckBox(QStringLiteral("大文字小文字を区別する"), this);
    actionOK = new QAction(QStringLiteral("OK"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);

    auto* Grid = new QGridLayout;
    Grid->addWidget(Label, 0, 0);
    Grid->addWidget(editFindText, 0, 1, 1, 3);
    Grid->addWidget(checkIncludeName, 1, 1);
    Grid->addWidget(checkIncludeLocation, 1, 2);
    Grid->addWidget(checkIncludeDescription, 1, 3);
    Grid->addWidget(checkMatchCase, 2, 1, 1, 3);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Grid);
    Layout->addStretch();
    Layout->addLayout(Buttons);

    // The button follows the action's enabled state, and its click goes through the action, so
    // UpdateOK needs to switch the action alone.
    connect(actionOK, &QAction::changed, this, [this] { btnOK->setEnabled(actionOK->isEnabled()); });
    connect(actionOK, &QAction::triggered, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, actionOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QCheckBox* B : {checkIncludeName, checkIncludeLocation, checkIncludeDescription})
        connect(B, &QCheckBox::toggled, this, [this] { UpdateOK(); });
    // Last, as it needs the boxes and the connections above.
    Prepare(TBookmarkFindSettings());
}

// With none of the three fields ticked no row could match, so OK is off until one is.
void TformBookmarkFind::UpdateOK()
{
    actionOK->setEnabled(checkIncludeName->isChecked() || checkIncludeLocation->isChecked() ||
                         checkIncludeDescription->isChecked());
}

// Settings is written only on OK; after a cancel the earlier search can go on unchanged.
bool TformBookmarkFind::Execute(TBookmarkFindSettings& Settings)
{
    Prepare(Settings);
    if (exec() != QDialog::Accepted)
        return false;
    Store(Settings);
    return true;
}

// Only the text is taken over from the last search; the boxes go back to the defaults of
// TBookmarkFindSettings each time.
void TformBookmarkFind::Prepare(const TBookmarkFindSettings& Settings)
{
    editFindText->setText(Settings.FindText);
    const TBookmarkFindSettings Design;
    checkIncludeName->setChecked(Design.FindInName);
    checkIncludeLocation->setChecked(Design.FindInLocation);
    checkIncludeDescription->setChecked(Design.FindInDescription);
    checkMatchCase->setChecked(Design.FindMatchCase);
    // Called directly because toggled is not sent for a box that already has the wanted state.
    UpdateOK();
}

void TformBookmarkFind::Store(TBookmarkFindSettings& Settings) const
{
    Settings.FindText = editFindText->text();
    Settings.FindInName = checkIncludeName->isChecked();
    Settings.FindInLocation = checkIncludeLocation->isChecked();
    Settings.FindInDescription = checkIncludeDescription->isChecked();
    Settings.FindMatchCase = checkMatchCase->isChecked();
    // Makes the next search test the focused row too, even when the text is the same as before.
    Settings.FindRestart = true;
}

// An alias is tested by the caption, address and description of its bookmark. Rows that lead to no
// bookmark do not match, nor does anything match an empty text.
bool BookmarkMatchesFind(TCustomNode* Node, const TBookmarkFindSettings& Settings)
{
    const TBookmarkItemNode* Item = GetBookmarkItemNode(Node);
    if (!Item || Settings.FindText.isEmpty())
        return false;
    const Qt::CaseSensitivity Case = Settings.FindMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return (Settings.FindInName && Item->GetCaption().contains(Settings.FindText, Case)) ||
           (Settings.FindInLocation && Item->Href.contains(Settings.FindText, Case)) ||
           (Settings.FindInDescription && Item->Desc.contains(Settings.FindText, Case));
}

// Returns the index of the hit or -1, without wrapping. With five rows and focus on 2, a restarted
// forward search tests 2, 3, 4 and a continued one 3, 4; backwards they are 2, 1, 0 and 1, 0.
int FindBookmarkRow(const std::vector<TCustomNode*>& Rows, int Focused, bool Backwards,
                    TBookmarkFindSettings& Settings)
{
    if (Settings.FindText.isEmpty() || Rows.empty())
        return -1;
    const int Count = int(Rows.size());
    const bool FromStart = Focused < 0 || Focused >= Count || Settings.FindRestart;
    int I = Focused >= 0 && Focused < Count ? Focused : 0;
    // Cleared even if no row matches, but only after it was read for FromStart.
    Settings.FindRestart = false;
    if (!FromStart)
        I += Backwards ? -1 : 1;
    for (; I >= 0 && I < Count; I += Backwards ? -1 : 1)
        if (BookmarkMatchesFind(Rows[size_t(I)], Settings))
            return I;
    return -1;
}

std::vector<TBookmarkItemNode*> QueryBookmarks(TBookmarkMenuTree* Tree, const QString& Text, bool CaseSensitive)
{
    std::vector<TBookmarkItemNode*> Found;
    // Every string contains the empty one, so an empty text would otherwise return all bookmarks.
    if (!Tree || Text.isEmpty())
        return Found;
    // Both sides are lowered when case is ignored, so "QT" finds "qtbase".
    const QString Query = CaseSensitive ? Text : Text.toLower();
    for (int I = 0; I < Tree->Count(); ++I) {
        // Only bookmarks themselves are listed, so one with several aliases appears once. The tree
        // keeps ownership of the nodes returned.
        auto* Item = dynamic_cast<TBookmarkItemNode*>(Tree->GetNode(I));
        if (!Item)
            continue;
        const QString Caption = CaseSensitive ? Item->GetCaption() : Item->GetCaption().toLower();
        const QString Href = CaseSensitive ? Item->Href : Item->Href.toLower();
        if (Caption.contains(Query) || Href.contains(Query))
            Found.push_back(Item);
    }
    return Found;
}
