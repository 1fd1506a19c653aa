#pragma once
// Trasklet's window "Dovetrask": the plug-in lists of both directions with their input and
// output boxes, and the version page.

#include "converter/BatchMode.h"
#include "converter/DovetraskOptions.h"
#include "converter/PluginHost.h"
#include "controls/SelEdit.h"
#include "controls/VirtualDrawers.h"
#include "platform/AppException.h"

#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractListModel;
class QAction;
class QCheckBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace Trasklet {

class TformMain;

// Paints one plug-in entry: the selection frame, then the window's entry template (icon or a
// crossed placeholder box, bold title, blue description, author at the right edge).
class TPluginEntryDelegate : public QStyledItemDelegate {
public:
    TPluginEntryDelegate(TformMain* Form, QObject* Parent) : QStyledItemDelegate(Parent), FForm(Form) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    TformMain* FForm;
};

class TformMain;

// Makes Form's ApplicationException the program's handler of exceptions that reach an event
// handler (platform/AppException.h); returns the handler it replaced.
TExceptionEvent InstallApplicationErrorHandler(TformMain& Form);

class TformMain : public QWidget {
public:
    // Settings come from and go to OptionsFile; plug-ins from PluginDir (ending in "/");
    // ProgramDir is where an empty output box converts to.
    TformMain(const QString& OptionsFile, const QString& PluginDir, const QString& ProgramDir,
              QWidget* Parent = nullptr);
    ~TformMain() override;

    // The command line after creation: nothing, or the exit status the program ends with now
    // (the window is then not shown; on 0 the options are stored first).
    std::optional<int> ProcessCommandLine(const QStringList& Args);

    // Runs the convert command of a page (0, 1) for the selected entry.
    void Convert(int Page);

    // Every message box goes through here; a test answers it. Returns the button pressed.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon Icon, const QString& Caption,
                                              const QString& Text, QMessageBox::StandardButtons Buttons)>
        OnMessageBox;
    // Every folder choice goes through here; a test answers it. Start is the folder to open in
    // (empty: the dialog's own choice); returns the chosen folder, empty when cancelled.
    std::function<QString(const QString& Start)> OnChooseFolder;

    int BatchExitCode = 0;

    // Shows an exception that reached an event handler: it is logged and shown in an error box
    // owned by the window; the window goes on.
    void ApplicationException(const std::exception& E);

    QTabWidget* pagesMain = nullptr;
    std::array<QLabel*, 2> labelPlugins{};
    std::array<QListView*, 2> vtPlugins{};
    std::array<QSplitter*, 2> Splitters{};
    std::array<QPlainTextEdit*, 2> editInput{};
    std::array<TSelectionEdit*, 2> editOutput{};
    std::array<QCheckBox*, 2> checkConfirm{};
    std::array<QAction*, 2> actionConvert{};
    std::array<QPushButton*, 2> btnConvert{};
    QPlainTextEdit* editVersion = nullptr;
    QPushButton* btnClose = nullptr;

    // The template of one list entry (never shown) and the painter of its drawers.
    TVDPanel panelNodeLayout;
    TVDControlManager VDControlManager;
    TVDPaintBox* paintIcon = nullptr;
    TVDLabel* labelTitle = nullptr;
    TVDLabel* labelDescription = nullptr;
    TVDLabel* labelAuthor = nullptr;

    // Paints the entry Node of a list into Cell through the template.
    void vtPluginsDrawNode(QPainter* Canvas, const QRect& Cell, const QModelIndex& Node);

    const QList<TPluginInfo>& Plugins(int Page) const { return FPlugins[Page]; }
    int SelectedIndex(int Page) const;
    void SelectPlugin(int Page, int Index);
    TDovetraskOptions* Options() const { return FOptions.get(); }

    void LoadPlugins();
    void ShowVersionInfo();
    void LoadOptionsToControls();
    void SaveControlsToOptions();
    // Stores the controls and writes the options file; a failed save is logged, never raised.
    void FormClose();
    void actionMainUpdate();

    // The input box text as a plug-in gets it: lines ended by CR LF, empty for an empty box.
    QString InputText(int Page) const;
    void SetInputLines(int Page, const QStringList& Lines);

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* BuildConvertPage(int Page);
    QWidget* BuildAboutPage();
    void BuildNodeLayout();
    void paintIconPaint(QPainter* Canvas, const QRect& Rect);
    void vtPlugins1Change();
    void editOutputButtonClick(int Page);
    bool DropFilter(QObject* Watched, QEvent* Event);
    QMessageBox::StandardButton MessageBox(QMessageBox::Icon Icon, const QString& Caption,
                                           const QString& Text, QMessageBox::StandardButtons Buttons);

    QString FOptionsFile;
    QString FPluginDir;
    QString FProgramDir;
    std::unique_ptr<TDovetraskOptions> FOptions;
    std::array<QList<TPluginInfo>, 2> FPlugins;
    std::array<QAbstractListModel*, 2> FModels{};
    QStringList FRefused;
    QStringList FFailed;
    // The icon of the entry being painted (not owned; valid during one vtPluginsDrawNode).
    const QImage* FIconToPaint = nullptr;
};

}  // namespace Trasklet
