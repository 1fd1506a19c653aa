#pragma once
// "リンクの抽出": the links of a page (or of its selection) as rows to pick by hand or by
// filters; the picked addresses go back to the caller, who opens them as pages.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QWebEnginePage;
class TWendlarixOptions;

// One link as the page reports it: the resolved address, its text, whether an IMG gave it.
struct TFoundLink {
    QString URL;
    QString Text;
    bool Image = false;
};

struct TAnchorData {
    int Index = 0;
    QString Text;
    QString URL;
};

// The rows of the dialog, sortable by URL (0), text (1), extension (2) or found order (-1).
class TAnchorDataList {
public:
    struct TRules {
        bool IncludeImgSrc = false;
        bool ExceptMailAddress = true;
    };
    // Adds the links by the rules: images only with IncludeImgSrc; an address holding a mail
    // address is dropped with ExceptMailAddress, any other without "://" is dropped; the first
    // of two equal addresses wins.
    void Collect(const std::vector<TFoundLink>& Links, const TRules& Rules);
    void Clear() { FRows.clear(); }
    int Count() const { return int(FRows.size()); }
    const TAnchorData& Row(int I) const { return FRows[size_t(I)]; }
    void Sort(int Column, bool Descending);
    int SortColumn() const { return FColumn; }
    bool Descending() const { return FDescending; }
    // A header click: another column sorts ascending (descending with Shift); the sort column
    // steps ascending, descending, found order (with Shift: descending, ascending, found order).
    void HeaderClick(int Column, bool Shift);

private:
    std::vector<TAnchorData> FRows;
    int FColumn = -1;
    bool FDescending = false;
};

// Whether Address holds an e-mail address.
bool HasMailAddress(const QString& Address);
// A filter item as a regular expression: "*.x" -> ".*\.x$", "*y" -> ".*y", anything else as it is.
QString FilterItemPattern(const QString& Item);
// The rows whose URL one of the ";"-separated items matches; an invalid expression ends the
// filtering where it stands (the rows matched so far stay).
std::vector<bool> ApplyLinkFilter(const TAnchorDataList& Rows, const QString& Filter);
// The folder of a document address (scheme, host and path up to its last "/").
QString DocumentFolder(const QString& DocumentURL);

// The script that reports the links of a page: {"selection": bool, "all": [...], "selected":
// [...]}, each link [url, text, isImage], addresses as the page resolved them.
extern const QString CollectPageLinksScript;
// Reads the script's answer.
void ParsePageLinks(const QString& Json, bool& HasSelection, std::vector<TFoundLink>& All,
                    std::vector<TFoundLink>& Selected);

class TformImportLink : public QDialog {
    Q_OBJECT
public:
    explicit TformImportLink(QWidget* Owner = nullptr);
    // Shows the links of the document at DocumentURL: all of them, or those of the selection
    // when there is one. True when links were chosen; Result then holds them in display order.
    // Silent: no dialog, every link of the rows is chosen.
    bool Execute(const QString& DocumentURL, const std::vector<TFoundLink>& All, bool HasSelection,
                 const std::vector<TFoundLink>& Selected);
    void LoadSettings(TWendlarixOptions& Options);
    void SaveSettings(TWendlarixOptions& Options) const;

    void Refresh();
    void btnFilterApplyClick();
    void btnFilterDirClick();
    void btnFilterAddClick();
    void btnFilterDeleteClick();
    void btnCopyClick();
    void btnOpenCheckedAllClick();
    void vtAnchorsHeaderClick(int Column, bool Shift);
    // The URLs of the selected rows in display order.
    QStringList SelectedURLs() const;

    bool Silent = false;
    QStringList Result;
    TAnchorDataList Rows;

    QTreeWidget* vtAnchors = nullptr;
    QComboBox* comboFilters = nullptr;
    QCheckBox* checkIncludeImgSrc = nullptr;
    QCheckBox* checkFromSelection = nullptr;
    QCheckBox* checkExceptMailAddress = nullptr;
    QPushButton* btnOpenCheckedAll = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FillView();
    void SelectRows(const std::vector<bool>& Rows);
    QString FDocumentURL;
    std::vector<TFoundLink> FAll, FSelected;
};

// The link-import command on Page: reads its links, runs the dialog and hands the chosen
// addresses to Open. Returns at once; the dialog comes when the page has answered.
void RunImportLink(QWidget* Owner, QWebEnginePage* Page, TWendlarixOptions& Options,
                   std::function<void(const QStringList& URLs)> Open);
