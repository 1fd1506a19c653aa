/*
 * Runs a paged options dialog whose ordinary controls come from a table of bindings. The
 * constructor makes the tree and one empty frame per page; BuildPage fills a frame on demand and,
 * once FOptions is set, LoadPage copies the stored values into it. OK goes through accept and
 * CheckValues, and only after the modal loop has ended does Execute call StoreControls to write
 * the built pages back. FBuilt tells which pages take part, and FControls maps binding names to
 * the widgets that loading, checking and storing share. ShowOptionsDialog wraps all this in a copy
 * of the live options.
 */
#include "browser/dialogs/SetupOption.h"

#include "Common/IniTrees.h"
#include "RUV/RuvImages.h"
#include "RUV/RuvStrings.h"
#include "browser/dialogs/SetupOptionLists.h"
#include "browser/dialogs/SetupOptionTable.h"
#include "browser/plugins/PluginHost.h"
#include "browser/window/MainServices.h"
#include "settings/OutsideBrowser.h"
#include "settings/WendlarixOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The strip above the work area: a dark gradient with the path of the shown page in white.
class TPageCaption : public QWidget {
public:
    // Text is called at each paint and its result is not kept, so the strip follows the tree as
    // long as update() is called after a change of page.
    TPageCaption(QWidget* Parent, std::function<QString()> Text) : QWidget(Parent), FText(std::move(Text))
    {
        setObjectName(QStringLiteral("pboxPageCaption"));
        setFixedHeight(18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        const QColor Face = palette().color(QPalette::Button);
        // The end colour is packed with blue in the high byte and red in the low one, the reverse
        // of QRgb: red 0x10, green 0x20 and blue 0x30 give 0x302010.
        GradientRect(P, rect(), 0x000000, uint32_t(Face.blue() << 16 | Face.green() << 8 | Face.red()), 0x808080, 2);
        P.setPen(Qt::white);
        P.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FText());
    }

private:
    std::function<QString()> FText;
};

// Notes shown under a control, by control name.
QString NoteOf(const QString& Control)
{
    if (Control == u"editGeneralMailerParams")
        return QStringLiteral("%M = メールアドレス\n※ パスを空にすると mailto: を無視できます");
    if (Control == u"editAddressBarExternalBrowser" || Control == u"editBrowserExternalBrowser")
        return QStringLiteral("※パスが指定されないときは「標準のブラウザ」が使われます");
    return QString();
}

// Hints of check boxes, by control name.
QString HintOf(const QString& Control)
{
    if (Control == u"checkBrowserUseLinkTarget")
        return QStringLiteral("サイトのターゲット指定に基づいてウィンドウを開きます");
    if (Control == u"checkBrowserUseFlatScrollBar")
        return QStringLiteral("フラットなスクロールバーを使用します。");
    if (Control == u"checkBrowserDispProxyToCaption")
        return QStringLiteral("タイトルバーに現在選択されているプロキシを表示します。インターネットオプションやダイレク"
                              "トに接続の時は表示されません。");
    return QString();
}

// Finds the node of a binding's key, writing the key with an empty value when it is missing;
// callers use the result without a null check. Loading a page can therefore add keys to the option
// set it was handed. The tree's selected section is changed on the way, so code that relies on the
// selection has to select again after a call.
TIniNode* KeyOf(TWendlarixOptions& Options, const TOptionBinding& B)
{
    TIniTree* Tree = Options.Tree();
    Tree->SelectSection(QString::fromUtf16(B.Section));
    TIniNode* Node = Tree->GetKey(QString::fromUtf16(B.Key));
    return Node ? Node : Tree->WriteValue(QString::fromUtf16(B.Key), QString());
}

// The caption comes back as the table holds it, "(&X)" marks included: the check boxes and buddy
// labels need them for their shortcuts. CheckValues strips them itself for its messages.
QString PlainCaption(const char16_t* Caption)
{
    QString S = QString::fromUtf16(Caption);
    return S;
}

}  // namespace

