/*
 * Fills a property form from one bookmark node and writes the node back only when the form is
 * accepted. Prepare casts the node to its more specific kinds; the pointers that come out null
 * decide which fields are disabled, hidden or skipped, there and in Store. Between the two, the
 * click handlers change widgets and working members such as the icon bytes, the name colour and
 * the kept keyword editor. Store relies on the pointers Prepare has set, so it has to follow it.
 * The icon file, colour and keyword dialogs run through replaceable function members.
 */
#include "bookmarks/editor/BookmarkItemEditor.h"

#include "RUV/RuvDateTime.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvImages.h"
#include "RUV/RuvStrings.h"
#include "bookmarks/BookmarkServices.h"
#include "bookmarks/BookmarkTrees.h"
#include "bookmarks/editor/KeywordEditor.h"
#include "controls/IconObjs.h"
#include "controls/SelEdit.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A value of 0 stands for no date and gives an empty text, so a bookmark never visited shows a
// blank instead of the date type's zero day.
QString DateText(double Value)
{
    return Value != 0 ? DateTimeToISOText(1, Value) : QString();
}

// TColor keeps red in the lowest byte: 0xFF8040 gives red 0x40 = 64, green 0x80 = 128, blue 0xFF =
// 255. ColorToRGB comes first because system colours such as clWindow are not plain RGB values.
QColor ToQColor(TColor C)
{
    const TColor RGB = ColorToRGB(C);
    return QColor(int(RGB & 0xFF), int((RGB >> 8) & 0xFF), int((RGB >> 16) & 0xFF));
}

// The 16 x 16 picture of an .ico file's bytes, null when they hold none.
QImage IconImage(const QByteArray& Bytes)
{
    TMemoryStream S(Bytes);
    TAdvancedIcon Icon;
    if (Bytes.isEmpty() || !LoadIconFromStream(S, 16, 16, Icon, false))
        return QImage();
    return Icon.Image();
}

// Holds no picture of its own: each paint asks the dialog for ShownIcon, so after a change of the
// icon or the visited state an update() of the box is enough. The dialog is not owned; the box
// sits in its widget tree and goes with it.
class TIconBox : public QWidget {
public:
    TIconBox(TformBookmarkItemEdit* Owner, QWidget* Parent) : QWidget(Parent), FOwner(Owner) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        P.drawImage(rect(), FOwner->ShownIcon());
    }

private:
    TformBookmarkItemEdit* FOwner;
};

}  // namespace

