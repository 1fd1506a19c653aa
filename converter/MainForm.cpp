#include "converter/MainForm.h"

#include "converter/TraskletVersion.h"

#include <QAbstractListModel>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The designed size of one entry (the template panel of the form).
constexpr int EntryHeight = 41;

enum { DescriptionRole = Qt::UserRole + 1, AuthorRole, IconRole };

class TPluginListModel : public QAbstractListModel {
public:
    TPluginListModel(const QList<TPluginInfo>* Entries, QObject* Parent)
        : QAbstractListModel(Parent), FEntries(Entries) {}
    int rowCount(const QModelIndex& Parent) const override
    {
        return Parent.isValid() ? 0 : int(FEntries->size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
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
    // As wide as the list's client area.
    const int Width = Option.widget ? Option.widget->width() : 405;
    return QSize(Width, EntryHeight);
}

void TPluginEntryDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const
{
    Painter->save();
    const QRect R = Option.rect;
    if (Option.state & QStyle::State_Selected) {
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->setBrush(QColor(0xA6, 0xCA, 0xF0));
        const bool Focused = Option.state & QStyle::State_HasFocus;
        Painter->setPen(Focused ? Option.palette.color(QPalette::Highlight) : QColor(0xA6, 0xCA, 0xF0));
        Painter->drawRoundedRect(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    const QRect IconRect(R.left() + 8, R.top() + 4, 32, 32);
    const QImage Icon = Index.data(IconRole).value<QImage>();
    if (!Icon.isNull()) {
        Painter->drawImage(IconRect, Icon);
    } else {
        Painter->setRenderHint(QPainter::Antialiasing, false);
        Painter->setBrush(Qt::white);
        Painter->setPen(Qt::gray);
        Painter->drawRect(IconRect);
        Painter->drawLine(IconRect.topRight(), IconRect.bottomLeft());
    }
    QFont Bold = Option.font;
    Bold.setBold(true);
    Painter->setFont(Bold);
    Painter->setPen(Option.palette.color(QPalette::Text));
    const QFontMetrics BoldMetrics(Bold);
    Painter->drawText(QPoint(R.left() + 48, R.top() + 6 + BoldMetrics.ascent()), Index.data().toString());
    Painter->setFont(Option.font);
    const QFontMetrics Metrics(Option.font);
    const QString Author = Index.data(AuthorRole).toString();
    const int AuthorWidth = Metrics.horizontalAdvance(Author);
    Painter->drawText(QPoint(R.right() - 8 - AuthorWidth, R.top() + 6 + Metrics.ascent()), Author);
    Painter->setPen(Qt::blue);
    Painter->drawText(QPoint(R.left() + 56, R.top() + 24 + Metrics.ascent()),
                      Index.data(DescriptionRole).toString());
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

    pagesMain = new QTabWidget(this);
    pagesMain->addTab(BuildConvertPage(cpToXBEL), QStringLiteral("XBEL 形式に変換"));
    pagesMain->addTab(BuildConvertPage(cpFromXBEL), QStringLiteral("XBEL 形式から変換"));
    pagesMain->addTab(BuildAboutPage(), QStringLiteral("バージョン情報"));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(pagesMain);

    FOptions = std::make_unique<TDovetraskOptions>();
    FOptions->LoadFromFile(FOptionsFile);
    LoadOptionsToControls();
    LoadPlugins();
    ShowVersionInfo();
}

TformMain::~TformMain() = default;

QWidget* TformMain::BuildConvertPage(int Page)
{
    auto* PageWidget = new QWidget;
    auto* ListPanel = new QWidget;
    auto* ListLayout = new QVBoxLayout(ListPanel);
    ListLayout->setContentsMargins(0, 0, 0, 0);
    ListLayout->addWidget(new QLabel(Page == cpToXBEL ? QStringLiteral("利用可能な変換プラグイン")
                                                      : QStringLiteral("利用可能な変換プラグイン(&P)")));
    auto* List = new QListView;
    vtPlugins[Page] = List;
    FModels[Page] = new TPluginListModel(&FPlugins[Page], this);
    List->setModel(FModels[Page]);
    List->setItemDelegate(new TPluginEntryDelegate(List));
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
    // The output box with its folder button: a line edit and a tool button until the shared
    // edit box with a button takes their place.
    auto* OutputRow = new QHBoxLayout;
    editOutput[Page] = new QLineEdit;
    editOutputButton[Page] = new QToolButton;
    editOutputButton[Page]->setText(QStringLiteral("..."));
    OutputLabel->setBuddy(editOutput[Page]);
    OutputRow->addWidget(editOutput[Page]);
    OutputRow->addWidget(editOutputButton[Page]);
    InputLayout->addWidget(OutputLabel);
    InputLayout->addLayout(OutputRow);
    checkConfirm[Page] = new QCheckBox(QStringLiteral("変換前に確認をおこなう(&C)"));
    InputLayout->addWidget(checkConfirm[Page]);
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
    Splitter->setSizes({161, 200});
    auto* PageLayout = new QVBoxLayout(PageWidget);
    PageLayout->addWidget(Splitter);

    connect(btnConvert[Page], &QPushButton::clicked, actionConvert[Page], &QAction::trigger);
    connect(actionConvert[Page], &QAction::changed, btnConvert[Page],
            [this, Page] { btnConvert[Page]->setEnabled(actionConvert[Page]->isEnabled()); });
    connect(actionConvert[Page], &QAction::triggered, this, [this, Page] {
        actionMainUpdate();
        if (actionConvert[Page]->isEnabled())
            Convert(Page);
    });
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, Page] {
        actionMainUpdate();
        if (Page == cpToXBEL)
            vtPlugins1Change();
    });
    connect(editOutputButton[Page], &QToolButton::clicked, this, [this, Page] { editOutputButtonClick(Page); });
    for (QWidget* Target : {static_cast<QWidget*>(editInput[Page]->viewport()),
                            static_cast<QWidget*>(editOutput[Page])}) {
        Target->setAcceptDrops(true);
        Target->installEventFilter(this);
    }
    return PageWidget;
}

QWidget* TformMain::BuildAboutPage()
{
    auto* PageWidget = new QWidget;
    editVersion = new QPlainTextEdit;
    editVersion->setReadOnly(true);
    editVersion->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnClose = new QPushButton(QStringLiteral("閉じる"));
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
    TPluginScan Scan = ::LoadPlugins(FPluginDir, Last);
    FRefused = Scan.Refused;
    for (int Page = 0; Page < 2; ++Page) {
        FPlugins[Page] = std::move(Scan.Pages[Page]);
        static_cast<TPluginListModel*>(FModels[Page])->Reset();
        if (Scan.Selected[Page] >= 0) {
            // Only the first entry of the stored title is reselected; the stored value goes.
            FOptions->SetLastSelectedPlugin(Page, QString());
            SelectPlugin(Page, Scan.Selected[Page]);
        }
    }
    actionMainUpdate();
}

int TformMain::SelectedIndex(int Page) const
{
    const QModelIndexList Rows = vtPlugins[Page]->selectionModel()->selectedRows();
    return Rows.isEmpty() ? -1 : Rows.first().row();
}

void TformMain::SelectPlugin(int Page, int Index)
{
    vtPlugins[Page]->selectionModel()->select(FModels[Page]->index(Index, 0),
                                              QItemSelectionModel::ClearAndSelect);
    vtPlugins[Page]->setCurrentIndex(FModels[Page]->index(Index, 0));
}

void TformMain::actionMainUpdate()
{
    for (int Page = 0; Page < 2; ++Page)
        actionConvert[Page]->setEnabled(SelectedIndex(Page) >= 0);
}

void TformMain::vtPlugins1Change()
{
    const int Index = SelectedIndex(cpToXBEL);
    if (Index < 0)
        return;
    // "[]": this plug-in reads no input files when it converts to XBEL.
    const bool NoInput = FPlugins[cpToXBEL][Index].InfoLines[0] == u"[]";
    editInput[cpToXBEL]->setEnabled(!NoInput);
    QPalette P = editInput[cpToXBEL]->palette();
    P.setColor(QPalette::Base, palette().color(NoInput ? QPalette::Button : QPalette::Base));
    editInput[cpToXBEL]->setPalette(P);
}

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
}

// ---- boxes

QString TformMain::InputText(int Page) const
{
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
    const QString Start = QDir(Current).exists() && !Current.isEmpty() ? Current : QString();
    const QString Chosen = QFileDialog::getExistingDirectory(this, QString(), Start);
    if (!Chosen.isEmpty())
        editOutput[Page]->setText(Chosen);
}

bool TformMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::DragEnter && Event->type() != QEvent::DragMove
        && Event->type() != QEvent::Drop)
        return QWidget::eventFilter(Watched, Event);
    auto* Drop = static_cast<QDropEvent*>(Event);
    if (!Drop->mimeData()->hasUrls())
        return QWidget::eventFilter(Watched, Event);
    QStringList Names;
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
    return true;
}

