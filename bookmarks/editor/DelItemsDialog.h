#pragma once
// The delete confirmation: the bookmarks whose aliases go with them, each with its alias count.

#include "bookmarks/editor/BookmarkOperations.h"

#include <QDialog>
#include <functional>

class QTreeWidget;

class TformDelItems : public QDialog {
    Q_OBJECT
public:
    explicit TformDelItems(QWidget* Parent = nullptr);
    void AddItem(const QString& Caption, const QString& URL, int AliasCount);
    bool Execute();
    QTreeWidget* listvDelItems = nullptr;

    // Shows the dialog with Rows; true on OK.
    static bool Confirm(QWidget* Parent, const std::vector<TDelItemRow>& Rows);
    // Runs the dialog (tests answer it); by default it is shown modally.
    static std::function<bool(TformDelItems& Dialog)> ExecuteHook;
};
