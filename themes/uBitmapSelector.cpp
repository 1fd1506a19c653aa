/*
 * Lets the user pick the picture file of a theme value, preview it and store it relative to the
 * theme folder. Select sets the edited value and the listed extension, refills the tree and
 * previews the value's current file. A click in the tree or a file from the dialog then goes to
 * LoadPreview, which records the path in FileName; the value itself changes in ApplyClick or
 * EmptyClick, which then call OnValueChanged. ThemeFolder has to be set before Select, because
 * listing, previewing and storing all depend on it.
 */
#include "themes/uBitmapSelector.h"

#include "themes/ThemeValueTree.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

// ListExtension must be lower case and include the dot: "Skin.BMP" has the suffix "BMP", which
// becomes ".bmp" and matches. A name without a suffix is refused.
bool ListsFile(const QString& FileName, const QString& ListExtension)
{
    const QString Suffix = QFileInfo(FileName).suffix();
    return !Suffix.isEmpty() && u'.' + Suffix.toLower() == ListExtension;
}

// Canonical paths resolve links and "..", and are empty for something that does not exist, so both
// must exist. Relative is written on success alone.
bool ThemeRelativeName(const QString& ThemeFolder, const QString& FileName, QString& Relative)
{
    const QString Folder = QFileInfo(ThemeFolder).canonicalFilePath();
    const QString File = QFileInfo(FileName).canonicalFilePath();
    if (Folder.isEmpty() || File.isEmpty())
        return false;
    const QString Rel = QDir(Folder).relativeFilePath(File);
    // With the folder /t/Dark, /t/Dark/img/a.bmp gives "img/a.bmp" and passes, while /t/x.bmp
    // gives "../x.bmp" and fails. Testing for "../" with its slash still admits a name such as
    // "..a.bmp". An absolute result means that no relative path exists, as between two Windows
    // drives.
    if (Rel.isEmpty() || Rel == u"." || Rel == u".." || Rel.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(Rel))
        return false;
    Relative = Rel;
    return true;
}

QString ThemeValueFile(const QString& ThemeFolder, const QString& Value)
{
    QString Name = Value;
    Name.replace(u'\\', u'/');
    return ThemeFolder + Name;
}

QString OutsideThemeMessage()
{
    return QStringLiteral("theme フォルダ以外の画像は指定できません");
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr int PathRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;
// Deep enough for any theme; stops a folder that contains itself through a mount.
constexpr int MaxFolderDepth = 16;
} // namespace

TformBitmapSelector::TformBitmapSelector(QWidget* Parent) : QWidget(Parent)
{
    setWindowTitle(QStringLiteral("ビットマップファイルの選択"));
    resize(641, 182);
    vtImageFiles = new QTreeWidget(this);
    vtImageFiles->setObjectName(QStringLiteral("vtImageFiles"));
    vtImageFiles->setHeaderHidden(true);
    scrboxImage = new QScrollArea(this);
    scrboxImage->setBackgroundRole(QPalette::Dark);
    imgSelectionBitmap = new QLabel;
    scrboxImage->setWidget(imgSelectionBitmap);
    btnEmpty = new QPushButton(QStringLiteral("選択なし"), this);
    btnSelectFile = new QPushButton(QStringLiteral("ファイル選択"), this);
    btnApply = new QPushButton(QStringLiteral("決定"), this);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(btnEmpty);
    Buttons->addWidget(btnSelectFile);
    Buttons->addWidget(btnApply);
    auto* Right = new QVBoxLayout;
    Right->addWidget(scrboxImage, 1);
    Right->addLayout(Buttons);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->addWidget(vtImageFiles, 1);
    Layout->addLayout(Right, 2);
    // Follows the current item instead of mouse clicks, so moving through the tree with the
    // keyboard previews files too.
    connect(vtImageFiles, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) { FileClick(Item); });
    connect(btnSelectFile, &QPushButton::clicked, this, &TformBitmapSelector::SelectFileClick);
    connect(btnApply, &QPushButton::clicked, this, &TformBitmapSelector::ApplyClick);
    connect(btnEmpty, &QPushButton::clicked, this, &TformBitmapSelector::EmptyClick);
    PickFile = [this](const QString& Title, const QString& Folder, const QString& Filter) {
        return QFileDialog::getOpenFileName(this, Title, Folder, Filter);
    };
    ShowError = [this](const QString& Text) { QMessageBox::critical(this, QStringLiteral("エラー"), Text); };
}

