#pragma once
// File dialogs that open in a chosen view and sort order and let the owner place them.

#include "platform/WideStrings.h"
#include <QString>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TRuvSortType { stName, stSize, stKind, stDate };

// Called once before the dialog first shows, with its position and size, which it may change.
using TDialogSetBoundsEvent =
    std::function<void(TObject* Sender, int& ALeft, int& ATop, int& AWidth, int& AHeight)>;

class TRuvOpenDialog : public TObject {
public:
    WLX_CLASSNAME(TRuvOpenDialog)
    explicit TRuvOpenDialog(QWidget* Owner = nullptr);
    ~TRuvOpenDialog() override;

    // Runs the dialog; true when the user chose a file (FileName, Files and FilterIndex are set).
    virtual bool Execute();

    // vsReport shows the detail view, every other style the list view.
    TViewStyle ViewStyle = vsList;
    TRuvSortType SortType = stName;
    TDialogSetBoundsEvent OnSetBounds;
    std::function<void(TObject* Sender)> OnShow;
    std::function<void(TObject* Sender)> OnClose;

    QString FileName;
    TWideStringList Files;
    // "Text (*.txt)|*.txt|All files|*.*": description and patterns (";"-separated) in pairs.
    QString Filter;
    int FilterIndex = 1;  // 1-based
    QString InitialDir;
    QString Title;
    QString DefaultExt;
    bool AllowMultiSelect = false;

    // The dialog while Execute runs, else null.
    QFileDialog* Dialog() const { return FDialog; }

protected:
    bool Run(bool Save);
    void DoShow();
    void DoClose();

private:
    class TShowWatcher;
    QWidget* FOwner;
    QFileDialog* FDialog = nullptr;
    bool FViewPending = false;
};

class TRuvSaveDialog : public TRuvOpenDialog {
public:
    WLX_CLASSNAME(TRuvSaveDialog)
    using TRuvOpenDialog::TRuvOpenDialog;
    bool Execute() override;
};

// The name filters of a filter text as the Qt dialog takes them.
QStringList FilterToNameFilters(const QString& Filter);