TformBookmarkItemEdit::TformBookmarkItemEdit(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("プロパティ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(580, 313);

    editName = new QLineEdit(this);
    editName->setContextMenuPolicy(Qt::CustomContextMenu);
    pmenuEditName = new QMenu(this);
    QAction* PickColor = pmenuEditName->addAction(QStringLiteral("色を指定する(&S)..."));
    pmenuEditName->addSeparator();
    QAction* NoColor = pmenuEditName->addAction(QStringLiteral("背景色なし"));
    editLocation = new QLineEdit(this);
    editKeywords = new TSelectionEdit(this);
    editKeywords->SetButtonType(btEllipses);
    editKeywords->SetEditStyle(esAlwaysShowBtn);
    // Read-only because the text only renders keyword ids; it changes through the button, and
    // Store does not read it back.
    editKeywords->setReadOnly(true);
    editDescription = new QPlainTextEdit(this);

    checkUseOptions = new QCheckBox(QStringLiteral("個別設定"), this);
    grpboxOptions = new QGroupBox(this);
    checkScript = new QCheckBox(QStringLiteral("スクリプトの実行"), grpboxOptions);
    checkJava = new QCheckBox(QStringLiteral("Java の実行"), grpboxOptions);
    checkRunActiveX = new QCheckBox(QStringLiteral("ActiveX の実行"), grpboxOptions);
    checkDownloadActiveX = new QCheckBox(QStringLiteral("ActiveX のダウンロード"), grpboxOptions);
    checkDownloadImage = new QCheckBox(QStringLiteral("画像のダウンロード"), grpboxOptions);
    checkSound = new QCheckBox(QStringLiteral("サウンドの再生"), grpboxOptions);
    checkVideo = new QCheckBox(QStringLiteral("ビデオの再生"), grpboxOptions);
    checkNavigateLock = new QCheckBox(QStringLiteral("ナビゲートロック"), grpboxOptions);
    editAutoUpdateInterval = new QSpinBox(grpboxOptions);
    // A QSpinBox stops at 99 by default and setValue clamps: without this range a stored 300 would
    // show as 99 in Prepare and be written back as 99 on OK.
    editAutoUpdateInterval->setRange(0, 1000000000);

    grpboxFavIcon = new QGroupBox(QStringLiteral("アイコン"), this);
    paintFavIcon = new TIconBox(this, grpboxFavIcon);
    btnFavIconChange = new QPushButton(QStringLiteral("変更"), grpboxFavIcon);
    grpboxVisitCount = new QGroupBox(QStringLiteral("訪問回数"), this);
    labelVisitCount = new QLabel(QStringLiteral("0"), grpboxVisitCount);
    btnVisitCountReset = new QPushButton(QStringLiteral("リセット"), grpboxVisitCount);
    grpboxAlias = new QGroupBox(QStringLiteral("エイリアス数"), this);
    labelAliasCount = new QLabel(QStringLiteral("0"), grpboxAlias);
    btnSelectAliases = new QPushButton(QStringLiteral("選択"), grpboxAlias);
    btnSelectAliases->setEnabled(false);
    labelLastVisitedCaption = new QLabel(QStringLiteral("最終訪問日: "), this);
    labelLastVisited = new QLabel(this);
    labelAddDate = new QLabel(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);

    // Layout: the fields on the left, the switches on the right, the counters and dates below.
    auto* Fields = new QGridLayout;
    Fields->addWidget(new QLabel(QStringLiteral("名前: "), this), 0, 0);
    Fields->addWidget(editName, 0, 1);
    Fields->addWidget(new QLabel(QStringLiteral("場所: "), this), 1, 0);
    Fields->addWidget(editLocation, 1, 1);
    Fields->addWidget(new QLabel(QStringLiteral("キーワード:"), this), 2, 0);
    Fields->addWidget(editKeywords, 2, 1);
    Fields->addWidget(new QLabel(QStringLiteral("説明: "), this), 3, 0, Qt::AlignTop);
    Fields->addWidget(editDescription, 3, 1);
    auto* Options = new QVBoxLayout(grpboxOptions);
    for (QCheckBox* B : {checkScript, checkJava, checkRunActiveX, checkDownloadActiveX, checkDownloadImage,
                         checkSound, checkVideo, checkNavigateLock})
        Options->addWidget(B);
    auto* Interval = new QHBoxLayout;
    Interval->addWidget(new QLabel(QStringLiteral("自動更新"), grpboxOptions));
    Interval->addWidget(editAutoUpdateInterval, 1);
    Interval->addWidget(new QLabel(QStringLiteral("秒"), grpboxOptions));
    Options->addLayout(Interval);
    auto* Right = new QVBoxLayout;
    Right->addWidget(checkUseOptions);
    Right->addWidget(grpboxOptions);
    auto* Top = new QHBoxLayout;
    Top->addLayout(Fields, 1);
    Top->addLayout(Right);

    auto* IconRow = new QHBoxLayout(grpboxFavIcon);
    IconRow->addWidget(paintFavIcon);
    IconRow->addWidget(btnFavIconChange);
    auto* CountRow = new QHBoxLayout(grpboxVisitCount);
    CountRow->addWidget(labelVisitCount, 1);
    CountRow->addWidget(btnVisitCountReset);
    auto* AliasRow = new QHBoxLayout(grpboxAlias);
    AliasRow->addWidget(labelAliasCount, 1);
    AliasRow->addWidget(btnSelectAliases);
    auto* Groups = new QHBoxLayout;
    Groups->addWidget(grpboxFavIcon);
    Groups->addWidget(grpboxVisitCount);
    Groups->addWidget(grpboxAlias);
    Groups->addStretch();
    auto* Dates = new QHBoxLayout;
    Dates->addWidget(labelLastVisitedCaption);
    Dates->addWidget(labelLastVisited);
    Dates->addSpacing(16);
    Dates->addWidget(new QLabel(QStringLiteral("作成日: "), this));
    Dates->addWidget(labelAddDate);
    Dates->addStretch();
    Dates->addWidget(btnOK);
    Dates->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top, 1);
    Layout->addLayout(Groups);
    Layout->addLayout(Dates);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFavIconChange, &QPushButton::clicked, this, [this] { btnFavIconChangeClick(); });
    connect(btnVisitCountReset, &QPushButton::clicked, this, [this] { btnVisitCountResetClick(); });
    editKeywords->OnButtonClick = [this](QObject*) { editKeywordsButtonClick(); };
    connect(editName, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { pmenuEditName->popup(editName->mapToGlobal(P)); });
    connect(PickColor, &QAction::triggered, this, [this] {
        TColor C = FNameColor;
        if (ChooseColor(C))
            SetNameColor(C);
    });
    // clWindow doubles as the mark for no background colour; ShowNameColor tests for exactly this
    // value.
    connect(NoColor, &QAction::triggered, this, [this] { SetNameColor(clWindow); });
    connect(editAutoUpdateInterval, &QSpinBox::editingFinished, this, [this] { AutoUpdateIntervalExit(); });

    ChooseIconFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("アイコンの変更"), QString(),
                                            QStringLiteral("アイコンファイル(*.ico) (*.ico);;すべてのファイル(*.*) (*)"));
    };
    ChooseColor = [this](TColor& Color) {
        const QColor C = QColorDialog::getColor(ToQColor(Color), this);
        if (!C.isValid())
            return false;
        // Packs the bytes in the order ToQColor unpacks them: red 64, green 128, blue 255 become
        // 0x40 | 0x8000 | 0xFF0000 = 0xFF8040.
        Color = TColor(C.red()) | TColor(C.green()) << 8 | TColor(C.blue()) << 16;
        return true;
    };
    RunKeywordEditor = [](TformKeywords& Editor) { return Editor.exec() == QDialog::Accepted; };
    // The switches need their height: the window grows past its smallest size to hold them.
    resize(std::max(580, sizeHint().width()), std::max(313, sizeHint().height()));
}

