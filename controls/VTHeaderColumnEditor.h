#pragma once
// The column editor: every column of a tree view with a check box (visible or not), the main
// column's row marked and always shown, Up and Down for the order, and the width of the selected
// column. OK writes order, visibility and width back to the header; Cancel writes nothing.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

class TformHeaderColumnEditor : public QDialog {
    Q_OBJECT
public:
    explicit TformHeaderColumnEditor(QWidget* Parent = nullptr);

    // Lists Tree's columns, shows the dialog modally and applies on OK.
    bool Execute(QTreeView* Tree, int MainColumn = 0);
    // The two halves of Execute.
    void LoadColumns(QTreeView* Tree, int MainColumn);
    void ApplyColumns();

    QLabel* labelDescription;
    QTreeWidget* vtHeaderColumns;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnVisible;
    QPushButton* btnHide;
    QLabel* labelWidth;
    QLineEdit* editWidth;
    QLabel* labelWidth2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void MoveSelected(int Delta);
    void TakeWidth();
    QTreeWidgetItem* Selected() const;
    QTreeView* FTree = nullptr;
    int FMainColumn = 0;
};
