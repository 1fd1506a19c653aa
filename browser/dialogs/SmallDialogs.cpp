#include "browser/dialogs/SmallDialogs.h"
#include "browser/window/ProgramVersion.h"

#include "RUV/RuvFileUtils.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The about box's copyright label in Colour: navy at rest, red while a button is down on it, blue
// once a drag starts.
void PaintURLLabel(QLabel* Label, const char* Colour)
{
    // setStyleSheet replaces the whole sheet, so the margin is repeated with every colour; without
    // it the text would shift when the colour changes.
    Label->setStyleSheet(QStringLiteral("color: %1; margin-left: 8px;").arg(QLatin1String(Colour)));
}

QHBoxLayout* OkCancel(QDialog* D, QPushButton*& Ok, QPushButton*& Cancel)
{
    // The row has no parent yet: the caller must add it to a layout, which then owns it. The
    // buttons belong to D and come back through the reference parameters, so the dialog can keep
    // them as members.
    auto* Row = new QHBoxLayout;
    Row->addStretch(1);
    Ok = new QPushButton(QStringLiteral("OK"), D);
    Ok->setObjectName(QStringLiteral("btnOK"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("キャンセル"), D);
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    Row->addWidget(Ok);
    Row->addWidget(Cancel);
    QObject::connect(Ok, &QPushButton::clicked, D, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, D, &QDialog::reject);
    return Row;
}

void CentreOn(QWidget* W, QWidget* Owner)
{
    // Owner's geometry is in screen coordinates only when it is a top-level window. W must have
    // its final size by now: with Owner at (100, 100) sized 800x600 and W sized 400x112, the
    // centres are (499, 399) and (199, 55), so W moves to (300, 344). Without an Owner the
    // position is left to the system.
    if (Owner)
        W->move(Owner->geometry().center() - W->rect().center());
}

}  // namespace

// ---- new script

TformSelectScriptLanguage::TformSelectScriptLanguage(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formSelectScriptLanguage"));
    setWindowTitle(QStringLiteral("スクリプトの新規作成"));
    auto* Root = new QVBoxLayout(this);
    auto* NameRow = new QHBoxLayout;
    auto* Label = new QLabel(QStringLiteral("スクリプト名(&N):"), this);
    editScriptName = new QLineEdit(QStringLiteral("新規スクリプト"), this);
    editScriptName->setObjectName(QStringLiteral("editScriptName"));
    Label->setBuddy(editScriptName);
    NameRow->addWidget(Label);
    NameRow->addWidget(editScriptName, 1);
    Root->addLayout(NameRow);
    auto* Group = new QGroupBox(QStringLiteral("スクリプトの種類"), this);
    auto* Kinds = new QHBoxLayout(Group);
    // Radio buttons with the same parent exclude each other, so sharing Group is enough and no
    // button group is needed.
    checkJavaScript = new QRadioButton(QStringLiteral("&JavaScript"), Group);
    checkVisualBasicScript = new QRadioButton(QStringLiteral("&VisualBasic Script"), Group);
    checkJavaScript->setChecked(true);
    Kinds->addWidget(checkJavaScript);
    Kinds->addWidget(checkVisualBasicScript);
    Root->addWidget(Group);
    // clicked does not fire for the setChecked call above, so FLanguage relies on its initial 0
    // agreeing with the button checked at the start. Change both together.
    connect(checkJavaScript, &QRadioButton::clicked, this, [this] { FLanguage = 0; });
    connect(checkVisualBasicScript, &QRadioButton::clicked, this, [this] { FLanguage = 1; });
    Root->addLayout(OkCancel(this, btnOK, btnCancel));
    resize(400, 112);
    CentreOn(this, Owner);
}

bool TformSelectScriptLanguage::Execute()
{
    return exec() == QDialog::Accepted;
}

QString TformSelectScriptLanguage::ScriptName() const
{
    return editScriptName->text();
}

// ---- folder picker