// Defined here and not in the header because FKeywords is a unique_ptr to TformKeywords, which the
// header only forward-declares; deleting it needs the complete type.
TformBookmarkItemEdit::~TformBookmarkItemEdit() = default;

bool TformBookmarkItemEdit::Execute(TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node)
{
    Prepare(Tree, Node);
    if (exec() != QDialog::Accepted)
        return false;
    Store();
    return true;
}

// The position in the array is the bit number in Securities, so reordering the entries would
// change the meaning of stored values: index 0 is the script box (0x01), index 4 the image box
// (0x10). Bit must be 0 to 6; it is not checked.
QCheckBox* TformBookmarkItemEdit::SecurityBox(int Bit) const
{
    QCheckBox* const Boxes[] = {checkScript, checkJava, checkRunActiveX, checkDownloadActiveX,
                                checkDownloadImage, checkSound, checkVideo};
    return Boxes[Bit];
}

void TformBookmarkItemEdit::Prepare(TBookmarkMenuTree* Tree, TBaseBookmarkNode* Node)
{
    FTree = Tree;
    FNode = Node;
    // Both casts may fail: FNode2 is null for a separator, FItem for a separator or a folder. The
    // kind-dependent steps here and in Store test these pointers.
    FNode2 = dynamic_cast<TBaseBookmarkNode2*>(Node);
    FItem = dynamic_cast<TBookmarkItemNode*>(Node);
    // Drops what an earlier run may have left, so that keywords or icon bytes of another node
    // cannot reach this one through Store.
    FKeywords.reset();
    FWorkingIcon.clear();
    FIconChanged = false;

    if (!FNode2) {  // a separator
        editKeywords->setEnabled(false);
        checkUseOptions->setEnabled(false);
        grpboxOptions->setEnabled(false);
    }
    if (!FItem) {
        editLocation->setEnabled(false);
        grpboxFavIcon->hide();
        grpboxVisitCount->hide();
        grpboxAlias->hide();
        labelLastVisitedCaption->hide();
        labelLastVisited->hide();
    } else {
        editLocation->setText(FItem->Href);
        grpboxFavIcon->show();
        // Bytes that do not decode to a picture are treated like a missing icon: the page picture
        // shows and the button keeps offering a choice. FIconChanged stays false, so an untouched
        // dialog leaves even such bytes in the node.
        if (FItem->HasIcon() && !FItem->GetIcon()->Empty() && !IconImage(FItem->GetIcon()->Bytes()).isNull()) {
            FWorkingIcon = FItem->GetIcon()->Bytes();
            btnFavIconChange->setText(QStringLiteral("クリア"));
        }
        labelVisitCount->setText(QString::number(FItem->VisitCount));
        btnVisitCountReset->setEnabled(FItem->VisitCount > 0);
        const size_t Aliases = Tree ? FindAliases(Tree, FItem->Id).size() : 0;
        if (Aliases > 0) {
            labelAliasCount->setText(QString::number(Aliases));
            btnSelectAliases->setEnabled(true);
        }
        labelLastVisited->setText(DateText(FItem->Visited));
        FNeverVisited = FItem->Visited == 0;
        // Kept apart from the labels so that a second click on the reset button can bring both
        // back.
        FVisitCountAtOpen = FItem->VisitCount;
        FVisitedAtOpen = FItem->Visited;
    }
    if (FNode2) {
        TKeywordTree* Keywords = Tree ? Tree->GetRootNode()->KeywordTree() : nullptr;
        editKeywords->setText(Keywords ? Keywords->GetKeywordsText(FNode2->Keywords) : QString());
        checkUseOptions->setChecked(FNode2->UseOptions);
        // Securities 0x05, for example, has bits 0 and 2 set and ticks the script box and the
        // run-ActiveX box, leaving the other five clear.
        for (int Bit = 0; Bit < 7; ++Bit)
            SecurityBox(Bit)->setChecked(FNode2->Securities & (1u << Bit));
        checkNavigateLock->setChecked(FNode2->NavigateLock);
        editAutoUpdateInterval->setValue(FNode2->AutoUpdateInterval);
    }
    editName->setText(Node->GetCaption());
    FNameColor = Node->BgColor;
    ShowNameColor();
    editDescription->setPlainText(Node->Desc);
    labelAddDate->setText(DateText(Node->Added));
    paintFavIcon->update();
}

