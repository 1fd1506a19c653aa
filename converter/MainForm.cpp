/*
 * Builds and drives the main window: one tab for each conversion direction and a third with
 * version details. The constructor builds the controls first, then loads the settings into them,
 * scans the plug-ins and writes the version text, and each step uses what the earlier ones left.
 * Arrays indexed by page hold the widgets and plug-in lists of the two directions, and a row in a
 * list view is also the index into FPlugins of that page. A selection enables the page's action,
 * the button triggers it, and Convert passes the boxes' texts to the plug-in and shows the
 * outcome. Closing the window writes the controls back to the settings file.
 */
#include "converter/MainForm.h"

#include "converter/TraskletVersion.h"

#include <QAbstractListModel>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace Trasklet {

namespace {

// The designed size of one entry (the template panel of the form).
constexpr int EntryHeight = 41;
// Distance of the author's right end from the entry's right edge.
constexpr int AuthorRightMargin = 8;

// Starts above Qt::UserRole to keep clear of Qt's own roles; the title travels under
// Qt::DisplayRole.
enum { DescriptionRole = Qt::UserRole + 1, AuthorRole, IconRole };

// Shows a list it does not own: the form's list must outlive the model, and whoever replaces the
// contents must call Reset afterwards. Rows keep the list's order, which SelectedIndex depends on.
class TPluginListModel : public QAbstractListModel {
public:
    TPluginListModel(const QList<TPluginInfo>* Entries, QObject* Parent)
        : QAbstractListModel(Parent), FEntries(Entries) {}
    int rowCount(const QModelIndex& Parent) const override
    {
        // A flat list: entries have no children, so a valid parent must report 0.
        return Parent.isValid() ? 0 : int(FEntries->size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        // The upper bound covers an index taken before the list was replaced by a shorter one.
        if (!Index.isValid() || Index.row() >= FEntries->size())
            return QVariant();
        const TPluginInfo& E = (*FEntries)[Index.row()];
        switch (Role) {
        case Qt::DisplayRole: return E.Title;
        case Qt::ToolTipRole: return E.FileName;
        case DescriptionRole: return E.Description;
        case AuthorRole: return E.Author;
        case IconRole: return E.Icon;
        default: return QVariant();
        }
    }
    // A reset makes attached views drop their selection and current entry, so a selection has to
    // be made after it.
    void Reset() { beginResetModel(); endResetModel(); }

private:
    const QList<TPluginInfo>* FEntries;
};

const char16_t* ConfirmText(int Page)
{
    return Page == cpToXBEL ? u"XBEL への変換を開始します" : u"XBEL からの変換を開始します";
}

}  // namespace

// ---- entry painting

QSize TPluginEntryDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const
{
    // As wide as the list's client area, as high as the entry template.
    const int Width = Option.widget ? Option.widget->width() : FForm->panelNodeLayout.Width;
    // The height must stay the same for every entry, because the lists are set to uniform item
    // sizes.
    return QSize(Width, FForm->panelNodeLayout.Height);
}

void TPluginEntryDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const
{
    // Two save and restore pairs: the first keeps the brush, pen and antialiasing of the selection
    // away from the entry's drawing, the second keeps the entry's changes away from the view.
    Painter->save();
    const QRect R = Option.rect;
    if (Option.state & QStyle::State_Selected) {
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->setBrush(QColor(0xA6, 0xCA, 0xF0));
        const bool Focused = Option.state & QStyle::State_HasFocus;
        // Without focus the outline takes the fill colour, so the selection stays visible but
        // loses its border.
        Painter->setPen(Focused ? Option.palette.color(QPalette::Highlight) : QColor(0xA6, 0xCA, 0xF0));
        // A pen one pixel wide is centred on its path. The inset of 0.5 keeps the stroke inside
        // the cell: for a width of 405 the path runs from 0.5 to 404.5 and the stroke covers 0 to
        // 405.
        Painter->drawRoundedRect(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    Painter->restore();
    Painter->save();
    FForm->vtPluginsDrawNode(Painter, R, Index);
    Painter->restore();
}

// ---- creation

TformMain::TformMain(const QString& OptionsFile, const QString& PluginDir, const QString& ProgramDir,
                     QWidget* Parent)
    : QWidget(Parent), FOptionsFile(OptionsFile), FPluginDir(PluginDir), FProgramDir(ProgramDir)
{
    setWindowTitle(QStringLiteral("Dovetrask"));
    resize(456, 442);
    setMinimumSize(320, 360);

    // Comes before the pages, since the delegates of their lists take size and drawing from this
    // layout.
    BuildNodeLayout();
    pagesMain = new QTabWidget(this);
    pagesMain->addTab(BuildConvertPage(cpToXBEL), QStringLiteral("XBEL 形式に変換"));
    pagesMain->addTab(BuildConvertPage(cpFromXBEL), QStringLiteral("XBEL 形式から変換"));
    pagesMain->addTab(BuildAboutPage(), QStringLiteral("バージョン情報"));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(pagesMain);

    // The order matters: the controls must exist before options are put into them, LoadPlugins
    // reads the stored titles from FOptions, and ShowVersionInfo lists the files LoadPlugins
    // refused or left out.
    FOptions = std::make_unique<TDovetraskOptions>();
    FOptions->LoadFromFile(FOptionsFile);
    LoadOptionsToControls();
    LoadPlugins();
    ShowVersionInfo();
}

TformMain::~TformMain() = default;

// Fills slot Page of each per-page array and connects the signals; called once for each direction.
// The handlers capture Page by value because they run long after this method has returned.
QWidget* TformMain::BuildConvertPage(int Page)
{
    auto* PageWidget = new QWidget;
    auto* ListPanel = new QWidget;
    auto* ListLayout = new QVBoxLayout(ListPanel);
    ListLayout->setContentsMargins(0, 0, 0, 0);
    labelPlugins[Page] = new QLabel(Page == cpToXBEL ? QStringLiteral("利用可能な変換プラグイン")
                                                     : QStringLiteral("利用可能な変換プラグイン(&P)"));
    ListLayout->addWidget(labelPlugins[Page]);
    auto* List = new QListView;
    vtPlugins[Page] = List;
    // The label's mnemonic moves the focus to the list.
    labelPlugins[Page]->setBuddy(List);
    // The model points at the form's list, which is still empty here; LoadPlugins fills it and
    // resets the model.
    FModels[Page] = new TPluginListModel(&FPlugins[Page], this);
    List->setModel(FModels[Page]);
    List->setItemDelegate(new TPluginEntryDelegate(this, List));
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setUniformItemSizes(true);
    ListLayout->addWidget(List);
    ListPanel->resize(ListPanel->width(), 161);

    auto* InputPanel = new QWidget;
    auto* InputLayout = new QVBoxLayout(InputPanel);
    InputLayout->setContentsMargins(0, 0, 0, 0);
    auto* InputLabel = new QLabel(QStringLiteral("入力ファイル(&I): "));
    editInput[Page] = new QPlainTextEdit;
    InputLabel->setBuddy(editInput[Page]);
    InputLayout->addWidget(InputLabel);
    InputLayout->addWidget(editInput[Page]);
    auto* OutputLabel = new QLabel(QStringLiteral("出力先(&O):"));
    editOutput[Page] = new TSelectionEdit;
    editOutput[Page]->SetButtonType(btEllipses);
    editOutput[Page]->SetEditStyle(esAlwaysShowBtn);
    // The inner lambda may capture by reference because it is used up within the call; the outer
    // one is stored and must hold its own copy of Page.
    editOutput[Page]->OnButtonClick = [this, Page](QObject*) { GuardedCall([&] { editOutputButtonClick(Page); }); };
    OutputLabel->setBuddy(editOutput[Page]);
    InputLayout->addWidget(OutputLabel);
    InputLayout->addWidget(editOutput[Page]);
    checkConfirm[Page] = new QCheckBox(QStringLiteral("変換前に確認をおこなう(&C)"));
    InputLayout->addWidget(checkConfirm[Page]);
    // The action holds the enabled state and the button mirrors it, so code that starts a
    // conversion goes through the action.
    actionConvert[Page] = new QAction(QStringLiteral("変換"), this);
    btnConvert[Page] = new QPushButton(QStringLiteral("変換"));
    auto* ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch();
    ButtonRow->addWidget(btnConvert[Page]);
    InputLayout->addLayout(ButtonRow);

    auto* Splitter = new QSplitter(Qt::Vertical);
    Splitters[Page] = Splitter;
    Splitter->setHandleWidth(3);
    Splitter->addWidget(ListPanel);
    Splitter->addWidget(InputPanel);
    // QSplitter treats these as relative weights when its real height differs from their sum, so
    // the list gets about 161/361 of the space.
    Splitter->setSizes({161, 200});
    auto* PageLayout = new QVBoxLayout(PageWidget);
    PageLayout->addWidget(Splitter);

    connect(btnConvert[Page], &QPushButton::clicked, actionConvert[Page], &QAction::trigger);
    connect(actionConvert[Page], &QAction::changed, btnConvert[Page],
            [this, Page] { btnConvert[Page]->setEnabled(actionConvert[Page]->isEnabled()); });
    connect(actionConvert[Page], &QAction::triggered, this, [this, Page] {
        GuardedCall([&] {
            // The enabled state is worked out again right before the conversion, so a selection
            // that has gone since the last update stops it here.
            actionMainUpdate();
            if (actionConvert[Page]->isEnabled())
                Convert(Page);
        });
    });
    // The selection model exists only once setModel has run, so this connection has to stay below
    // that call.
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, Page] {
        GuardedCall([&] {
            actionMainUpdate();
            // The input box is switched off by the plug-in in one direction only, so the other
            // page needs no such step.
            if (Page == cpToXBEL)
                vtPlugins1Change();
        });
    });
    // A text edit receives drops on its viewport, not on the outer widget, so the filter is put
    // there; the output box is watched directly. DropFilter compares against these same two
    // objects.
    for (QWidget* Target : {static_cast<QWidget*>(editInput[Page]->viewport()),
                            static_cast<QWidget*>(editOutput[Page])}) {
        Target->setAcceptDrops(true);
        Target->installEventFilter(this);
    }
    return PageWidget;
}

// Builds one set of controls that is reused to draw every entry. The Tag values 1 to 4 are the
// link to the switch in vtPluginsDrawNode and must match it.
void TformMain::BuildNodeLayout()
{
    panelNodeLayout.Width = 405;
    panelNodeLayout.Height = EntryHeight;
    paintIcon = panelNodeLayout.Add(std::make_unique<TVDPaintBox>());
    paintIcon->Tag = 1;
    paintIcon->SetBounds(8, 4, 32, 32);
    paintIcon->OnPaint = [this](TVDPaintBox*, QPainter* Canvas, const QRect& Rect) { paintIconPaint(Canvas, Rect); };
    labelTitle = panelNodeLayout.Add(std::make_unique<TVDLabel>());
    labelTitle->Tag = 2;
    labelTitle->SetBounds(48, 6, 65, 17);
    labelDescription = panelNodeLayout.Add(std::make_unique<TVDLabel>());
    labelDescription->Tag = 3;
    labelDescription->SetBounds(56, 24, 65, 17);
    labelDescription->FontColor = clBlue;
    labelAuthor = panelNodeLayout.Add(std::make_unique<TVDLabel>());
    labelAuthor->Tag = 4;
    labelAuthor->SetAlignment(taRightJustify);
    // Right edge 8 pixels from the border: 405 - 8 - 65 = 332. This is just a starting value, as
    // the position is computed again for each drawn entry.
    labelAuthor->SetBounds(panelNodeLayout.Width - AuthorRightMargin - 65, 6, 65, 17);
    for (TVDLabel* L : {labelTitle, labelDescription, labelAuthor}) {
        L->Transparent = true;
        // Captions are plug-in data: an "&" in them is shown, not taken as an accelerator mark.
        L->ShowAccelChar = false;
    }
    VDControlManager.SetParentControl(&panelNodeLayout);
}

// Entries share one set of controls, so whatever differs between them must be assigned before
// PaintControl draws the control; a value left out would show the previous entry's data.
void TformMain::vtPluginsDrawNode(QPainter* Canvas, const QRect& Cell, const QModelIndex& Node)
{
    // The entry is as wide as the list's client area; the lists use the window's font.
    panelNodeLayout.Width = Cell.width();
    const QFont Base = font();
    QFont Bold = Base;
    Bold.setBold(true);
    labelTitle->Font = Bold;
    labelDescription->Font = Base;
    labelAuthor->Font = Base;
    const QImage Icon = Node.data(IconRole).value<QImage>();
    for (int I = 0; I < VDControlManager.Count(); ++I) {
        TVDControl* Control = VDControlManager.Controls(I);
        switch (Control->Tag) {
        // Points at the local Icon for the painting callback. The pointer is cleared after the
        // loop, before Icon goes out of scope.
        case 1: FIconToPaint = &Icon; break;
        case 2: labelTitle->SetCaption(Node.data(Qt::DisplayRole).toString()); break;
        case 3: labelDescription->SetCaption(Node.data(DescriptionRole).toString()); break;
        case 4:
            // The caption is set first because the position uses the label's Width. In a cell 500
            // wide, a label of 80 is placed at 500 - 8 - 80 = 412.
            labelAuthor->SetCaption(Node.data(AuthorRole).toString());
            // Anchored to the right edge of the entry, which is as wide as the list.
            labelAuthor->Left = panelNodeLayout.Width - AuthorRightMargin - labelAuthor->Width;
            break;
        default: break;
        }
        VDControlManager.PaintControl(Canvas, Cell, Control);
    }
    FIconToPaint = nullptr;
}

// Images of other sizes are scaled to 32 by 32. An entry without an image gets a white box with a
// gray frame and a diagonal line.
void TformMain::paintIconPaint(QPainter* Canvas, const QRect& Rect)
{
    if (FIconToPaint && !FIconToPaint->isNull()) {
        Canvas->drawImage(QRect(Rect.topLeft(), QSize(32, 32)), *FIconToPaint);
        return;
    }
    Canvas->setRenderHint(QPainter::Antialiasing, false);
    Canvas->setBrush(ColorToQColor(clWhite));
    Canvas->setPen(ColorToQColor(clGray));
    // drawRect paints one pixel beyond the given width and height with this pen, so both are
    // reduced by 1 to fill exactly the 32 pixels. The line needs no such correction, since right()
    // and bottom() already name the last pixel.
    Canvas->drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas->drawLine(QPoint(Rect.right(), Rect.top()), QPoint(Rect.left(), Rect.bottom()));
}

QWidget* TformMain::BuildAboutPage()
{
    auto* PageWidget = new QWidget;
    editVersion = new QPlainTextEdit;
    editVersion->setReadOnly(true);
    editVersion->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnClose = new QPushButton(QStringLiteral("閉じる"));
    // Goes through close() so that closeEvent runs and the settings are saved, as with the
    // window's own close button.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    auto* Layout = new QVBoxLayout(PageWidget);
    Layout->addWidget(editVersion);
    auto* Row = new QHBoxLayout;
    Row->addStretch();
    Row->addWidget(btnClose);
    Layout->addLayout(Row);
    return PageWidget;
}

// ---- plug-in lists

void TformMain::LoadPlugins()
{
    std::array<QString, 2> Last;
    FOptions->GetLastSelectedPlugin(0, Last[0]);
    FOptions->GetLastSelectedPlugin(1, Last[1]);
    // The qualified name is needed: inside the class, LoadPlugins alone would mean this method.
    TPluginScan Scan = Trasklet::LoadPlugins(FPluginDir, Last);
    FRefused = Scan.Refused;
    FFailed = Scan.Failed;
    for (const QString& F : FFailed)
        qWarning("Dovetrask: plug-in left out: %s", qPrintable(F));
    for (int Page = 0; Page < 2; ++Page) {
        FPlugins[Page] = std::move(Scan.Pages[Page]);
        // The reset must come between replacing the list and selecting, since it would wipe out a
        // selection made earlier.
        static_cast<TPluginListModel*>(FModels[Page])->Reset();
        // When the stored title is not found, it stays in the options. SaveControlsToOptions does
        // not overwrite it while nothing is selected, so a plug-in that is absent for a while is
        // selected again once it is back.
        if (Scan.Selected[Page] >= 0) {
            // Only the first entry of the stored title is reselected; the stored value goes.
            FOptions->SetLastSelectedPlugin(Page, QString());
            SelectPlugin(Page, Scan.Selected[Page]);
        }
    }
    // Needed for a page where nothing was selected: no selection signal arrives there, and its
    // action would stay enabled.
    actionMainUpdate();
}

// The row doubles as the index into FPlugins[Page]; -1 means no selection and must be tested
// before indexing.
int TformMain::SelectedIndex(int Page) const
{
    const QModelIndexList Rows = vtPlugins[Page]->selectionModel()->selectedRows();
    return Rows.isEmpty() ? -1 : Rows.first().row();
}

// Sets both the selection, which SelectedIndex reads, and the current entry, from which the arrow
// keys continue.
void TformMain::SelectPlugin(int Page, int Index)
{
    vtPlugins[Page]->selectionModel()->select(FModels[Page]->index(Index, 0),
                                              QItemSelectionModel::ClearAndSelect);
    vtPlugins[Page]->setCurrentIndex(FModels[Page]->index(Index, 0));
}

// Changing the action's state emits changed(), which brings the button into line, so the button is
// not set here.
void TformMain::actionMainUpdate()
{
    for (int Page = 0; Page < 2; ++Page)
        actionConvert[Page]->setEnabled(SelectedIndex(Page) >= 0);
}

// Reads the first of the plug-in's info lines, so entries on this page must have at least one.
// With no selection the box keeps its last state.
void TformMain::vtPlugins1Change()
{
    const int Index = SelectedIndex(cpToXBEL);
    if (Index < 0)
        return;
    // "[]": this plug-in reads no input files when it converts to XBEL.
    const bool NoInput = FPlugins[cpToXBEL][Index].InfoLines[0] == u"[]";
    // Disabling leaves the text in the box, and Convert still passes it on.
    editInput[cpToXBEL]->setEnabled(!NoInput);
    QPalette P = editInput[cpToXBEL]->palette();
    // The colour comes from the window's palette, not the box's own, which may already hold the
    // gray from an earlier selection; that way the normal background returns.
    P.setColor(QPalette::Base, palette().color(NoInput ? QPalette::Button : QPalette::Base));
    editInput[cpToXBEL]->setPalette(P);
}

// Clears the box first, so it has to run before ProcessCommandLine appends the arguments to it.
void TformMain::ShowVersionInfo()
{
    editVersion->clear();
    editVersion->appendPlainText(QStringLiteral(TRASKLET_PRODUCT_NAME " " TRASKLET_FILE_VERSION));
    editVersion->appendPlainText(QStringLiteral(TRASKLET_LEGAL_COPYRIGHT));
    editVersion->appendPlainText(QString());
    editVersion->appendPlainText(QStringLiteral(TRASKLET_URL));
    editVersion->appendPlainText(QStringLiteral(TRASKLET_MAIL));
    for (const QString& R : FRefused)
        editVersion->appendPlainText(QStringLiteral("読み込みを拒否したプラグイン: ") + R);
    for (const QString& F : FFailed)
        editVersion->appendPlainText(QStringLiteral("情報を読めなかったプラグイン: ") + F);
}

// ---- boxes

QString TformMain::InputText(int Page) const
{
    // The box separates lines with "\n" and the plug-ins get CR LF: "a\nb" becomes "a\r\nb\r\n". A
    // final line break in the box counts as one more, empty line.
    const QString Text = editInput[Page]->toPlainText();
    return InputTextOf(Text.isEmpty() ? QStringList() : Text.split(u'\n'));
}

void TformMain::SetInputLines(int Page, const QStringList& Lines)
{
    editInput[Page]->setPlainText(Lines.join(u'\n'));
}

void TformMain::editOutputButtonClick(int Page)
{
    const QString Current = editOutput[Page]->text();
    // The test for an empty text is needed because QDir of an empty string means the current
    // directory, which exists.
    const QString Start = QDir(Current).exists() && !Current.isEmpty() ? Current : QString();
    // When OnChooseFolder is set it replaces the dialog. An empty answer means cancelled and
    // leaves the box unchanged.
    const QString Chosen = OnChooseFolder ? OnChooseFolder(Start)
                                          : QFileDialog::getExistingDirectory(this, QString(), Start);
    if (!Chosen.isEmpty())
        editOutput[Page]->setText(Chosen);
}

bool TformMain::eventFilter(QObject* Watched, QEvent* Event)
{
    // Starts as false so that an event whose handling breaks off counts as not handled.
    bool Handled = false;
    GuardedCall([&] { Handled = DropFilter(Watched, Event); });
    return Handled;
}

bool TformMain::DropFilter(QObject* Watched, QEvent* Event)
{
    // Entering and moving are handled along with the drop itself: Qt delivers a drop only to a
    // target that accepted the drag.
    if (Event->type() != QEvent::DragEnter && Event->type() != QEvent::DragMove
        && Event->type() != QEvent::Drop)
        return QWidget::eventFilter(Watched, Event);
    // One cast serves the three event types, because Qt derives the drag enter and move events
    // from QDropEvent.
    auto* Drop = static_cast<QDropEvent*>(Event);
    if (!Drop->mimeData()->hasUrls())
        return QWidget::eventFilter(Watched, Event);
    QStringList Names;
    // URLs that are not local files are skipped; when none is left, the event goes on to the
    // default handling.
    for (const QUrl& U : Drop->mimeData()->urls())
        if (U.isLocalFile())
            Names.append(U.toLocalFile());
    if (Names.isEmpty())
        return QWidget::eventFilter(Watched, Event);
    Drop->acceptProposedAction();
    if (Event->type() != QEvent::Drop)
        return true;
    for (int Page = 0; Page < 2; ++Page) {
        if (Watched == editInput[Page]->viewport())
            SetInputLines(Page, Names);
        else if (Watched == editOutput[Page])
            editOutput[Page]->setText(Names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    // Returning true keeps the event from the edit control, which would otherwise insert the
    // dropped URLs as text itself.
    return true;
}

// ---- errors

TExceptionEvent InstallApplicationErrorHandler(TformMain& Form)
{
    // The handler keeps a reference to Form, so it must not be called after the form is destroyed.
    return SetApplicationOnException([&Form](const std::exception& E) { Form.ApplicationException(E); });
}

void TformMain::ApplicationException(const std::exception& E)
{
    // The program's own exceptions carry a QString message and a class name; for others what() is
    // read as UTF-8 and the log says "exception".
    const auto* Own = dynamic_cast<const Exception*>(&E);
    const QString Text = Own ? Own->Message() : QString::fromUtf8(E.what());
    qWarning().noquote() << QStringLiteral("Dovetrask:") << (Own ? Own->ClassName() : QStringLiteral("exception"))
                         << Text;
    MessageBox(QMessageBox::Critical, QStringLiteral("Dovetrask"), Text, QMessageBox::Ok);
}

// ---- conversion

QMessageBox::StandardButton TformMain::MessageBox(QMessageBox::Icon Icon, const QString& Caption,
                                                  const QString& Text, QMessageBox::StandardButtons Buttons)
{
    // A set OnMessageBox takes the place of the dialog and its answer is used as the user's, so no
    // modal window opens.
    if (OnMessageBox)
        return OnMessageBox(Icon, Caption, Text, Buttons);
    QMessageBox Box(Icon, Caption, Text, Buttons, this);
    // The texts come from plug-ins and name files: "<DL>" in a reason is text, not markup.
    Box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(Box.exec());
}

// Runs one conversion from the page's controls. It checks the selection itself, so a call without
// one does nothing.
void TformMain::Convert(int Page)
{
    const int Index = SelectedIndex(Page);
    if (Index < 0)
        return;
    // A copy, so the entry stays valid while the modal question box runs its own event loop.
    const TPluginInfo Entry = FPlugins[Page][Index];
    // With the box unchecked no question is asked. Any answer but OK ends the conversion before
    // the plug-in is touched.
    if (checkConfirm[Page]->isChecked()
        && MessageBox(QMessageBox::Question, QStringLiteral("確認"), QString::fromUtf16(ConfirmText(Page)),
                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const TConvertOutcome Outcome = ConvertWithPlugin(Page, Entry.FileName, InputText(Page),
                                                      editOutput[Page]->text(), FProgramDir);
    // The outcome's folder replaces the text for every kind of result, failures included, and is
    // what gets saved on close.
    editOutput[Page]->setText(Outcome.Output);
    switch (Outcome.Kind) {
    case TConvertOutcome::Done:
        // Warnings do not make the conversion a failure: they come first, one to a line, then a
        // blank line and the normal message.
        if (Outcome.Warnings.isEmpty())
            MessageBox(QMessageBox::Information, QStringLiteral("変換しました"), Outcome.Message, QMessageBox::Ok);
        else
            MessageBox(QMessageBox::Warning, QStringLiteral("変換しました"),
                       Outcome.Warnings.join(u'\n') + QStringLiteral("\n\n") + Outcome.Message, QMessageBox::Ok);
        break;
    case TConvertOutcome::NoResult:
        MessageBox(QMessageBox::Information, QStringLiteral("Dovetrask"), Outcome.Message, QMessageBox::Ok);
        break;
    case TConvertOutcome::BadOutput:
    case TConvertOutcome::NotLoaded:
    case TConvertOutcome::Failed:
        MessageBox(QMessageBox::Critical, QStringLiteral("エラー"), Outcome.Message, QMessageBox::Ok);
        break;
    }
}

// ---- command line

std::optional<int> TformMain::ProcessCommandLine(const QStringList& Args)
{
    // An empty result means that there is no exit status to report; a number is one already
    // reduced by ExitStatusOf.
    if (Args.isEmpty())
        return std::nullopt;
    editVersion->appendPlainText(QString());
    editVersion->appendPlainText(QStringLiteral("-------------------"));
    editVersion->appendPlainText(QStringLiteral("command params are:"));
    for (const QString& A : Args)
        editVersion->appendPlainText(A);
    const TCommandLine Line = ParseCommandLine(Args);
    // Unknown switches have been listed in the version box by now and change nothing else.
    if (Line.Page < 0)
        return std::nullopt;
    // Works because the two conversion tabs are added first and in page order, which makes the
    // page number the tab index.
    pagesMain->setCurrentIndex(Line.Page);
    SetInputLines(Line.Page, Line.InputLines);
    editOutput[Line.Page]->setText(Line.Output);
    const int Index = FindPluginByName(FPlugins[Line.Page], Line.PluginName);
    // A converting switch with an unknown plug-in yields 44 (300 modulo 256). The "!" form returns
    // no status, and the page and boxes stay filled in.
    if (Index < 0)
        return Line.Run ? std::optional<int>(ExitStatusOf(bcNoSuchPlugin)) : std::nullopt;
    // Has to come before the trigger: the selection enables the action, and a disabled action
    // ignores trigger().
    SelectPlugin(Line.Page, Index);
    BatchExitCode = bcDone;
    if (!Line.Run)
        return std::nullopt;
    actionConvert[Line.Page]->trigger();
    if (BatchExitCode != bcDone)
        return ExitStatusOf(BatchExitCode);
    // Stores the settings without closing the window.
    FormClose();
    return 0;
}

// ---- options

void TformMain::LoadOptionsToControls()
{
    FOptions->LoadPlacement(this);
    checkConfirm[0]->setChecked(FOptions->GetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertToXBEL));
    checkConfirm[1]->setChecked(FOptions->GetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertFromXBEL));
    for (int Page = 0; Page < 2; ++Page) {
        // The index follows the page: 1 + 0 is Splitter1Top, 1 + 1 is Splitter2Top.
        const int Top = FOptions->GetInteger(DovetraskOptionIndex::Splitter1Top + Page);
        if (Top > 0) {
            const QList<int> Sizes = Splitters[Page]->sizes();
            // The stored top part is taken out of the present total. With sizes 161 and 200 and a
            // stored 250, the parts become 250 and 111. A stored 400 exceeds the total of 361, and
            // the lower part gets 1 instead of a negative size.
            const int Total = Sizes.value(0) + Sizes.value(1);
            Splitters[Page]->setSizes({Top, qMax(1, Total - Top)});
        }
    }
    const int PageIndex = FOptions->GetInteger(DovetraskOptionIndex::LastPageIndex);
    // The stored number may come from an edited file, so it is checked against the tabs; with
    // three of them 0 to 2 are accepted, the version tab included.
    if (PageIndex >= 0 && PageIndex < pagesMain->count())
        pagesMain->setCurrentIndex(PageIndex);
    editOutput[0]->setText(FOptions->GetString(DovetraskOptionIndex::Output1));
    editOutput[1]->setText(FOptions->GetString(DovetraskOptionIndex::Output2));
}

// The counterpart of LoadOptionsToControls: a setting added to one belongs in the other. It
// changes the options in memory; FormClose writes the file.
void TformMain::SaveControlsToOptions()
{
    FOptions->SavePlacement(this);
    FOptions->SetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertToXBEL, checkConfirm[0]->isChecked());
    FOptions->SetBoolean(DovetraskOptionIndex::ConfirmBeforeConvertFromXBEL, checkConfirm[1]->isChecked());
    for (int Page = 0; Page < 2; ++Page) {
        FOptions->SetInteger(DovetraskOptionIndex::Splitter1Top + Page, Splitters[Page]->sizes().value(0));
        const int Index = SelectedIndex(Page);
        // Without a selection the stored title is left as it is, not emptied.
        if (Index >= 0)
            FOptions->SetLastSelectedPlugin(Page, FPlugins[Page][Index].Title);
    }
    FOptions->SetInteger(DovetraskOptionIndex::LastPageIndex, pagesMain->currentIndex());
    FOptions->SetString(DovetraskOptionIndex::Output1, editOutput[0]->text());
    FOptions->SetString(DovetraskOptionIndex::Output2, editOutput[1]->text());
}

// Shared by closeEvent and the command line run. Both the collecting and the writing are inside
// the try block, so a failure in either is logged and does not reach the caller.
void TformMain::FormClose()
{
    try {
        SaveControlsToOptions();
        FOptions->SaveToFile(FOptionsFile);
    } catch (const std::exception& E) {
        // The window closes all the same; the settings of this session are lost.
        qWarning("Dovetrask: options not saved: %s", E.what());
    }
}

void TformMain::closeEvent(QCloseEvent* Event)
{
    FormClose();
    // Accepted whether or not the settings could be saved.
    Event->accept();
}

}  // namespace Trasklet
