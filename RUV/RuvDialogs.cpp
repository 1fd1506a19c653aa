/*
 * Runs Qt's file dialog modally for both opening and saving, with Run doing the work for the two
 * Execute methods. Run copies the public fields into a new dialog, and an event filter calls
 * DoShow when that dialog first shows, which applies the bounds callback, the view and the sort
 * order. After exec returns, OnClose is called, and only an accepted dialog writes its choice back
 * to the fields. FDialog is set only while exec runs.
 */
#include "RUV/RuvDialogs.h"
#include "RUV/RuvFileUtils.h"

#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

#include <memory>

// Arms the view and the bounds callback at the dialog's first show.
class TRuvOpenDialog::TShowWatcher : public QObject {
public:
    explicit TShowWatcher(TRuvOpenDialog* Owner) : FOwner(Owner) {}
    bool eventFilter(QObject* Watched, QEvent* E) override
    {
        // The filter runs before the dialog handles the event itself; FShown keeps a later hide
        // and show from applying bounds and view again.
        if (E->type() == QEvent::Show && !FShown) {
            FShown = true;
            FOwner->DoShow();
        }
        return QObject::eventFilter(Watched, E);
    }

private:
    TRuvOpenDialog* FOwner;
    bool FShown = false;
};

QStringList FilterToNameFilters(const QString& Filter)
{
    QStringList Out;
    const QStringList Parts = Filter.split(u'|');
    // A description without a pattern part after it is dropped, so an empty filter text gives an
    // empty list.
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QStringList Patterns = Parts[I + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& P : Patterns) {
            P = P.trimmed();
            if (P == QStringLiteral("*.*"))
                P = QStringLiteral("*");  // every name, with or without a dot
        }
        // For example, "Text|*.txt;*.md" becomes "Text (*.txt *.md)".
        Out.append(Parts[I].trimmed() + QStringLiteral(" (") + Patterns.join(u' ') + u')');
    }
    return Out;
}

TRuvOpenDialog::TRuvOpenDialog(QWidget* Owner) : FOwner(Owner) {}

TRuvOpenDialog::~TRuvOpenDialog() = default;

bool TRuvOpenDialog::Execute() { return Run(false); }

bool TRuvSaveDialog::Execute() { return Run(true); }

bool TRuvOpenDialog::Run(bool Save)
{
    // The dialog is the owner's child: an owner deleted while it waits takes it along, so it
    // lives on the heap and the run ends as a cancel when it has gone.
    const QPointer<QFileDialog> Dialog = new QFileDialog(FOwner);
    QFileDialog& Dlg = *Dialog;
    // DoShow looks up the "treeView" child, which only Qt's own widget dialog has.
    Dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    Dlg.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dlg.setFileMode(Save ? QFileDialog::AnyFile
                         : (AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    if (!Title.isEmpty())
        Dlg.setWindowTitle(Title);
    if (!InitialDir.isEmpty())
        Dlg.setDirectory(SlashPath(InitialDir));
    QString Ext = DefaultExt;
    if (Ext.startsWith(u'.'))
        Ext.remove(0, 1);
    Dlg.setDefaultSuffix(Ext);
    const QStringList NameFilters = FilterToNameFilters(Filter);
    if (!NameFilters.isEmpty()) {
        Dlg.setNameFilters(NameFilters);
        if (FilterIndex >= 1 && FilterIndex <= NameFilters.size())
            Dlg.selectNameFilter(NameFilters[FilterIndex - 1]);
    }
    if (!FileName.isEmpty())
        Dlg.selectFile(SlashPath(FileName));

    TShowWatcher Watcher(this);
    Dlg.installEventFilter(&Watcher);
    FDialog = Dialog;
    FViewPending = true;
    const bool Ok = Dlg.exec() == QDialog::Accepted;
    FDialog = nullptr;
    // Dlg dangles once the owner has deleted the dialog, so this check must precede every further
    // use; OnClose is not called in this case.
    if (!Dialog)
        return false;
    // From here each return deletes the dialog, and Owned goes before Watcher, which was declared
    // earlier.
    const std::unique_ptr<QFileDialog> Owned(Dialog.data());
    DoClose();
    Dlg.removeEventFilter(&Watcher);
    if (!Ok)
        return false;
    // A cancel returned above, leaving FileName, Files and FilterIndex as they were.
    const QStringList Chosen = Dlg.selectedFiles();
    Files.Clear();
    Files.AddStrings(Chosen);
    FileName = Chosen.isEmpty() ? QString() : Chosen.first();
    // Equal filter texts resolve to the first of them.
    const qsizetype Index = NameFilters.indexOf(Dlg.selectedNameFilter());
    if (Index >= 0)
        FilterIndex = int(Index + 1);
    return true;
}

void TRuvOpenDialog::DoShow()
{
    if (!FDialog)
        return;
    if (OnSetBounds) {
        // The callback changes these locals by reference; the dialog moves only at setGeometry.
        const QRect G = FDialog->geometry();
        int L = G.x(), T = G.y(), W = G.width(), H = G.height();
        OnSetBounds(this, L, T, W, H);
        FDialog->setGeometry(L, T, W, H);
    }
    if (FViewPending) {
        FViewPending = false;
        FDialog->setViewMode(ViewStyle == vsReport ? QFileDialog::Detail : QFileDialog::List);
        // The dialog's detail view owns the sorting of both views: name, size, type, date.
        if (QTreeView* Tree = FDialog->findChild<QTreeView*>(QStringLiteral("treeView")))
            Tree->sortByColumn(int(SortType), Qt::AscendingOrder);
    }
    if (OnShow)
        OnShow(this);
}

void TRuvOpenDialog::DoClose()
{
    if (OnClose)
        OnClose(this);
}
