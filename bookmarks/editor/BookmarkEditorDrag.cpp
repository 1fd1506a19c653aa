// Cut, copy and paste through the view's own marks, the data of dragged rows, and drops of own
// rows and of links from pages and other programs.

#include "bookmarks/editor/BookmarkEditor.h"

#include "RUV/RuvHTTP.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <unordered_set>

const QString BookmarkNodesMimeType = QStringLiteral("application/x-wendlarix-bookmark-nodes");

namespace {

constexpr qsizetype MaxDropBytes = 64 * 1024;

// The own format: this process's id, then the node addresses. Only this process reads them,
// and only for nodes it finds in its tree.
QByteArray NodesPayload(const TCustomNodeArray& Nodes)
{
    QByteArray B = QByteArray::number(QCoreApplication::applicationPid());
    for (const TCustomNode* N : Nodes)
        B += ' ' + QByteArray::number(quintptr(N), 16);
    return B;
}

// The nodes of the own format that are still in Tree; none for another process's data.
TCustomNodeArray NodesOf(const QMimeData* Data, TBookmarkMenuTree* Tree)
{
    TCustomNodeArray Result;
    if (!Data || !Tree || !Data->hasFormat(BookmarkNodesMimeType))
        return Result;
    const QList<QByteArray> Parts = Data->data(BookmarkNodesMimeType).split(' ');
    if (Parts.isEmpty() || Parts.front().toLongLong() != QCoreApplication::applicationPid())
        return Result;
    std::unordered_set<quintptr> Wanted;
    for (qsizetype I = 1; I < Parts.size(); ++I)
        Wanted.insert(quintptr(Parts[I].toULongLong(nullptr, 16)));
    // Addresses are only compared, never followed: a node counts when the tree holds it.
    for (TCustomNode* N = Tree->GetFirst(); N && Result.size() < Wanted.size(); N = Tree->GetNext(N))
        if (Wanted.count(quintptr(N)))
            Result.push_back(N);
    return Result;
}

bool UsableURL(const QString& URL)
{
    return !URL.isEmpty() && URL.size() <= 8192 && !URL.startsWith(QLatin1Char('-')) && QUrl(URL).isValid()
           && !QUrl(URL).scheme().isEmpty();
}

QString Clean(QString S)
{
    S = S.left(1024);
    for (QChar& C : S)
        if (C.unicode() < 0x20)
            C = QLatin1Char(' ');
    return S.trimmed();
}

}  // namespace