void TformBookmarkItemEdit::Store()
{
    if (!FNode)
        return;
    FNode->SetCaption(DecodeHTMLEntities(editName->text()));
    if (FItem) {
        FItem->Href = TrimBlanks(DecodeHTMLEntities(editLocation->text()));
        // The icon is written only after a click changed it; empty working bytes then mean it was
        // cleared, and the node's icon is freed.
        if (FIconChanged) {
            if (!FWorkingIcon.isEmpty())
                FItem->GetIcon()->LoadFromBytes(FWorkingIcon);
            else
                FItem->FreeIcon();
        }
        // The label itself carries the count from Prepare or the reset button to here, so its text
        // must stay a bare number: toInt gives 0 for text it cannot read, and 0 also clears the
        // visit date.
        FItem->VisitCount = labelVisitCount->text().toInt();
        if (FItem->VisitCount == 0)
            FItem->Visited = 0;
    }
    if (FNode2) {
        // The keyword editor's changes (the file's keywords and this node's ids) come now.
        if (FKeywords)
            FKeywords->Apply();
        FNode2->UseOptions = checkUseOptions->isChecked();
        FNode2->NavigateLock = checkNavigateLock->isChecked();
        TBrowserSecurities S = 0;
        for (int Bit = 0; Bit < 7; ++Bit)
            if (SecurityBox(Bit)->isChecked())
                S |= TBrowserSecurities(1u << Bit);
        FNode2->Securities = S;
        // Store may run while the spin box has not reported the end of editing; the lower limit is
        // applied once more so that 1 to 14 does not reach the node.
        AutoUpdateIntervalExit();
        FNode2->AutoUpdateInterval = editAutoUpdateInterval->value();
    }
    FNode->Desc = DecodeHTMLEntities(editDescription->toPlainText());
    FNode->BgColor = FNameColor;
}

