#include "browser/dialogs/ImportLink.h"

#include "Common/IniTrees.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvPaths.h"
#include "platform/AppException.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

const QString SImportLinkSection = QStringLiteral("ImportLink");
// The stored filters are the names of this section's child nodes, one node for each filter.
const QString SFilters = QStringLiteral("ImportLink.Filters");
// A page may hold many links; more than this are not listed.
constexpr int MaxLinks = 100000;

QString Extension(const QString& URL)
{
    return ExtractFileExtLower(ExtractURLFileName(URL));
}

// Orders two rows by address (0), text (1) or file extension (2), ignoring case. Another column,
// such as -1, compares Index and so restores the order in which the links were found.
int Compare(const TAnchorData& A, const TAnchorData& B, int Column)
{
    switch (Column) {
    case 0:
        return A.URL.compare(B.URL, Qt::CaseInsensitive);
    case 1:
        return A.Text.compare(B.Text, Qt::CaseInsensitive);
    case 2:
        return Extension(A.URL).compare(Extension(B.URL), Qt::CaseInsensitive);
    default:
        return A.Index < B.Index ? -1 : A.Index > B.Index ? 1 : 0;
    }
}

}  // namespace

// ---- rows

bool HasMailAddress(const QString& Address)
{
    // The pattern is not anchored, so an address is found anywhere in the text and a "mailto:"
    // prefix does not matter. The part after the @ needs at least one dot. Being static, the
    // expression is built once.
    static const QRegularExpression Mail(QStringLiteral(R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)"),
                                         QRegularExpression::InvertedGreedinessOption);
    return Mail.match(Address).hasMatch();
}

// Appends to the rows already present instead of replacing them; Refresh clears the list first. Of
// several links with the same address the first one found is kept, with its text.
void TAnchorDataList::Collect(const std::vector<TFoundLink>& Links, const TRules& Rules)
{
    QSet<QString> Seen;
    // Addresses already listed count as seen, so a second call adds no duplicates of them. The
    // comparison is exact, including case.
    for (const TAnchorData& R : FRows)
        Seen.insert(R.URL);
    for (const TFoundLink& L : Links) {
        if (Count() >= MaxLinks)
            break;
        if (L.Image && !Rules.IncludeImgSrc)
            continue;
        // Mail links are tested first because a "mailto:" address has no "://" and would otherwise
        // be dropped by the next test even when mail addresses are wanted. Of the rest, addresses
        // without "://", such as "javascript:" ones, are left out.
        if (HasMailAddress(L.URL)) {
            if (Rules.ExceptMailAddress)
                continue;
        } else if (!L.URL.contains(QStringLiteral("://"))) {
            continue;
        }
        if (Seen.contains(L.URL))
            continue;
        Seen.insert(L.URL);
        // Count() before the insertion becomes the row's Index: the first link gets 0, the next 1.
        // Sorting by found order relies on these numbers.
        FRows.push_back({Count(), L.Image ? QStringLiteral("<IMG>") : L.Text.simplified(), L.URL});
    }
}

void TAnchorDataList::Sort(int Column, bool Descending)
{
    // A column outside 0 to 2 becomes -1, found order, which has no descending form; FDescending
    // is therefore set only for a real column.
    FColumn = Column < 0 || Column > 2 ? -1 : Column;
    FDescending = FColumn >= 0 && Descending;
    // The sort is stable, so rows with equal keys keep their previous order: sorting by text and
    // then by extension leaves the texts in order within each extension. For descending order the
    // test is turned round rather than the result reversed, which keeps that property.
    std::stable_sort(FRows.begin(), FRows.end(), [this](const TAnchorData& A, const TAnchorData& B) {
        const int C = Compare(A, B, FColumn);
        return FDescending ? C > 0 : C < 0;
    });
}

void TAnchorDataList::HeaderClick(int Column, bool Shift)
{
    // A newly clicked column starts ascending, or descending when Shift is held.
    if (Column != FColumn) {
        Sort(Column, Shift);
        return;
    }
    // On the sort column: forward ascending -> descending -> found order; Shift goes the other way.
    if (!Shift)
        FDescending ? Sort(-1, false) : Sort(Column, true);
    else
        FDescending ? Sort(Column, false) : Sort(-1, false);
}