bool ReadDroppedLinkBytes(const QByteArray& MozURL, const QByteArray& Html, const QByteArray& UriList, const QByteArray& Text,
                          QString& URL, QString& Title)
{
    URL.clear();
    Title.clear();
    // text/x-moz-url: UTF-16 "address\ntitle".
    if (!MozURL.isEmpty() && MozURL.size() <= MaxDropBytes && MozURL.size() % 2 == 0) {
        QString S = QString::fromUtf16(reinterpret_cast<const char16_t*>(MozURL.constData()), MozURL.size() / 2);
        if (S.startsWith(QChar(0xFEFF)))
            S.remove(0, 1);
        const QStringList Lines = S.split(QLatin1Char('\n'));
        if (UsableURL(Lines.value(0).trimmed())) {
            URL = Lines.value(0).trimmed();
            Title = Clean(Lines.value(1));
        }
    }
    if (URL.isEmpty() && !UriList.isEmpty() && UriList.size() <= MaxDropBytes) {
        for (const QByteArray& Line : UriList.split('\n')) {
            const QString L = QString::fromUtf8(Line).trimmed();
            if (!L.isEmpty() && !L.startsWith(QLatin1Char('#')) && UsableURL(L)) {
                URL = L;
                break;
            }
        }
    }
    if (URL.isEmpty() && !Text.isEmpty() && Text.size() <= MaxDropBytes) {
        const QString T = QString::fromUtf8(Text).trimmed();
        if (!T.contains(QLatin1Char('\n')) && UsableURL(T))
            URL = T;
    }
    if (URL.isEmpty())
        return false;
    // A page's link drag names the link by its text in the HTML part.
    if (Title.isEmpty() && !Html.isEmpty() && Html.size() <= MaxDropBytes) {
        static const QRegularExpression Anchor(QStringLiteral("<a\\b[^>]*>(.*?)</a>"),
                                               QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression Tags(QStringLiteral("<[^>]*>"));
        const QRegularExpressionMatch M = Anchor.match(QString::fromUtf8(Html));
        if (M.hasMatch())
            Title = Clean(DecodeHTMLEntities(M.captured(1).remove(Tags)));
    }
    if (Title.isEmpty())
        Title = URL;
    return true;
}

bool ReadDroppedLink(const QMimeData* Data, QString& URL, QString& Title)
{
    if (!Data)
        return false;
    QByteArray Uris = Data->data(QStringLiteral("text/uri-list"));
    if (Uris.isEmpty() && Data->hasUrls() && !Data->urls().isEmpty())
        Uris = Data->urls().front().toEncoded();
    return ReadDroppedLinkBytes(Data->data(QStringLiteral("text/x-moz-url")), Data->data(QStringLiteral("text/html")), Uris,
                                Data->data(QStringLiteral("text/plain")), URL, Title);
}

// ---------------------------------------------------------------------------------------------
// Data of own rows

QMimeData* TformBookmarkEdit::CreateData(const TCustomNodeArray& Nodes) const
{
    auto* Data = new QMimeData;
    Data->setData(BookmarkNodesMimeType, NodesPayload(Nodes));
    QList<QUrl> URLs;
    QString Moz, Plain;
    for (TCustomNode* N : Nodes)
        if (TBookmarkItemNode* I = GetBookmarkItemNode(N)) {
            URLs << QUrl(I->Href);
            Moz += I->Href + QLatin1Char('\n') + I->GetCaption() + QLatin1Char('\n');
            Plain += I->Href + QLatin1Char('\n');
        }
    if (!URLs.isEmpty()) {
        Data->setUrls(URLs);
        Moz.chop(1);
        Data->setData(QStringLiteral("text/x-moz-url"),
                      QByteArray(reinterpret_cast<const char*>(Moz.utf16()), Moz.size() * 2));
        Plain.chop(1);
        Data->setText(Plain);
    }
    return Data;
}

void TformBookmarkEdit::DragStarted(TBaseBookmarkNode* Node)
{
    TBookmarkItemNode* Item = GetBookmarkItemNode(Node);
    FDragIsBookmark = Item != nullptr;
    FDraggedItem = Item;
    FDragTitle = Item ? Item->GetCaption() : QString();
    FDragURL = Item ? Item->Href : QString();
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TformBookmarkEdit::ClearMarks()
{
    FMarks.clear();
    FMarksCut = false;
}

void TformBookmarkEdit::Cut()
{
    Copy();
    FMarksCut = !FMarks.empty();
}

void TformBookmarkEdit::Copy()
{
    const TCustomNodeArray Nodes = TopMostNodes(SelectedNodes());
    if (Nodes.empty())
        return;
    QApplication::clipboard()->setMimeData(CreateData(Nodes));
    // After the clipboard: setting it must not look like a change that clears the marks.
    FMarks = Nodes;
    FMarksCut = false;
    UpdateActions();
}

void TformBookmarkEdit::Paste()
{
    if (!FManager)
        return;
    TBaseBookmarkNode* Focus = FocusedNode();
    TBaseBookmarkNode* Target = Focus ? Focus : FRoot;
    // Without a focused row: the end of the root.
    const TNodeAttachMode Mode = !Focus ? amAddChildLast : (dynamic_cast<TBookmarkFolderNode*>(Focus) ? amAddChildFirst : amInsertAfter);
    if (FMarks.empty()) {
        // A link another program put on the clipboard becomes a bookmark.
        // Rows of this editor on the clipboard were used up by the last paste.
        const QMimeData* Data = QApplication::clipboard()->mimeData();
        QString URL, Title;
        if (!Data || !NodesOf(Data, FTree).empty() || !ReadDroppedLink(Data, URL, Title))
            return;
        auto Op = std::make_unique<TBookmarkOperation_Add>(FManager.get());
        auto* Item = dynamic_cast<TBookmarkItemNode*>(Op->AddAt(Target, Mode, ntItem));
        if (!Item)
            return;
        Item->Href = URL;
        Item->SetCaption(Title);
        NodeChanged(Item);
        Op.release()->Commit();
        return;
    }
    const TCustomNodeArray Marks = FMarks;
    const bool WasCut = FMarksCut;
    // A paste uses the marks up.
    ClearMarks();
    if (WasCut) {
        auto Op = std::make_unique<TTreeOperation_Move>(FManager.get());
        PrepareBookmarkMove(*Op, FRoot);
        if (Op->Execute(Marks, Target, Mode))
            (void)Op.release();
    } else {
        auto Op = std::make_unique<TTreeOperation_Copy>(FManager.get());
        PrepareBookmarkCopy(*Op);
        if (Op->Execute(Marks, Target, Mode))
            (void)Op.release();
    }
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------
// Drops

TNodeAttachMode TformBookmarkEdit::DropMode(TBaseBookmarkNode* Target, TBookmarkDropPosition Position) const
{
    if (!Target)
        return amNoWhere;
    switch (Position) {
    case dpAbove:
        return amInsertBefore;
    case dpOnItem:
        return dynamic_cast<TBookmarkFolderNode*>(Target) ? amAddChildLast : amInsertAfter;
    case dpBelow: {
        // Only a folder takes children: any row counts as expanded once "*" opened its subtree.
        const QModelIndex I = vtBookmark->Model()->IndexOf(Target);
        const bool OpenFolder = dynamic_cast<TBookmarkFolderNode*>(Target) && I.isValid() && vtBookmark->isExpanded(I);
        return OpenFolder ? amAddChildFirst : amInsertAfter;
    }
    default:
        return amNoWhere;
    }
}

bool TformBookmarkEdit::DropAllowed(const QMimeData* Data, TBaseBookmarkNode* Target, TBookmarkDropPosition Position) const
{
    if (!FManager || !Data || !Target || Position == dpNowhere)
        return false;
    if (const TCustomNodeArray Own = NodesOf(Data, FTree); !Own.empty()) {
        // Never onto a dragged row or into its subtree.
        for (TCustomNode* N : Own)
            if (FTree->HasAncestor(Target, N) || Target == N)
                return false;
        return true;
    }
    QString URL, Title;
    return ReadDroppedLink(Data, URL, Title);
}

bool TformBookmarkEdit::DropData(const QMimeData* Data, TBaseBookmarkNode* Target, TBookmarkDropPosition Position, bool Move)
{
    const TNodeAttachMode Mode = DropMode(Target, Position);
    if (!FManager || Mode == amNoWhere || !DropAllowed(Data, Target, Position))
        return false;
    // Rows of another window or program arrive by their addresses, as any link does.
    if (const TCustomNodeArray Nodes = TopMostNodes(NodesOf(Data, FTree)); !Nodes.empty()) {
        if (Move) {
            auto Op = std::make_unique<TTreeOperation_Move>(FManager.get());
            PrepareBookmarkMove(*Op, FRoot);
            if (!Op->Execute(Nodes, Target, Mode))
                return false;
            (void)Op.release();
        } else {
            auto Op = std::make_unique<TTreeOperation_Copy>(FManager.get());
            PrepareBookmarkCopy(*Op);
            if (!Op->Execute(Nodes, Target, Mode))
                return false;
            (void)Op.release();
        }
        return true;
    }
    QString URL, Title;
    if (!ReadDroppedLink(Data, URL, Title))
        return false;
    auto Op = std::make_unique<TBookmarkOperation_Add>(FManager.get());
    auto* Item = dynamic_cast<TBookmarkItemNode*>(Op->AddAt(Target, Mode, ntItem));
    if (!Item)
        return false;
    Item->Href = URL;
    Item->SetCaption(Title);
    NodeChanged(Item);
    Op.release()->Commit();
    return true;
}
