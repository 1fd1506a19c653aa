/*
 * Fills two modal windows and hands back what the user entered. In both, Execute first calls
 * Prepare, which copies the tree's or bookmark's data into the widgets, and then runs the dialog.
 * The property window writes a single value back, the collection's name, through Store and only
 * after OK. The shortcut window changes nothing itself: its OK button goes through a name check,
 * and the caller reads the fields afterwards.
 */
#include "bookmarks/editor/BookmarkProperty.h"

#include "RUV/RuvDateTime.h"
#include "RUV/RuvPaths.h"
#include "RUV/RuvStrings.h"
#include "bookmarks/BookmarkTrees.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// 100-ns ticks from 1601 to 1970.
constexpr int64_t FileTimeUnixEpoch = 116444736000000000LL;

// Qt counts milliseconds from 1970 and the date helpers take 100-ns ticks from 1601, hence the
// factor 10000 and the offset. One second after the 1970 epoch is 1000 ms, so 10000000 ticks are
// added to FileTimeUnixEpoch. The ticks are UTC and are turned into local time last.
QString FileDateText(const QDateTime& Time)
{
    // A missing file, or a file system that keeps no creation time, gives an invalid time. It is
    // shown as tick 0, without the shift to local time.
    if (!Time.isValid())
        return DateTimeToISOText(idkDateSeconds, FileTimeToDateTime(0));
    const int64_t Ticks = Time.toMSecsSinceEpoch() * 10000 + FileTimeUnixEpoch;
    return DateTimeToISOText(idkDateSeconds, UTCToLocalTime(FileTimeToDateTime(Ticks)));
}

// The row has no parent when it is returned; the addLayout call in each constructor takes
// ownership. The leading stretch pushes both buttons to the right edge.
QHBoxLayout* Buttons(QPushButton* OK, QPushButton* Cancel)
{
    auto* Row = new QHBoxLayout;
    Row->addStretch();
    Row->addWidget(OK);
    Row->addWidget(Cancel);
    return Row;
}

}  // namespace

QString FormatNodeCount(int64_t Count)
{
    QString Digits = QString::number(Count < 0 ? -Count : Count);
    // Commas go in from the right, so an insertion never moves a position still to come: 1234567
    // becomes 1234,567 at 4 and 1,234,567 at 1. Three digits or fewer start at 0 or below and get
    // none.
    for (qsizetype I = Digits.size() - 3; I > 0; I -= 3)
        Digits.insert(I, u',');
    // The sign is added after the grouping, or it would count as a digit and -123456 would get a
    // comma right behind the minus.
    return (Count < 0 ? QStringLiteral("-") : QString()) + Digits + QStringLiteral(" 個");
}

// ---------------------------------------------------------------------------------------------
// File properties