TformFolderDialog::TformFolderDialog(QWidget* Owner, const QString& Start) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formFolderDialog"));
    auto* Root = new QVBoxLayout(this);
    labelStatusText = new QLabel(this);
    labelStatusText->setWordWrap(true);
    Root->addWidget(labelStatusText);
    Model = new QFileSystemModel(this);
    Model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    Model->setRootPath(QDir::rootPath());
    vtExplorer = new QTreeView(this);
    vtExplorer->setObjectName(QStringLiteral("vtExplorer"));
    vtExplorer->setModel(Model);
    // Column 0 holds the folder name; the others hold details such as size and date. The columns
    // exist only once the model is set, so this has to follow setModel.
    for (int C = 1; C < Model->columnCount(); ++C)
        vtExplorer->hideColumn(C);
    vtExplorer->header()->hide();
    // A Start that cannot be found gives an invalid index, which leaves the tree with no current
    // folder.
    const QModelIndex Home = Model->index(Start.isEmpty() ? QDir::homePath() : Start);
    vtExplorer->setCurrentIndex(Home);
    vtExplorer->scrollTo(Home);
    Root->addWidget(vtExplorer, 1);
    Root->addLayout(OkCancel(this, btnOK, btnCancel));
    resize(400, 408);
}

void TformFolderDialog::SetStatusText(const QString& Text)
{
    labelStatusText->setText(Text);
}

bool TformFolderDialog::Execute()
{
    // Puts the keyboard in the tree, so the arrow keys move between folders as soon as the dialog
    // opens.
    vtExplorer->setFocus();
    return exec() == QDialog::Accepted;
}

QString TformFolderDialog::SelectedPath() const
{
    // With no current folder the index is invalid and the path is empty, even after OK.
    return Model->filePath(vtExplorer->currentIndex());
}

// ---- about box

TfrmAbout::TfrmAbout(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    const TFileVersionInfo Info = WendlarixVersionInfo();
    const QString Product = Info.ProductName;
    const QString Version = Info.FileVersion;
    // Kept in members because the event filter needs both long after Info is gone.
    CompanyName = Info.CompanyName;
    URL = Info.URL;
    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 8);
    auto* Caption = new QWidget(this);
    // A plain child widget does not paint its own background; without this the palette colour
    // below would not show.
    Caption->setAutoFillBackground(true);
    QPalette P = Caption->palette();
    P.setColor(QPalette::Window, QColor(0x70, 0xA0, 0xE0));
    Caption->setPalette(P);
    Caption->setFixedHeight(57);
    auto* CaptionRow = new QHBoxLayout(Caption);
    auto* Icon = new QLabel(Caption);
    Icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    CaptionRow->addWidget(Icon);
    auto* Names = new QVBoxLayout;
    labelAppName = new QLabel(Product, Caption);
    labelAppName->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 19px;"));
    labelVersion = new QLabel(QStringLiteral("version: ") + Version +
                                  (Info.PreRelease ? QStringLiteral(" (PreRelease)") : QString()),
                              Caption);
    labelVersion->setStyleSheet(QStringLiteral("color: white;"));
    Names->addWidget(labelAppName);
    Names->addWidget(labelVersion);
    CaptionRow->addLayout(Names, 1);
    Root->addWidget(Caption);
    labelURL = new QLabel(Info.LegalCopyright, this);
    labelURL->setObjectName(QStringLiteral("labelURL"));
    labelURL->setTextFormat(Qt::PlainText);
    PaintURLLabel(labelURL, "navy");
    // Its menu copies what it says.
    pmenuURL = new QMenu(this);
    pmenuURL->setObjectName(QStringLiteral("pmenuURL"));
    QAction* Copy = pmenuURL->addAction(QStringLiteral("コピー(&C)"));
    connect(Copy, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(labelURL->text()); });
    // A label with selectable text has a context menu of its own; this policy replaces it with
    // pmenuURL.
    labelURL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(labelURL, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) {
                // The menu takes the release, so the label is given its colour back here.
                FDown = false;
                PaintURLLabel(labelURL, "navy");
                pmenuURL->popup(labelURL->mapToGlobal(At));
            });
    labelURL->setToolTip(URL);
    labelURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without an address the filter is not installed, so the label neither changes colour on a
    // press nor starts a drag nor opens anything.
    if (!URL.isEmpty()) {
        labelURL->setCursor(Qt::PointingHandCursor);
        labelURL->installEventFilter(this);
    }
    Root->addWidget(labelURL);
    editMessage = new QPlainTextEdit(this);
    editMessage->setReadOnly(true);
    editMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    editMessage->hide();
    Root->addWidget(editMessage);
    auto* Row = new QHBoxLayout;
    Row->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    Row->addWidget(btnOK);
    Row->addSpacing(8);
    Root->addLayout(Row);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(470, 154);
}