// Turns one filter item into a regular expression. Only items starting with * are treated as
// wildcards; an item without a leading * is used as a regular expression as it stands and may
// match anywhere in the address.
QString FilterItemPattern(const QString& Item)
{
    QString P = Item;
    if (P.startsWith(QStringLiteral("*."))) {
        // Dots are escaped before the stars are expanded; the other way round, the dot of each
        // ".*" would be escaped too. "*.jpg" becomes "*\.jpg", then ".*\.jpg", and with the
        // closing $ it matches only addresses that end in ".jpg".
        P.replace(u'.', QStringLiteral("\\."));
        P.replace(u'*', QStringLiteral(".*"));
        return P + u'$';
    }
    if (P.startsWith(u'*'))
        return P.replace(u'*', QStringLiteral(".*"));
    return P;
}

// Returns one flag for each row, in row order, which SelectRows applies to the tree. Items are
// separated by semicolons, and a row is selected when at least one of them matches.
std::vector<bool> ApplyLinkFilter(const TAnchorDataList& Rows, const QString& Filter)
{
    std::vector<bool> Selected(size_t(Rows.Count()), false);
    std::vector<QRegularExpression> Patterns;
    for (const QString& Item : Filter.split(u';')) {
        const QString T = Item.trimmed();
        // Empty items, as in "a;;b" or after a trailing semicolon, are skipped, because an empty
        // pattern would match every address.
        if (!T.isEmpty())
            Patterns.emplace_back(FilterItemPattern(T), QRegularExpression::InvertedGreedinessOption);
    }
    for (int R = 0; R < Rows.Count(); ++R)
        for (const QRegularExpression& P : Patterns) {
            // An item that is not a valid regular expression ends the pass; rows marked up to then
            // stay marked.
            if (!P.isValid())
                return Selected;
            if (P.match(Rows.Row(R).URL).hasMatch()) {
                Selected[size_t(R)] = true;
                break;
            }
        }
    return Selected;
}

QString DocumentFolder(const QString& DocumentURL)
{
    // Dropping the file name keeps the slash before it: "/a/b.html?x=1#top" gives "/a/". The
    // prefix test in btnFilterDirClick then accepts "/a/c.html" but not "/ab/c.html".
    return QUrl(DocumentURL).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveFilename).toString();
}

// ---- the page's links

const QString CollectPageLinksScript = QStringLiteral(R"((function () {
  var Max = 100000;
  var Walk = function (All, Resolve, Links) {
    for (var I = 0; I < All.length && Links.length < Max; ++I) {
      var E = All[I];
      var Tag = E.tagName.toLowerCase();
      if (Tag === 'a' && E.hasAttribute('href')) Links.push([Resolve(E, 'href'), E.textContent, false]);
      else if (Tag === 'img' && E.hasAttribute('src')) Links.push([Resolve(E, 'src'), '', true]);
      else if (Tag === 'base' && E.hasAttribute('href') && Resolve.base !== undefined)
        Resolve.base = Resolve(E, 'href');
    }
    return Links;
  };
  // In the document the engine has resolved every address against its base already.
  var Own = function (E, Name) { return E[Name]; };
  var Result = {selection: false, all: Walk(document.getElementsByTagName('*'), Own, []), selected: []};
  var Sel = window.getSelection();
  if (Sel && Sel.rangeCount > 0 && !Sel.isCollapsed) {
    Result.selection = true;
    var Range = Sel.getRangeAt(0);
    var Node = Range.commonAncestorContainer;
    if (Node.nodeType !== 1) Node = Node.parentNode;
    var Base = document.baseURI;
    for (var N = Node; N; N = N.previousSibling ? N.previousSibling : N.parentNode) {
      if (N.nodeType === 1 && N.tagName.toLowerCase() === 'base') {
        try { Base = new URL(N.getAttribute('href') || '', document.baseURI).href; } catch (e) {}
        break;
      }
    }
    var Holder = document.createElement('div');
    Holder.appendChild(Range.cloneContents());
    var Against = function (E, Name) {
      try { return new URL(E.getAttribute(Name), Against.base).href; } catch (e) { return E.getAttribute(Name); }
    };
    Against.base = Base;
    Result.selected = Walk(Holder.getElementsByTagName('*'), Against, []);
  }
  return JSON.stringify(Result);
})())");