TformBookmarkProperty::TformBookmarkProperty(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("ブックマークのプロパティ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(393, 289);
    editBookmarkName = new QLineEdit(this);
    labelCountItem = new QLabel(this);
    labelCountFolder = new QLabel(this);
    labelCountSeparator = new QLabel(this);
    labelCountTotal = new QLabel(this);
    editFileName = new QLineEdit(this);
    // Looks like a label but stays a line edit, so it can take the focus and its text can be
    // selected and copied.
    editFileName->setReadOnly(true);
    editFileName->setFrame(false);
    editFileName->setBackgroundRole(QPalette::Button);
    // Sends the field's focus events through eventFilter, which switches between path and bare
    // name.
    editFileName->installEventFilter(this);
    labelFileSize = new QLabel(this);
    labelDateCreated = new QLabel(this);
    labelLastWrite = new QLabel(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);

    auto* Grid = new QGridLayout;
    int Row = 0;
    // Row goes up only with the second widget, so caption and field share a grid row. The order of
    // the calls below is the order on screen.
    const auto Line = [&](const QString& Caption, QWidget* Field) {
        Grid->addWidget(new QLabel(Caption, this), Row, 0);
        Grid->addWidget(Field, Row++, 1);
    };
    Line(QStringLiteral("ブックマーク名:"), editBookmarkName);
    Line(QStringLiteral("ブックマーク"), labelCountItem);
    Line(QStringLiteral("フォルダ"), labelCountFolder);
    Line(QStringLiteral("セパレータ"), labelCountSeparator);
    Line(QStringLiteral("トータル"), labelCountTotal);
    Line(QStringLiteral("ファイル名:"), editFileName);
    Line(QStringLiteral("サイズ:"), labelFileSize);
    Line(QStringLiteral("作成日時:"), labelDateCreated);
    Line(QStringLiteral("更新日時:"), labelLastWrite);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Grid);
    Layout->addStretch();
    Layout->addLayout(Buttons(btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TformBookmarkProperty::Execute(const QString& FileName, TBookmarkMenuTree* Tree)
{
    Prepare(FileName, Tree);
    if (exec() != QDialog::Accepted)
        return false;
    Store();
    return true;
}

void TformBookmarkProperty::Prepare(const QString& FileName, TBookmarkMenuTree* Tree)
{
    // Path and tree are kept for eventFilter and Store, so Tree must live until Store has run.
    FFullFileName = FileName;
    FTree = Tree;
    editBookmarkName->setText(Tree->GetRootNode()->BookmarkName);
    int64_t Items = 0, Aliases = 0, Folders = 0, Separators = 0;
    for (int I = 0; I < Tree->Count(); ++I) {
        switch (static_cast<TBaseMenuNode*>(Tree->GetNode(I))->GetNodeType()) {
        case ntItem: ++Items; break;
        case ntAlias: ++Aliases; break;
        case ntFolder: ++Folders; break;
        case ntSeparator: ++Separators; break;
        default: break;
        }
    }
    QString ItemText = FormatNodeCount(Items);
    // Aliases appear only behind the bookmark count and stay out of the total: 10 bookmarks, 3
    // aliases, 2 folders and 1 separator give a total of 13.
    if (Aliases > 0)
        ItemText += QStringLiteral(" (+ エイリアス") + FormatNodeCount(Aliases) + u')';
    labelCountItem->setText(ItemText);
    labelCountFolder->setText(FormatNodeCount(Folders));
    labelCountSeparator->setText(FormatNodeCount(Separators));
    labelCountTotal->setText(FormatNodeCount(Items + Folders + Separators));
    const QFileInfo Info(FileName);
    editFileName->setText(Info.fileName());
    // A file that does not exist shows size 0 and the date for an invalid time.
    labelFileSize->setText(FormatByteSize(Info.exists() ? Info.size() : 0));
    labelDateCreated->setText(FileDateText(Info.exists() ? Info.birthTime() : QDateTime()));
    labelLastWrite->setText(FileDateText(Info.exists() ? Info.lastModified() : QDateTime()));
}

void TformBookmarkProperty::Store()
{
    // There is no tree before Prepare. The text is taken as it stands, even when empty.
    if (FTree)
        FTree->GetRootNode()->BookmarkName = editBookmarkName->text();
}

bool TformBookmarkProperty::eventFilter(QObject* Watched, QEvent* Event)
{
    // The whole path while the field has the focus, the bare name otherwise.
    if (Watched == editFileName && Event->type() == QEvent::FocusIn)
        editFileName->setText(FFullFileName);
    else if (Watched == editFileName && Event->type() == QEvent::FocusOut)
        editFileName->setText(QFileInfo(FFullFileName).fileName());
    // The event is passed on, as the line edit still has to handle the focus change itself.
    return QDialog::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------
// Shortcut

TformShortCutDialog::TformShortCutDialog(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("ショートカットの作成"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(505, 341);
    editName = new QLineEdit(this);
    editLocation = new QLineEdit(this);
    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    vtDestination = new QTreeView(this);
    vtDestination->setModel(FFolders);
    vtDestination->setHeaderHidden(true);
    // Only the name column stays; the model's other columns are details of no use for choosing a
    // folder.
    for (int C = 1; C < FFolders->columnCount(); ++C)
        vtDestination->hideColumn(C);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);

    auto* Grid = new QGridLayout;
    Grid->addWidget(new QLabel(QStringLiteral("名前"), this), 0, 0);
    Grid->addWidget(editName, 0, 1);
    Grid->addWidget(new QLabel(QStringLiteral("場所"), this), 1, 0);
    Grid->addWidget(editLocation, 1, 1);
    Grid->addWidget(new QLabel(QStringLiteral("作成先:"), this), 2, 0, Qt::AlignTop);
    Grid->addWidget(vtDestination, 2, 1);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Grid, 1);
    Layout->addLayout(Buttons(btnOK, btnCancel));
    // Not connected to accept directly, as btnOKClick decides whether the dialog may close.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TformShortCutDialog::Execute(TBookmarkItemNode* Item)
{
    Prepare(Item);
    return exec() == QDialog::Accepted;
}

void TformShortCutDialog::Prepare(TBookmarkItemNode* Item)
{
    editName->setText(Item->GetCaption());
    editLocation->setText(Item->Href);
    // The tree starts at the desktop folder, which is selected.
    QString Desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location can be unknown or name a folder that does not exist; the home folder
    // then takes its place.
    if (Desktop.isEmpty() || !QFileInfo(Desktop).isDir())
        Desktop = QDir::homePath();
    // The view's root index has no row of its own, so the parent folder becomes the root: for
    // /home/u/Desktop the tree lists /home/u, and Desktop is a row that can be selected.
    const QModelIndex Root = FFolders->setRootPath(QFileInfo(Desktop).path());
    vtDestination->setRootIndex(Root);
    vtDestination->setCurrentIndex(FFolders->index(Desktop));
}

QString TformShortCutDialog::Destination() const
{
    // Empty when no row is current, since an invalid index has no path.
    return FFolders->filePath(vtDestination->currentIndex());
}

void TformShortCutDialog::btnOKClick()
{
    const QString Name = TrimBlanks(editName->text());
    // The trimmed name goes back into the field first, so the caller reads it without blanks and
    // the position found below fits the visible text.
    editName->setText(Name);
    if (Name.isEmpty())
        return;
    // The position counts from 1, which makes it the caret place right after the character: for
    // the third character it is 3.
    if (const int Bad = InvalidFileNameCharPos(Name); Bad > 0) {
        editName->setFocus();
        editName->setCursorPosition(Bad);
        QApplication::beep();
        return;
    }
    accept();
}