QString TfrmAbout::DragTitle(const QString& CompanyName)
{
    QString T = CompanyName;
    if (const int Slash = T.indexOf(u'/'); Slash >= 0)
        T[Slash] = u'-';
    return T;
}

void TfrmAbout::SetMessage(const QString& Credits)
{
    editMessage->setPlainText(Credits);
    editMessage->show();
    // Wrapping is off, so each line of the text is one block and the count gives the rows to show.
    // Ten lines at a font height of 16 with a frame of 1 need 10 * 16 + 8 + 2 = 170 pixels.
    const int Lines = editMessage->document()->blockCount();
    const int Wanted = Lines * editMessage->fontMetrics().height() + 8 + 2 * editMessage->frameWidth();
    editMessage->setMinimumHeight(Wanted);
    // The height is added to the current one, so a second call would grow the window again.
    resize(width(), height() + Wanted);
}

bool TfrmAbout::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type Type = Event->type();
    // Only these three event types of the label go further, which is what makes the cast to
    // QMouseEvent below valid.
    if (Watched != labelURL ||
        (Type != QEvent::MouseButtonPress && Type != QEvent::MouseMove && Type != QEvent::MouseButtonRelease))
        return QDialog::eventFilter(Watched, Event);
    auto* Mouse = static_cast<QMouseEvent*>(Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        // A middle press turns the label red but leaves FDown false, so it can neither drag nor
        // open the address. Returning false lets the label handle the press too, for selecting
        // text.
        FDown = Mouse->button() == Qt::LeftButton || Mouse->button() == Qt::RightButton;
        FDownAt = Mouse->globalPosition().toPoint();
        PaintURLLabel(labelURL, "red");
        return false;
    case QEvent::MouseMove: {
        const QPoint D = Mouse->globalPosition().toPoint() - FDownAt;
        const int Min = QApplication::startDragDistance();
        // Both axes must reach the drag distance: with a distance of 10, a move of (12, 4) is
        // ignored and one of (12, -11) starts the drag.
        if (!FDown || std::abs(D.x()) < Min || std::abs(D.y()) < Min)
            return false;
        // Cleared before the drag runs, so that a release arriving afterwards is not taken for a
        // click.
        FDown = false;
        PaintURLLabel(labelURL, "blue");
        auto* Data = new QMimeData;
        Data->setUrls({QUrl(URL)});
        Data->setText(URL);
        Data->setData(QStringLiteral("text/x-moz-url"), (URL + u'\n' + DragTitle(CompanyName)).toUtf8());
        // Drag takes ownership of Data, and Qt deletes Drag after the operation, so neither is
        // deleted here.
        auto* Drag = new QDrag(labelURL);
        Drag->setMimeData(Data);
        Drag->exec(Qt::LinkAction | Qt::CopyAction);
        return true;
    }
    case QEvent::MouseButtonRelease:
        PaintURLLabel(labelURL, "navy");
        // FDown is still set only if neither a drag nor the context menu has claimed the press, so
        // a plain left click is what opens the address.
        if (FDown && Mouse->button() == Qt::LeftButton)
            QDesktopServices::openUrl(QUrl(URL));
        FDown = false;
        return false;
    default:
        return false;
    }
}

void ShowAbout(QWidget* Owner, const QString& Credits)
{
    TfrmAbout Dialog(Owner);
    if (!Credits.isEmpty())
        Dialog.SetMessage(Credits);
    // Comes after SetMessage, which makes the window taller; centring first would leave it too
    // low.
    CentreOn(&Dialog, Owner);
    Dialog.exec();
}

QMessageBox* NewNoticeBox(QWidget* Owner, const QString& Name, const QString& Caption, const QString& Text,
                          const QString& Detail)
{
    auto* Box = new QMessageBox(QMessageBox::Warning, Caption, Text, QMessageBox::Ok, Owner);
    Box->setObjectName(Name);
    Box->setTextFormat(Qt::PlainText);
    Box->setInformativeText(Detail);
    // The box is gone once closed, so the caller must not use the pointer after that. A box that
    // is never shown lives until Owner deletes it.
    Box->setAttribute(Qt::WA_DeleteOnClose);
    // The caller has to use show or open-style calls that return at once; exec would make the box
    // modal and wait for an answer.
    Box->setWindowModality(Qt::NonModal);
    return Box;
}