void TformBitmapSelector::Select(TThemeValueNode* Value)
{
    Node = Value;
    if (Node && Node->Kind == tvkIcon) {
        FFilter = QStringLiteral("アイコン (*.ico)");
        ListExtension = QStringLiteral(".ico");
    } else {
        FFilter = QStringLiteral("ビットマップ (*.bmp)");
        ListExtension = QStringLiteral(".bmp");
    }
    // FillFiles reads ListExtension, so the kind must be settled first. For an empty value the
    // path below is the theme folder itself, which is no file, and the preview goes blank.
    FillFiles();
    LoadPreview(ThemeValueFile(ThemeFolder, Node ? Node->Value : QString()));
}

// FileName takes the path even when the picture is refused, so ApplyClick has to check it again.
void TformBitmapSelector::LoadPreview(const QString& Path)
{
    FileName = Path;
    QPixmap Picture;
    QString Relative;
    if (QFileInfo(Path).isFile() && ThemeRelativeName(ThemeFolder, Path, Relative))
        Picture.load(Path);
    imgSelectionBitmap->setPixmap(Picture);
    imgSelectionBitmap->adjustSize();
}

void TformBitmapSelector::FillFiles()
{
    // Clearing and refilling would otherwise change the current item and, through FileClick,
    // replace the previewed file.
    const QSignalBlocker Block(vtImageFiles);
    vtImageFiles->clear();
    if (!ThemeFolder.isEmpty())
        AddFolder(vtImageFiles->invisibleRootItem(), ThemeFolder, 0);
}

void TformBitmapSelector::AddFolder(QTreeWidgetItem* Parent, const QString& Path, int Depth)
{
    // Folders first, then files, each by type and name; linked folders are not entered.
    const QFileInfoList Entries = QDir(Path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                           QDir::DirsFirst | QDir::Type | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& Entry : Entries) {
        const bool Folder = Entry.isDir();
        // Depth counts from 0 for the entries of the theme folder, so folders at depths 0 to 15
        // are entered and those at 16 are skipped.
        if (Folder ? (Entry.isSymLink() || Depth >= MaxFolderDepth) : !ListsFile(Entry.fileName(), ListExtension))
            continue;
        auto* Item = new QTreeWidgetItem(Parent, QStringList(Entry.fileName()));
        Item->setData(0, PathRole, Entry.filePath());
        Item->setData(0, FolderRole, Folder);
        if (Folder)
            AddFolder(Item, Entry.filePath(), Depth + 1);
    }
}

void TformBitmapSelector::FileClick(QTreeWidgetItem* Item)
{
    if (Item && !Item->data(0, FolderRole).toBool())
        LoadPreview(Item->data(0, PathRole).toString());
}

void TformBitmapSelector::SelectFileClick()
{
    const QString Title = (Node ? Node->Key : QString()) + QStringLiteral(" の選択");
    const QString Picked = PickFile(Title, FLastFolder.isEmpty() ? ThemeFolder : FLastFolder, FFilter);
    if (Picked.isEmpty())
        return;
    // Remembered before the check, so the dialog reopens in this folder even after a refused file.
    FLastFolder = QFileInfo(Picked).absolutePath();
    QString Relative;
    if (!ThemeRelativeName(ThemeFolder, Picked, Relative)) {
        ShowError(OutsideThemeMessage());
        return;
    }
    LoadPreview(Picked);
}

void TformBitmapSelector::ApplyClick()
{
    QString Relative;
    if (!Node || !ThemeRelativeName(ThemeFolder, FileName, Relative))
        return;
    // A value naming the same file (letter case or separator aside) is kept as written.
    QString Old = Node->Value;
    // Old is a copy, so replacing its separators leaves the stored value alone. "Img\a.bmp" equals
    // "img/a.bmp" here, and OnValueChanged is not called.
    if (Old.replace(u'\\', u'/').compare(Relative, Qt::CaseInsensitive) == 0)
        return;
    Node->SetValue(Relative);
    if (OnValueChanged)
        OnValueChanged(Node);
}

void TformBitmapSelector::EmptyClick()
{
    if (!Node || Node->Value.isEmpty())
        return;
    Node->SetValue(QString());
    if (OnValueChanged)
        OnValueChanged(Node);
}