// Reads the object the page script returns: a selection flag and two arrays whose entries are
// address, text and image flag. Text that is not valid JSON gives an empty object, hence no
// selection and two empty lists.
void ParsePageLinks(const QString& Json, bool& HasSelection, std::vector<TFoundLink>& All,
                    std::vector<TFoundLink>& Selected)
{
    All.clear();
    Selected.clear();
    const QJsonObject O = QJsonDocument::fromJson(Json.toUtf8()).object();
    HasSelection = O.value(QStringLiteral("selection")).toBool();
    auto Read = [](const QJsonArray& A, std::vector<TFoundLink>& Into) {
        for (const QJsonValue& V : A) {
            const QJsonArray L = V.toArray();
            // Entries of another shape are skipped, as are those whose address is not a string:
            // the href property of an SVG link is an object, for example. The limit is applied
            // here again, independently of the one in the script.
            if (L.size() == 3 && L[0].isString() && int(Into.size()) < MaxLinks)
                Into.push_back({L[0].toString(), L[1].toString(), L[2].toBool()});
        }
    };
    Read(O.value(QStringLiteral("all")).toArray(), All);
    Read(O.value(QStringLiteral("selected")).toArray(), Selected);
}

// ---- the dialog

TformImportLink::TformImportLink(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formImportLink"));
    setWindowTitle(QStringLiteral("リンクの抽出"));
    setMinimumSize(490, 300);
    auto* Root = new QVBoxLayout(this);
    vtAnchors = new QTreeWidget(this);
    vtAnchors->setObjectName(QStringLiteral("vtAnchors"));
    vtAnchors->setHeaderLabels({QStringLiteral("URL"), QStringLiteral("テキスト"), QStringLiteral("拡張子")});
    vtAnchors->setRootIsDecorated(false);
    vtAnchors->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtAnchors->setAllColumnsShowFocus(true);
    // This moves only the visual position, so the text column is shown first. Logical numbers stay
    // 0 for the address, 1 for the text and 2 for the extension, and those are what sectionClicked
    // reports and Compare expects.
    vtAnchors->header()->moveSection(1, 0);
    vtAnchors->setColumnWidth(0, 400);
    vtAnchors->setColumnWidth(1, 150);
    vtAnchors->header()->setSectionsClickable(true);
    vtAnchors->header()->setSortIndicatorShown(true);
    Root->addWidget(vtAnchors, 1);
    // The signal does not carry the modifier keys, so Shift is read at the moment of the click.
    connect(vtAnchors->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        vtAnchorsHeaderClick(Column, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });

    auto* Groups = new QHBoxLayout;
    auto* FilterGroup = new QGroupBox(QStringLiteral("フィルタ(&F):"), this);
    auto* FilterLayout = new QVBoxLayout(FilterGroup);
    comboFilters = new QComboBox(FilterGroup);
    comboFilters->setObjectName(QStringLiteral("comboFilters"));
    comboFilters->setEditable(true);
    // Typed text must not enter the list by itself; only btnFilterAddClick adds a filter.
    comboFilters->setInsertPolicy(QComboBox::NoInsert);
    // Keys reach the combo box (its line edit's focus goes to it), which hands them to the line
    // edit directly: the combo box is where Enter can be caught.
    comboFilters->installEventFilter(this);
    FilterLayout->addWidget(comboFilters);
    auto* FilterButtons = new QHBoxLayout;
    auto AddButton = [&](QHBoxLayout* Row, QWidget* Parent, const char* Name, const QString& Caption,
                         void (TformImportLink::*Click)()) {
        auto* B = new QPushButton(Caption, Parent);
        B->setObjectName(QString::fromLatin1(Name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        B->setAutoDefault(false);
        Row->addWidget(B);
        connect(B, &QPushButton::clicked, this, Click);
        return B;
    };
    AddButton(FilterButtons, FilterGroup, "btnFilterApply", QStringLiteral("フィルタの適用(&E)"),
              &TformImportLink::btnFilterApplyClick);
    AddButton(FilterButtons, FilterGroup, "btnFilterDir", QStringLiteral("同ディレクトリのみ(&S)"),
              &TformImportLink::btnFilterDirClick);
    AddButton(FilterButtons, FilterGroup, "btnFilterAdd", QStringLiteral("追加(&A)"),
              &TformImportLink::btnFilterAddClick);
    AddButton(FilterButtons, FilterGroup, "btnFilterDelete", QStringLiteral("削除(&D)"),
              &TformImportLink::btnFilterDeleteClick);
    FilterLayout->addLayout(FilterButtons);
    Groups->addWidget(FilterGroup, 1);
    auto* OptionGroup = new QGroupBox(QStringLiteral("オプション(&O):"), this);
    auto* OptionLayout = new QVBoxLayout(OptionGroup);
    checkIncludeImgSrc = new QCheckBox(QStringLiteral("IMG タグも読み込む(&I)"), OptionGroup);
    checkFromSelection = new QCheckBox(QStringLiteral("選択範囲から(&S)"), OptionGroup);
    checkExceptMailAddress = new QCheckBox(QStringLiteral("メールアドレスは除外する(&M)"), OptionGroup);
    checkExceptMailAddress->setChecked(true);
    for (QCheckBox* C : {checkIncludeImgSrc, checkFromSelection, checkExceptMailAddress})
        OptionLayout->addWidget(C);
    Groups->addWidget(OptionGroup);
    Root->addLayout(Groups);

    auto* Bottom = new QHBoxLayout;
    btnOpenCheckedAll = AddButton(Bottom, this, "btnOpenCheckedAll", QStringLiteral("選択をすべてブラウザで開く(&O)"),
                                  &TformImportLink::btnOpenCheckedAllClick);
    Bottom->addStretch(1);
    btnCopy = AddButton(Bottom, this, "btnCopy", QStringLiteral("コピー"), &TformImportLink::btnCopyClick);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    btnClose->setAutoDefault(false);
    Bottom->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    Root->addLayout(Bottom);
    // Never smaller than the controls need, so no caption is cut off.
    const QSize Least = Root->minimumSize().expandedTo(QSize(490, 300));
    setMinimumSize(Least);
    resize(QSize(640, 420).expandedTo(Least));
}

bool TformImportLink::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == comboFilters && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            // Enter applies the filter. Returning true consumes the key, so neither the combo box
            // nor the dialog acts on it as well.
            btnFilterApplyClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Rebuilds the tree from Rows in the same order. Clearing the tree also drops the selection, so
// callers set it again afterwards.
void TformImportLink::FillView()
{
    vtAnchors->clear();
    for (int I = 0; I < Rows.Count(); ++I) {
        const TAnchorData& R = Rows.Row(I);
        new QTreeWidgetItem(vtAnchors, {R.URL, R.Text, Extension(R.URL)});
    }
    // In found order the column is -1, which leaves the header without a marked section.
    const int Column = Rows.SortColumn();
    vtAnchors->header()->setSortIndicator(Column, Rows.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TformImportLink::SelectRows(const std::vector<bool>& Selected)
{
    vtAnchors->clearSelection();
    // Both lengths are checked, so a flag list shorter or longer than the tree is harmless.
    for (int I = 0; I < vtAnchors->topLevelItemCount() && I < int(Selected.size()); ++I)
        vtAnchors->topLevelItem(I)->setSelected(Selected[size_t(I)]);
}

void TformImportLink::Refresh()
{
    // The sort order is read before the rows are cleared and applied again after collecting, so
    // changing an option does not undo the user's sorting.
    const int Column = Rows.SortColumn();
    const bool Descending = Rows.Descending();
    Rows.Clear();
    Rows.Collect(checkFromSelection->isChecked() ? FSelected : FAll,
                 {checkIncludeImgSrc->isChecked(), checkExceptMailAddress->isChecked()});
    Rows.Sort(Column, Descending);
    FillView();
    // A filter in the box decides the new selection; without one every row is selected, since the
    // rebuilt tree has no selection of its own.
    if (!comboFilters->currentText().trimmed().isEmpty())
        btnFilterApplyClick();
    else
        vtAnchors->selectAll();
}

// Replaces the selection with the rows that match the filter. An empty filter returns early and
// leaves the selection as it is.
void TformImportLink::btnFilterApplyClick()
{
    const QString Text = comboFilters->currentText().trimmed();
    if (Text.isEmpty())
        return;
    comboFilters->setEditText(Text);
    SelectRows(ApplyLinkFilter(Rows, Text));
}

void TformImportLink::btnFilterDirClick()
{
    // The filter runs first and the folder test then only takes rows away, so the result satisfies
    // both. With an empty filter the user's present selection is narrowed instead.
    btnFilterApplyClick();
    const QString Folder = DocumentFolder(FDocumentURL);
    for (int I = 0; I < vtAnchors->topLevelItemCount(); ++I) {
        QTreeWidgetItem* Item = vtAnchors->topLevelItem(I);
        if (Item->isSelected() && !Rows.Row(I).URL.startsWith(Folder))
            Item->setSelected(false);
    }
}

void TformImportLink::btnFilterAddClick()
{
    const QString Text = comboFilters->currentText().trimmed();
    comboFilters->setEditText(Text);
    // The search respects case, so "*.JPG" and "*.jpg" can both be in the list, while an exact
    // repeat is not added.
    if (!Text.isEmpty() && comboFilters->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        comboFilters->addItem(Text);
        // The first item added to an empty combo box becomes its current item, so the edit text is
        // set again to be certain of what is shown.
        comboFilters->setEditText(Text);
    }
}

void TformImportLink::btnFilterDeleteClick()
{
    const QString Text = comboFilters->currentText().trimmed();
    const int I = comboFilters->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (I >= 0) {
        comboFilters->removeItem(I);
        // Removing the current item makes the combo box show another one; putting the text back
        // leaves the removed filter in the box, ready to be added again.
        comboFilters->setEditText(Text);
    }
}

// Goes by position, reading the address from Rows for each selected tree item, so the addresses
// come in the order shown rather than the order they were clicked in.
QStringList TformImportLink::SelectedURLs() const
{
    QStringList URLs;
    for (int I = 0; I < vtAnchors->topLevelItemCount(); ++I)
        if (vtAnchors->topLevelItem(I)->isSelected())
            URLs << Rows.Row(I).URL;
    return URLs;
}

void TformImportLink::btnCopyClick()
{
    QString Text;
    for (const QString& U : SelectedURLs())
        Text += U + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(Text);
}

void TformImportLink::btnOpenCheckedAllClick()
{
    // With nothing selected the dialog stays open, since accepting would produce an empty result.
    if (!vtAnchors->selectedItems().isEmpty())
        accept();
}

void TformImportLink::vtAnchorsHeaderClick(int Column, bool Shift)
{
    // Sorting changes the row numbers, so the selection is remembered by address. Collect admits
    // each address once, which makes the address enough to find the row again.
    const QStringList Keep = SelectedURLs();
    Rows.HeaderClick(Column, Shift);
    FillView();
    for (int I = 0; I < Rows.Count(); ++I)
        vtAnchors->topLevelItem(I)->setSelected(Keep.contains(Rows.Row(I).URL));
}

// Meant for one call per dialog object, because each call extends the caption and connects the
// check boxes. LoadSettings comes first, as the first Refresh uses the boxes and the filter text
// it sets.
bool TformImportLink::Execute(const QString& DocumentURL, const std::vector<TFoundLink>& All, bool HasSelection,
                              const std::vector<TFoundLink>& Selected)
{
    FDocumentURL = DocumentURL;
    FAll = All;
    FSelected = Selected;
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + DocumentURL);
    if (HasSelection) {
        checkFromSelection->setChecked(true);
    } else {
        checkFromSelection->setChecked(false);
        // Without a selection in the page FSelected has nothing to offer, so the box is cleared
        // and locked and Refresh uses FAll.
        checkFromSelection->setEnabled(false);
    }
    // Connected only now, so that setting the boxes above and in LoadSettings refreshes nothing.
    for (QCheckBox* C : {checkIncludeImgSrc, checkFromSelection, checkExceptMailAddress})
        connect(C, &QCheckBox::clicked, this, &TformImportLink::Refresh);
    Refresh();
    // Refresh may have applied a filter text restored from the settings; the dialog nevertheless
    // starts with all rows selected, and the filter takes effect when the user applies it.
    vtAnchors->selectAll();
    // Silent skips the modal loop and counts as accepted, so the result is then the initial
    // selection of all rows.
    const bool Ok = Silent || exec() == QDialog::Accepted;
    Result.clear();
    // The addresses are collected before the tree is cleared below, because SelectedURLs reads the
    // tree's selection. After a cancel Result stays empty.
    if (Ok)
        Result = SelectedURLs();
    vtAnchors->clear();
    return Ok;
}

void TformImportLink::LoadSettings(TWendlarixOptions& Options)
{
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(SImportLinkSection);
    const QString Placement = Tree->ReadString(QStringLiteral("Placement"), QString());
    if (!Placement.isEmpty())
        StrToFormPlacement(Placement, this);
    // With nothing stored, images are left out and mail addresses are excluded, the same state the
    // constructor sets up.
    checkIncludeImgSrc->setChecked(Tree->ReadBool(QStringLiteral("IncludeImgSrc"), false));
    checkExceptMailAddress->setChecked(Tree->ReadBool(QStringLiteral("ExceptMailAddress"), true));
    // Read while the ImportLink section is still the selected one, before the filter list is
    // looked up.
    const QString Filter = Tree->ReadString(QStringLiteral("FilterText"), QString());
    comboFilters->clear();
    TIniNode* List = nullptr;
    if (Tree->FindSection(SFilters, List))
        for (int I = 0; I < List->ChildCount(); ++I)
            comboFilters->addItem(Tree->GetIniChild(List, I)->Name);
    // Set last, because adding the first item to the emptied combo box puts that item's text into
    // the edit field.
    comboFilters->setEditText(Filter);
}

void TformImportLink::SaveSettings(TWendlarixOptions& Options) const
{
    const QString Placement = FormPlacementToStr(const_cast<TformImportLink*>(this));
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(SImportLinkSection);
    Tree->WriteString(QStringLiteral("Placement"), Placement);
    Tree->WriteBool(QStringLiteral("IncludeImgSrc"), checkIncludeImgSrc->isChecked());
    Tree->WriteBool(QStringLiteral("ExceptMailAddress"), checkExceptMailAddress->isChecked());
    Tree->WriteString(QStringLiteral("FilterText"), comboFilters->currentText());
    // The old list is emptied before it is written again; otherwise filters the user deleted would
    // remain in the settings.
    Tree->ClearSection(SFilters);
    TIniNode* List = Tree->OpenSection(SFilters);
    Tree->SetIniListSection(List, true);
    for (int I = 0; I < comboFilters->count(); ++I)
        Tree->AddNode(List, comboFilters->itemText(I));
}

// Returns before the page has answered; the dialog opens later, from the script's callback. Open
// is called at most once and only with a non-empty list. Options is kept as a plain pointer until
// then, so it has to outlive the request.
void RunImportLink(QWidget* Owner, QWebEnginePage* Page, TWendlarixOptions& Options,
                   std::function<void(const QStringList& URLs)> Open)
{
    if (!Page)
        return;
    // The owner and the page can both disappear before the answer arrives. The QPointers turn null
    // in that case, and the callback ends without a dialog.
    QPointer<QWidget> Window(Owner);
    QPointer<QWebEnginePage> Source(Page);
    TWendlarixOptions* O = &Options;
    // The script runs in the application world, apart from the page's own scripts: it sees the
    // same document but not the variables and functions those scripts define.
    Page->runJavaScript(CollectPageLinksScript, QWebEngineScript::ApplicationWorld,
                        [Window, Source, O, Open](const QVariant& Answer) {
                            if (!Window || !Source)
                                return;
                            GuardedCall([&] {
                                bool HasSelection = false;
                                std::vector<TFoundLink> All, Selected;
                                ParsePageLinks(Answer.toString(), HasSelection, All, Selected);
                                TformImportLink Dialog(Window);
                                Dialog.LoadSettings(*O);
                                const bool Ok = Dialog.Execute(Source->url().toString(), All, HasSelection, Selected);
                                // Saved after a cancel as well, so the placement, the options and
                                // edited filters are kept either way.
                                Dialog.SaveSettings(*O);
                                if (Ok && !Dialog.Result.isEmpty() && Open)
                                    Open(Dialog.Result);
                            });
                        });
}