// ---- conversion

QMessageBox::StandardButton TformMain::MessageBox(QMessageBox::Icon Icon, const QString& Caption,
                                                  const QString& Text, QMessageBox::StandardButtons Buttons)
{
    if (OnMessageBox)
        return OnMessageBox(Icon, Caption, Text, Buttons);
    QMessageBox Box(Icon, Caption, Text, Buttons, this);
    return QMessageBox::StandardButton(Box.exec());
}

void TformMain::Convert(int Page)
{
    const int Index = SelectedIndex(Page);
    if (Index < 0)
        return;
    const TPluginInfo Entry = FPlugins[Page][Index];
    if (checkConfirm[Page]->isChecked()
        && MessageBox(QMessageBox::Question, QStringLiteral("確認"), QString::fromUtf16(ConfirmText(Page)),
                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const TConvertOutcome Outcome = ConvertWithPlugin(Page, Entry.FileName, InputText(Page),
                                                      editOutput[Page]->text(), FProgramDir);
    editOutput[Page]->setText(Outcome.Output);
    switch (Outcome.Kind) {
    case TConvertOutcome::Done:
        MessageBox(QMessageBox::Information, QStringLiteral("変換しました"), Outcome.Message, QMessageBox::Ok);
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
    if (Args.isEmpty())
        return std::nullopt;
    editVersion->appendPlainText(QString());
    editVersion->appendPlainText(QStringLiteral("-------------------"));
    editVersion->appendPlainText(QStringLiteral("command params are:"));
    for (const QString& A : Args)
        editVersion->appendPlainText(A);
    const TCommandLine Line = ParseCommandLine(Args);
    if (Line.Page < 0)
        return std::nullopt;
    pagesMain->setCurrentIndex(Line.Page);
    SetInputLines(Line.Page, Line.InputLines);
    editOutput[Line.Page]->setText(Line.Output);
    const int Index = FindPluginByName(FPlugins[Line.Page], Line.PluginName);
    if (Index < 0)
        return Line.Run ? std::optional<int>(ExitStatusOf(bcNoSuchPlugin)) : std::nullopt;
    SelectPlugin(Line.Page, Index);
    BatchExitCode = bcDone;
    if (!Line.Run)
        return std::nullopt;
    actionConvert[Line.Page]->trigger();
    if (BatchExitCode != bcDone)
        return ExitStatusOf(BatchExitCode);
    FormClose();
    return 0;
}

// ---- options

void TformMain::LoadOptionsToControls()
{
    FOptions->LoadPlacement(this);
    checkConfirm[0]->setChecked(FOptions->GetBoolean(1));
    checkConfirm[1]->setChecked(FOptions->GetBoolean(2));
    for (int Page = 0; Page < 2; ++Page) {
        const int Top = FOptions->GetInteger(Page + 1);
        if (Top > 0) {
            const QList<int> Sizes = Splitters[Page]->sizes();
            const int Total = Sizes.value(0) + Sizes.value(1);
            Splitters[Page]->setSizes({Top, qMax(1, Total - Top)});
        }
    }
    const int PageIndex = FOptions->GetInteger(3);
    if (PageIndex >= 0 && PageIndex < pagesMain->count())
        pagesMain->setCurrentIndex(PageIndex);
    editOutput[0]->setText(FOptions->GetString(1));
    editOutput[1]->setText(FOptions->GetString(2));
}

void TformMain::SaveControlsToOptions()
{
    FOptions->SavePlacement(this);
    FOptions->SetBoolean(1, checkConfirm[0]->isChecked());
    FOptions->SetBoolean(2, checkConfirm[1]->isChecked());
    for (int Page = 0; Page < 2; ++Page) {
        FOptions->SetInteger(Page + 1, Splitters[Page]->sizes().value(0));
        const int Index = SelectedIndex(Page);
        if (Index >= 0)
            FOptions->SetLastSelectedPlugin(Page, FPlugins[Page][Index].Title);
    }
    FOptions->SetInteger(3, pagesMain->currentIndex());
    FOptions->SetString(1, editOutput[0]->text());
    FOptions->SetString(2, editOutput[1]->text());
}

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
    Event->accept();
}