TformSetupOption::TformSetupOption(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("formSetupOption"));
    setWindowTitle(QStringLiteral("オプション設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // These hooks are defaults that can be replaced after construction, so the code below calls
    // them through the members at the time of use. An empty hook is checked for before each call.
    IsDefaultBrowser = [] { return IsProgramDefaultBrowser(); };
    SetDefaultBrowser = [](bool Register) {
        if (Register)
            RegisterProgramAsDefaultBrowser();
        else
            UnregisterProgramAsDefaultBrowser();
    };
    ShowError = [this](const QString& Text) { QMessageBox::warning(this, windowTitle(), Text); };
    ChooseProgram = [this](const QString& Title, const QString& StartDir) {
        return QFileDialog::getOpenFileName(this, Title, StartDir, QStringLiteral("実行ファイル (*)"));
    };

    auto* Root = new QVBoxLayout(this);
    auto* Body = new QHBoxLayout;
    Root->addLayout(Body);
    vtPages = new QTreeWidget(this);
    vtPages->setObjectName(QStringLiteral("vtPages"));
    vtPages->setHeaderHidden(true);
    vtPages->setFixedWidth(177);
    vtPages->setMinimumHeight(374);
    // The user cannot collapse a branch, so the expandAll in BuildPages keeps every page in reach.
    vtPages->setItemsExpandable(false);
    Body->addWidget(vtPages);
    auto* Right = new QVBoxLayout;
    Body->addLayout(Right, 1);
    pboxPageCaption = new TPageCaption(this, [this] { return CaptionPath(); });
    Right->addWidget(pboxPageCaption);
    panelWorkArea = new QStackedWidget(this);
    panelWorkArea->setObjectName(QStringLiteral("panelWorkArea"));
    // The pages are built as they are shown, so the work area cannot take the size of the
    // largest: it is as wide and as tall as the widest and the tallest page (the first one) need
    // in the dialog's font, so that the dialog keeps one size whichever page it opens on.
    panelWorkArea->setMinimumSize(46 * fontMetrics().height(), 37 * fontMetrics().height());
    Right->addWidget(panelWorkArea, 1);
    auto* Bevel = new QFrame(this);
    Bevel->setFrameShape(QFrame::HLine);
    Bevel->setFrameShadow(QFrame::Sunken);
    Root->addWidget(Bevel);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* B : {btnOK, btnCancel}) {
        B->setMinimumSize(91, 21);
        Buttons->addWidget(B);
    }
    Root->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, this, &TformSetupOption::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TformSetupOption::reject);

    // Without the main services or a data path no files are reported, and the list then shows just
    // the names the options already enable.
    FoundPlugins = [] {
        TMainServices* S = MainServices();
        return S && !S->DataPath().isEmpty() ? FoundPluginNames(PluginFolder(S->DataPath())) : QStringList();
    };
    FLists = new TOptionListEditors(this, [this](int I) { return Page(I); });
    FLists->Confirm = [this](const QString& Text) {
        return QMessageBox::question(this, QStringLiteral("確認"), Text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    BuildPages();
    // Connected after BuildPages, so that no change of current item while the tree is being filled
    // can reach vtPagesFocusChanged before FBuilt and the frames are complete.
    connect(vtPages, &QTreeWidget::currentItemChanged, this, [this] { vtPagesFocusChanged(); });
}

TformSetupOption::~TformSetupOption() = default;

// One index serves for the page table, FNodes, FBuilt and the stacked widget, because all are
// filled in the same order; the tree item carries it in its user data. A parent has to stand
// before its children in the table, since its node is read from FNodes while that is still
// growing: an entry with Parent 0 hangs under the first node.
void TformSetupOption::BuildPages()
{
    const auto& Pages = OptionPages();
    for (size_t I = 0; I < Pages.size(); ++I) {
        const TOptionPage& P = Pages[I];
        auto* Item = P.Parent < 0 ? new QTreeWidgetItem(vtPages) : new QTreeWidgetItem(FNodes[size_t(P.Parent)]);
        Item->setText(0, QString::fromUtf16(P.Caption));
        Item->setData(0, Qt::UserRole, int(I));
        FNodes.push_back(Item);
        auto* W = new QWidget;
        W->setObjectName(QString::fromLatin1(P.Name));
        new QVBoxLayout(W);
        panelWorkArea->addWidget(W);
    }
    FBuilt.assign(Pages.size(), false);
    vtPages->expandAll();
}

// Fills the frame in a fixed order: the bound controls in table order, the extras of single pages,
// the list editors, then the stretch. A bad index or a page already built returns at once, so
// callers need not check first.
void TformSetupOption::BuildPage(int Index)
{
    if (Index < 0 || Index >= int(FBuilt.size()) || FBuilt[size_t(Index)])
        return;
    // Set before anything is built, so a nested call for the same page returns instead of making a
    // second set of controls.
    FBuilt[size_t(Index)] = true;
    QWidget* P = Page(Index);
    // Children made inside a page on screen would stay hidden; made while it is hidden, they
    // show with it.
    const bool OnScreen = P->isVisible();
    if (OnScreen)
        P->hide();
    for (const TOptionBinding& B : OptionBindings())
        if (B.Page == Index)
            BuildBinding(B);
    if (Index == 0)
        BuildPluginList();
    if (Index == 17) {
        // Bound to nothing, as it always was.
        auto* Hidden = new QCheckBox(QStringLiteral("ブックマークメニューに 「このフォルダを開く」 を追加する(&F)"), P);
        Hidden->hide();
    }
    FLists->BuildPage(Index);
    // The stretch goes in last and takes the spare height, which keeps the controls together at
    // the top.
    static_cast<QVBoxLayout*>(P->layout())->addStretch(1);
    if (OnScreen)
        P->show();
    // Before Execute there is no option set to load from. A page built that early, by Control for
    // instance, is loaded by the loop in Execute.
    if (FOptions)
        LoadPage(Index);
}

bool TformSetupOption::PageBuilt(int Index) const
{
    return Index >= 0 && Index < int(FBuilt.size()) && FBuilt[size_t(Index)];
}

// Makes the widget for one binding and files it in FControls under the binding's name.
// LoadBinding, CheckValues and StoreControls fetch it from there and cast it by B.Kind without a
// check, so a change of widget class for a kind has to be made in those methods too.
void TformSetupOption::BuildBinding(const TOptionBinding& B)
{
    QWidget* P = Page(B.Page);
    auto* Layout = static_cast<QVBoxLayout*>(P->layout());
    const QString Name = QString::fromLatin1(B.Control);
    if (const TOptionGroup* G = OptionGroupOf(Name)) {
        // The first binding of a group creates the box and later ones find it by object name, so
        // the box stands where its first member comes in the table.
        auto* Box = P->findChild<QGroupBox*>(QString::fromLatin1(G->Name));
        if (!Box) {
            Box = new QGroupBox(QString::fromUtf16(G->Caption), P);
            Box->setObjectName(QString::fromLatin1(G->Name));
            new QVBoxLayout(Box);
            Layout->addWidget(Box);
        }
        Layout = static_cast<QVBoxLayout*>(Box->layout());
    }
    QWidget* Control = nullptr;
    auto Row = [&](QWidget* W) {
        auto* H = new QHBoxLayout;
        auto* Label = new QLabel(PlainCaption(B.Caption), P);
        // The buddy link lets the shortcut in the label's caption move the focus to the field.
        Label->setBuddy(W);
        H->addWidget(Label);
        H->addWidget(W, 1);
        Layout->addLayout(H);
        return H;
    };
    switch (B.Kind) {
    case TBindKind::Check:
        Control = new QCheckBox(PlainCaption(B.Caption), P);
        Layout->addWidget(Control);
        break;
    case TBindKind::Integer: {
        auto* E = new QLineEdit(P);
        E->setAlignment(Qt::AlignRight);
        E->setMaximumWidth(100);
        Control = E;
        Row(E)->addStretch(1);
        break;
    }
    case TBindKind::Text:
        Control = new QLineEdit(P);
        Row(Control);
        break;
    case TBindKind::Path: {
        Control = new QLineEdit(P);
        QHBoxLayout* H = Row(Control);
        // The home page gets two fill-in buttons in place of the program picker. CurrentAddress is
        // looked up at the click, so it may be set after the constructor, as ExecuteOptionsDialog
        // does; an empty address leaves the field as it is.
        if (Name == u"editBrowserHomePage") {
            auto* Current = new QPushButton(QStringLiteral("現在のページ(&A)"), P);
            Current->setObjectName(QStringLiteral("btnBrowserSetHomePageCurrent"));
            auto* Blank = new QPushButton(QStringLiteral("空白ページ(&B)"), P);
            Blank->setObjectName(QStringLiteral("btnBrowserSetHomePageBlank"));
            H->addWidget(Current);
            H->addWidget(Blank);
            auto* Edit = static_cast<QLineEdit*>(Control);
            connect(Current, &QPushButton::clicked, this, [this, Edit] {
                const QString Address = CurrentAddress ? CurrentAddress() : QString();
                if (!Address.isEmpty())
                    Edit->setText(Address);
            });
            connect(Blank, &QPushButton::clicked, this, [Edit] { Edit->setText(QStringLiteral("about:blank")); });
        } else {
            auto* Button = new QPushButton(QStringLiteral("..."), P);
            Button->setObjectName(Name + QStringLiteral("Button"));
            Button->setMaximumWidth(30);
            H->addWidget(Button);
            // Every path that reaches this branch counts as an external browser except the
            // mailer's, which changes the title and the start folder in ChooseProgramFor.
            const bool External = Name != u"editGeneralMailerPath";
            connect(Button, &QPushButton::clicked, this, [this, Name, External] { ChooseProgramFor(Name, External); });
        }
        break;
    }
    case TBindKind::Choice: {
        auto* Combo = new QComboBox(P);
        // The option stores the position in this list: "a|b|c" gives 0, 1 and 2. Reordering the
        // items in the table would change what already stored numbers mean.
        Combo->addItems(QString::fromUtf16(B.Items).split(u'|'));
        Control = Combo;
        Row(Combo)->addStretch(1);
        break;
    }
    case TBindKind::Lines:
        Control = new QPlainTextEdit(P);
        static_cast<QPlainTextEdit*>(Control)->setLineWrapMode(QPlainTextEdit::NoWrap);
        Layout->addWidget(Control, 1);
        break;
    }
    Control->setObjectName(Name);
    Control->setToolTip(HintOf(Name));
    FControls[Name] = Control;
    if (const QString Note = NoteOf(Name); !Note.isEmpty())
        Layout->addWidget(new QLabel(Note, P));
    // This box is made beside the mailer parameters and has no option key behind it:
    // AskDefaultBrowser fills it from the desktop and StoreControls acts on it. Those methods use
    // the pointer once page 0 is built, so the mailer binding has to stay on that page.
    if (Name == u"editGeneralMailerParams") {
        checkBrowserSetDefaultBrowser = new QCheckBox(QStringLiteral("標準のブラウザに設定する(&D)"), P);
        checkBrowserSetDefaultBrowser->setObjectName(QStringLiteral("checkBrowserSetDefaultBrowser"));
        Layout->addWidget(checkBrowserSetDefaultBrowser);
        FControls[checkBrowserSetDefaultBrowser->objectName()] = checkBrowserSetDefaultBrowser;
    }
}

// The plug-ins of the first page: one row per file found, ticked when General.Plugins lists
// it; a listed file that is not there keeps its row, so OK does not forget it.
void TformSetupOption::BuildPluginList()
{
    QWidget* P = Page(0);
    auto* Group = new QGroupBox(QStringLiteral("プラグイン(&G)"), P);
    Group->setObjectName(QStringLiteral("groupGeneralPlugins"));
    auto* Layout = new QVBoxLayout(Group);
    listGeneralPlugins = new QListWidget(Group);
    listGeneralPlugins->setObjectName(QStringLiteral("listGeneralPlugins"));
    listGeneralPlugins->setMaximumHeight(90);
    Layout->addWidget(listGeneralPlugins);
    Layout->addWidget(new QLabel(QStringLiteral("※ チェックしたプラグインが次回の起動時から読み込まれます"), Group));
    static_cast<QVBoxLayout*>(P->layout())->addWidget(Group);
    // Filed by name like a bound control, so Control finds it, though its rows are loaded and
    // stored by methods of their own.
    FControls[listGeneralPlugins->objectName()] = listGeneralPlugins;
}

// Needs page 0 built and FOptions set. Rows are the files found, followed by enabled names that
// were not found: found A and B with B and C enabled gives A unticked, B ticked and C ticked. The
// list is cleared first because Execute may load a page that was loaded before.
void TformSetupOption::LoadPluginList()
{
    listGeneralPlugins->clear();
    const QStringList Enabled = EnabledPluginNames(*FOptions);
    QStringList Names = FoundPlugins ? FoundPlugins() : QStringList();
    for (const QString& Name : Enabled)
        if (!Names.contains(Name))
            Names.append(Name);
    for (const QString& Name : Names) {
        auto* Item = new QListWidgetItem(Name, listGeneralPlugins);
        Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        Item->setCheckState(Enabled.contains(Name) ? Qt::Checked : Qt::Unchecked);
    }
}

void TformSetupOption::StorePluginList()
{
    QStringList Enabled;
    for (int I = 0; I < listGeneralPlugins->count(); ++I)
        if (listGeneralPlugins->item(I)->checkState() == Qt::Checked)
            Enabled.append(listGeneralPlugins->item(I)->text());
    // An untouched list leaves the section as it was written.
    if (Enabled != EnabledPluginNames(*FOptions))
        SetEnabledPluginNames(*FOptions, Enabled);
}

QWidget* TformSetupOption::Page(int Index) const
{
    return panelWorkArea->widget(Index);
}

// The map answers for the bound controls; the search through the child widgets covers those
// created without an entry in it, as long as they have an object name.
QWidget* TformSetupOption::FindControl(const QString& Name) const
{
    const auto It = FControls.find(Name);
    if (It != FControls.end())
        return It->second;
    return findChild<QWidget*>(Name);
}

// A name bound to page 3 builds page 3 alone. A name in no binding may belong to a list editor,
// whose page cannot be told from the table, so all pages are built before the second search.
QWidget* TformSetupOption::Control(const QString& Name)
{
    if (QWidget* W = FindControl(Name))
        return W;
    const auto& Bindings = OptionBindings();
    const auto Bound = std::find_if(Bindings.begin(), Bindings.end(),
                                    [&](const TOptionBinding& B) { return Name == QLatin1String(B.Control); });
    for (int I = 0; I < int(FBuilt.size()); ++I)
        if (Bound == Bindings.end() || Bound->Page == I)
            BuildPage(I);
    return FindControl(Name);
}

int TformSetupOption::GetActivePageIndex() const
{
    return panelWorkArea->currentIndex();
}

// An index outside the tree, such as a remembered page that no longer exists, falls back to page
// 0.
void TformSetupOption::SetActivePageIndex(int Index)
{
    if (Index < 0 || Index >= int(FNodes.size()))
        Index = 0;
    vtPages->setCurrentItem(FNodes[size_t(Index)]);
    FNodes[size_t(Index)]->setSelected(true);
    // Called directly because setCurrentItem sends no signal when the item is already current. If
    // the signal did come, this second pass finds the page built and shown and merely repaints the
    // caption.
    vtPagesFocusChanged();
}

void TformSetupOption::vtPagesFocusChanged()
{
    QTreeWidgetItem* Item = vtPages->currentItem();
    if (!Item)
        return;
    const int Index = Item->data(0, Qt::UserRole).toInt();
    // Built before the switch, so the page comes up with its controls and values in place.
    BuildPage(Index);
    if (Index != panelWorkArea->currentIndex())
        panelWorkArea->setCurrentIndex(Index);
    // The strip reads CaptionPath when it paints, so it has to be repainted for the new path.
    pboxPageCaption->update();
}

QString TformSetupOption::CaptionPath() const
{
    QStringList Parts;
    // Climbs from the current item to the top level, so each caption is put in front of those
    // already taken.
    for (QTreeWidgetItem* Item = vtPages->currentItem(); Item; Item = Item->parent())
        Parts.prepend(Item->text(0));
    return Parts.join(QStringLiteral(" > "));
}

// Lets the user pick a program for a path field. An external browser's text is trimmed first, even
// if the user then cancels, and an empty field starts in /usr/bin; the mailer starts from its text
// as it stands and passes an empty title. An empty answer leaves the field's text alone.
void TformSetupOption::ChooseProgramFor(const QString& EditName, bool ExternalBrowser)
{
    auto* Edit = qobject_cast<QLineEdit*>(Control(EditName));
    if (!Edit)
        return;
    QString Start;
    QString Title;
    if (ExternalBrowser) {
        Edit->setText(Edit->text().trimmed());
        Title = QStringLiteral("外部ブラウザを指定する");
        Start = Edit->text().isEmpty() ? QStringLiteral("/usr/bin") : Edit->text();
    } else {
        Start = Edit->text();
    }
    const QString Chosen = ChooseProgram ? ChooseProgram(Title, Start) : QString();
    if (!Chosen.isEmpty())
        Edit->setText(Chosen);
}

// Expects the page to be built and FOptions to be set, since the controls and the option set are
// used without a check.
void TformSetupOption::LoadPage(int Index)
{
    for (const TOptionBinding& B : OptionBindings())
        if (B.Page == Index)
            LoadBinding(B);
    if (Index == 0) {
        // The desktop answers through a program of its own, which takes longer than building
        // the dialog: asked once the dialog is painted. Input that comes meanwhile waits for it.
        FDefaultBrowserBox = TDefaultBrowserBox::AskAfterPaint;
        // A dialog not yet shown is painted when it appears; one already on screen might not be
        // painted again soon, so a paint is requested to start the question.
        if (isVisible())
            update();
        LoadPluginList();
    }
}

void TformSetupOption::paintEvent(QPaintEvent* Event)
{
    QDialog::paintEvent(Event);
    if (FDefaultBrowserBox != TDefaultBrowserBox::AskAfterPaint)
        return;
    // The state moves on before the call is queued, so further paints do not queue the question
    // again. The queued call runs from the event loop after this paint has returned, which keeps
    // the slow answer out of painting.
    FDefaultBrowserBox = TDefaultBrowserBox::Asking;
    QMetaObject::invokeMethod(
        this, [this] { AskDefaultBrowser(); }, Qt::QueuedConnection);
}

// A missing hook counts as "not the default browser". The state becomes Answered only once the box
// holds the reply, and from then on StoreControls may act on the box.
void TformSetupOption::AskDefaultBrowser()
{
    checkBrowserSetDefaultBrowser->setChecked(IsDefaultBrowser && IsDefaultBrowser());
    FDefaultBrowserBox = TDefaultBrowserBox::Answered;
}

// The inverse of the switch in StoreControls: each kind has to be read here in the form in which
// it is written there.
void TformSetupOption::LoadBinding(const TOptionBinding& B)
{
    TWendlarixOptions& O = *FOptions;
    QWidget* W = FControls[QString::fromLatin1(B.Control)];
    switch (B.Kind) {
    case TBindKind::Check:
        static_cast<QCheckBox*>(W)->setChecked(KeyOf(O, B)->GetAsBoolean());
        break;
    case TBindKind::Integer:
    case TBindKind::Text:
    case TBindKind::Path:
        static_cast<QLineEdit*>(W)->setText(KeyOf(O, B)->Value);
        break;
    case TBindKind::Choice: {
        auto* Combo = static_cast<QComboBox*>(W);
        // With three items, a stored 2 selects the last one, while a stored 3 or text that is no
        // number ends as -1. StoreControls skips -1, which leaves the stored value untouched.
        int32_t N = -1;
        // A stored index outside the list shows no item, and OK then keeps it.
        if (!WideTryStrToInt(KeyOf(O, B)->Value, N) || N < 0 || N >= Combo->count())
            N = -1;
        Combo->setCurrentIndex(N);
        break;
    }
    case TBindKind::Lines: {
        // For this kind the section names a whole list of lines, not a key, so KeyOf is not used.
        TWideStringList* List = OptionSideList(O, QString::fromUtf16(B.Section));
        QStringList Lines;
        for (int I = 0; I < List->Count(); ++I)
            Lines << List->Strings(I);
        static_cast<QPlainTextEdit*>(W)->setPlainText(Lines.join(u'\n'));
        break;
    }
    }
}

// Goes through the bindings in table order and stops at the first integer that does not parse or
// lies outside Min to Max, both ends included. As a side effect it brings that field's page to the
// front.
QString TformSetupOption::CheckValues()
{
    for (const TOptionBinding& B : OptionBindings()) {
        // A page that was never built has no control in FControls to read.
        if (B.Kind != TBindKind::Integer || !PageBuilt(B.Page))
            continue;
        auto* Edit = static_cast<QLineEdit*>(FControls[QString::fromLatin1(B.Control)].data());
        int32_t N = 0;
        const bool Number = WideTryStrToInt(Edit->text().trimmed(), N);
        if (Number && N >= B.Min && N <= B.Max)
            continue;
        // The page comes forward before the focus is set, so the selected text is visible and
        // typing replaces it.
        SetActivePageIndex(B.Page);
        Edit->setFocus();
        Edit->selectAll();
        // Takes the shortcut mark and a closing colon, half or full width, out of the caption:
        // "幅(&W):" appears in the message as "幅".
        static const QRegularExpression Accel(QStringLiteral(R"(\(&.\)|[:：]\s*$)"));
        const QString Label = QString::fromUtf16(B.Caption).remove(Accel).trimmed();
        // A binding with the full int range has no limits worth showing, so the message asks just
        // for an integer.
        if (B.Min == INT_MIN && B.Max == INT_MAX)
            return QStringLiteral("「%1」には整数を入力してください。").arg(Label);
        return QStringLiteral("「%1」には %2 から %3 までの整数を入力してください。").arg(Label).arg(B.Min).arg(B.Max);
    }
    return QString();
}

// Writes the built pages to the option set; a page not built keeps its stored values. Execute
// calls it after accept has let the values through, and the ranges are not checked again here.
void TformSetupOption::StoreControls()
{
    TWendlarixOptions& O = *FOptions;
    for (const TOptionBinding& B : OptionBindings()) {
        if (!PageBuilt(B.Page))
            continue;
        QWidget* W = FControls[QString::fromLatin1(B.Control)];
        switch (B.Kind) {
        case TBindKind::Check:
            KeyOf(O, B)->SetAsBoolean(static_cast<QCheckBox*>(W)->isChecked());
            break;
        case TBindKind::Integer: {
            int32_t N = 0;
            // Text that does not parse leaves the stored number alone, which matters when this is
            // called without CheckValues.
            if (WideTryStrToInt(static_cast<QLineEdit*>(W)->text().trimmed(), N))
                KeyOf(O, B)->SetAsInteger(N);
            break;
        }
        case TBindKind::Text:
            // Free text is stored exactly as typed, whereas the path kind below is passed through
            // TrimBlanks.
            KeyOf(O, B)->Value = static_cast<QLineEdit*>(W)->text();
            break;
        case TBindKind::Path:
            KeyOf(O, B)->Value = TrimBlanks(static_cast<QLineEdit*>(W)->text());
            break;
        case TBindKind::Choice:
            if (const int N = static_cast<QComboBox*>(W)->currentIndex(); N >= 0)
                KeyOf(O, B)->SetAsInteger(N);
            break;
        case TBindKind::Lines: {
            TWideStringList* List = OptionSideList(O, QString::fromUtf16(B.Section));
            // The list is emptied and refilled from the editor. Blank lines are dropped, but kept
            // lines are not trimmed: "a", an empty line and " b" store "a" and " b".
            List->Clear();
            for (const QString& Line : static_cast<QPlainTextEdit*>(W)->toPlainText().split(u'\n'))
                if (!Line.trimmed().isEmpty())
                    List->Add(Line);
            break;
        }
        }
    }
    // Called whether or not any list page was built. The early return below concerns only the
    // plug-ins and the default-browser box of page 0.
    FLists->Store(O);
    if (!PageBuilt(0))
        return;
    StorePluginList();
    // Until the answer arrives the box is merely unticked by default, and acting on it would read
    // as a wish to remove the registration.
    if (FDefaultBrowserBox != TDefaultBrowserBox::Answered)
        return;
    // Registered or removed only when the box differs from what the desktop says at this moment.
    const bool Wanted = checkBrowserSetDefaultBrowser->isChecked();
    if (IsDefaultBrowser && SetDefaultBrowser && Wanted != IsDefaultBrowser())
        SetDefaultBrowser(Wanted);
}

// Returning without QDialog::accept keeps the dialog open, with CheckValues having already moved
// to the bad field. Nothing is stored here; that waits until exec has returned in Execute.
void TformSetupOption::accept()
{
    const QString Error = CheckValues();
    if (!Error.isEmpty()) {
        if (ShowError)
            ShowError(Error);
        return;
    }
    QDialog::accept();
}

// FOptions and the list editors are set up before the page is chosen, because showing it may build
// it, and BuildPage loads values only when FOptions is set. The pointer is kept after the return,
// so Options has to outlive any later use of this dialog.
bool TformSetupOption::Execute(TWendlarixOptions& Options, int& PageIndex)
{
    FOptions = &Options;
    FLists->Load(Options);
    // Pages built before this call, or loaded by an earlier Execute, take their values from the
    // set handed in now; the others are loaded when they are built.
    for (int I = 0; I < int(FBuilt.size()); ++I)
        if (FBuilt[size_t(I)])
            LoadPage(I);
    SetActivePageIndex(PageIndex);
    vtPages->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    PageIndex = GetActivePageIndex();
    StoreControls();
    return true;
}

bool ShowOptionsDialog(QWidget* Parent, TWendlarixOptions& Live, int& PageIndex,
                       std::function<QString()> CurrentAddress)
{
    // The dialog works on Copy alone, so leaving on Cancel drops the list editors' immediate
    // changes too. Live is assigned only after OK.
    TWendlarixOptions Copy;
    Copy.AssignOptions(&Live);
    if (!ExecuteOptionsDialog(Parent, Copy, PageIndex, std::move(CurrentAddress)))
        return false;
    Live.AssignOptions(&Copy);
    return true;
}

bool ExecuteOptionsDialog(QWidget* Parent, TWendlarixOptions& Copy, int& PageIndex,
                          std::function<QString()> CurrentAddress)
{
    TformSetupOption Dialog(Parent);
    Dialog.CurrentAddress = std::move(CurrentAddress);
    // A check supplied with the option set replaces the constructor's default; an empty one leaves
    // the default in place. This has to happen before Execute, whose first paint may already lead
    // to the question.
    if (Copy.IsDefaultBrowser)
        Dialog.IsDefaultBrowser = Copy.IsDefaultBrowser;
    return Dialog.Execute(Copy, PageIndex);
}
