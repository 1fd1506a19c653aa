#pragma once
// The bitmap selector's rules: which files it lists, and how a chosen file is stored. A stored
// value is a path relative to the theme folder written with "/"; either separator is read. A
// file is accepted only when its canonical path lies inside the canonical theme folder.

#include <QString>

// "." + the lower-case extension of the files listed for a Bitmap ("bmp") or Icon ("ico").
bool ListsFile(const QString& FileName, const QString& ListExtension);
// The stored form of FileName (an existing file), or false when it lies outside ThemeFolder.
// The one check of both storing and previewing a picture.
bool ThemeRelativeName(const QString& ThemeFolder, const QString& FileName, QString& Relative);
// The full path a stored value names (either separator), for the preview.
QString ThemeValueFile(const QString& ThemeFolder, const QString& Value);
// The error shown for a file outside the theme folder (caption "エラー").
QString OutsideThemeMessage();

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class TThemeValueNode;

// The theme editor's picker for Bitmap and Icon values (641 x 182, no border): a plain child
// widget that the editor lays into its bitmap page, never a window of its own. vtImageFiles lists the folders and the picture files of ThemeFolder; choosing a file
// previews it; 決定 stores its theme-relative path in the edited value, 選択なし empties it.
class TformBitmapSelector : public QWidget {
public:
    explicit TformBitmapSelector(QWidget* Parent = nullptr);

    QTreeWidget* vtImageFiles = nullptr;
    QScrollArea* scrboxImage = nullptr;
    QLabel* imgSelectionBitmap = nullptr;
    QPushButton* btnEmpty = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QPushButton* btnApply = nullptr;

    // The theme folder with trailing separator; set by the editor.
    QString ThemeFolder;
    // The value being edited (not owned) or null.
    TThemeValueNode* Node = nullptr;
    // "." + the extension of the listed files.
    QString ListExtension;
    // Full path of the previewed file.
    QString FileName;
    // The editor's value-changed operation; called after 決定 or 選択なし changed the value.
    std::function<void(TThemeValueNode* Node)> OnValueChanged;
    // The open-picture dialog of ファイル選択: (title, initial folder, filter) -> the chosen
    // file or empty. Tests replace it; by default a QFileDialog.
    std::function<QString(const QString& Title, const QString& Folder, const QString& Filter)> PickFile;
    // Shows an error box (caption "エラー"). Tests replace it.
    std::function<void(const QString& Text)> ShowError;

    // Node becomes the edited value: the list is filled anew for its kind and its file previewed.
    void Select(TThemeValueNode* Value);
    // FileName := Path; the preview shows the file, or nothing when it does not exist or lies
    // outside ThemeFolder (a hand-edited value may name "../x.bmp").
    void LoadPreview(const QString& Path);
    // Lists the folders and the files ListsFile accepts below ThemeFolder.
    void FillFiles();

private:
    void AddFolder(QTreeWidgetItem* Parent, const QString& Path, int Depth);
    void FileClick(QTreeWidgetItem* Item);
    void SelectFileClick();
    void ApplyClick();
    void EmptyClick();
    QString FFilter;
    QString FLastFolder;
};