QImage TformBookmarkItemEdit::ShownIcon() const
{
    if (!FWorkingIcon.isEmpty())
        return IconImage(FWorkingIcon);
    const QIcon Page = style()->standardIcon(QStyle::SP_FileIcon);
    // Disabled mode draws the page greyed, which tells a never-visited bookmark without an icon
    // from a visited one.
    return Page.pixmap(16, 16, FNeverVisited ? QIcon::Disabled : QIcon::Normal).toImage();
}

void TformBookmarkItemEdit::btnFavIconChangeClick()
{
    // The button alternates: with an icon present it only clears, and a further click is needed to
    // pick a file. Its caption has to change together with FWorkingIcon, as it tells the user
    // which of the two comes next.
    if (!FWorkingIcon.isEmpty()) {
        FWorkingIcon.clear();
        FIconChanged = true;
        btnFavIconChange->setText(QStringLiteral("変更"));
    } else {
        // Anything that is no usable icon leaves the icon as it was.
        TAdvancedIcon Icon;
        const QString File = ChooseIconFile();
        if (!File.isEmpty() && LoadItemEditIcon(File, MaxItemEditIcons - 1, Icon) && !Icon.Bytes().isEmpty()) {
            FWorkingIcon = Icon.Bytes();
            FIconChanged = true;
            btnFavIconChange->setText(QStringLiteral("クリア"));
        }
    }
    paintFavIcon->update();
}

void TformBookmarkItemEdit::btnVisitCountResetClick()
{
    // Works as a switch on the label's text: with 12 visits at opening the first click shows 0 and
    // no date, the second brings back 12 and the date. The node itself is changed only by Store.
    if (labelVisitCount->text() != u"0") {
        labelVisitCount->setText(QStringLiteral("0"));
        labelLastVisited->clear();
        FNeverVisited = true;
    } else {
        labelVisitCount->setText(QString::number(FVisitCountAtOpen));
        labelLastVisited->setText(DateText(FVisitedAtOpen));
        FNeverVisited = false;
    }
    paintFavIcon->update();
}

void TformBookmarkItemEdit::editKeywordsButtonClick()
{
    if (!FNode2 || !FTree)
        return;
    // Each run starts from the previous run's OK (not yet in the file) or from the file.
    auto Editor = std::make_unique<TformKeywords>(this);
    TIntArray Checked;
    // FKeywords exists once an editor run has ended with OK. The new editor is prepared from its
    // working keywords and ticks, and the old one stays alive until the new one replaces it.
    if (FKeywords) {
        Checked = FKeywords->CheckedIds();
        Editor->Prepare(FTree, FNode2, FKeywords->WorkingKeywords(), &Checked);
    } else {
        Editor->Prepare(FTree, FNode2);
    }
    if (Options)
        Editor->LoadSettings(Options);
    const bool Ok = RunKeywordEditor(*Editor);
    // Saved whether the editor ended with OK or Cancel, which is why it stands before the test of
    // Ok.
    if (Options)
        Editor->SaveSettings(Options);
    if (!Ok)
        return;
    // The text has to be taken before the move below, which leaves Editor null. The changes are
    // not applied here; Store does that.
    editKeywords->setText(Editor->WorkingKeywords()->GetKeywordsText(Editor->CheckedIds()));
    FKeywords = std::move(Editor);
}

void TformBookmarkItemEdit::SetNameColor(TColor Color)
{
    FNameColor = Color;
    ShowNameColor();
}

void TformBookmarkItemEdit::ShowNameColor()
{
    QPalette P = editName->palette();
    if (FNameColor == clWindow) {
        // Starting over from the style's palette removes both roles set by an earlier colour; the
        // field's current palette would still carry them.
        P = editName->style()->standardPalette();
    } else {
        P.setColor(QPalette::Base, ToQColor(FNameColor));
        P.setColor(QPalette::Text, ToQColor(GetTextColorFor(FNameColor)));
    }
    editName->setPalette(P);
}

void TformBookmarkItemEdit::AutoUpdateIntervalExit()
{
    // Below 15 seconds a page cannot load before it reloads again; 0 is off.
    const int V = editAutoUpdateInterval->value();
    // 7 becomes 15, while 0, 15 and everything above stay. setValue does not emit editingFinished,
    // so this does not call itself again.
    if (V >= 1 && V <= 14)
        editAutoUpdateInterval->setValue(15);
}
