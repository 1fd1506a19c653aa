// The list of recently closed pages and Recentry.xml.

#include "bookmarks/HistoryLists.h"

#include "Common/XMLTrees.h"
#include "RUV/RuvDateTime.h"
#include "RUV/RuvHTTP.h"
#include "RUV/RuvStrStream.h"

#include <algorithm>

int TBrowserRecentryList::AddRecord(std::unique_ptr<TBrowserRecentryRec> Record)
{
    const int I = IndexOfURL(Record->URL);
    if (I < 0) {
        Insert(0, std::move(Record));
        if (Count() > FMaxCount)
            Delete(Count() - 1);
        return -1;
    }
    Move(I, 0);
    TBrowserRecentryRec* Stored = Items(0);
    Stored->Title = Record->Title;
    Stored->LastVisit = Now();
    Stored->Data = std::move(Record->Data);
    return I;
}

int TBrowserRecentryList::IndexOfURL(const QString& URL) const
{
    const auto& L = List();
    for (qsizetype I = 0; I < L.size(); ++I)
        if (L[I]->URL == URL)
            return int(I);
    return -1;
}

std::unique_ptr<TBrowserRecentryRec> TBrowserRecentryList::ExtractFirst()
{
    if (Count() == 0)
        return nullptr;
    return Extract(0);
}

void TBrowserRecentryList::LoadFromStream(TStream* Stream)
{
    Clear();
    FLoadComplete = false;
    bool Complete = true;
    auto XML = TCustomTree::New<TXMLTree>();
    TXMLNode* Document = ReadXMLDocument(Stream, XML.get(), Complete);
    if (!Document)
        return;
    const std::vector<TXMLNode*> Items = ClosedChildElements(XML.get(), Document);
    const size_t Take = std::min(Items.size(), size_t(FMaxCount));
    for (size_t I = 0; I < Take; ++I) {
        TXMLNode* E = Items[I];
        auto R = std::make_unique<TBrowserRecentryRec>();
        try {
            R->LastVisit = ParseDate(E->TagData()->GetAttribute(QStringLiteral("lastVisit")));
            // The file's own form reads years from 1899 on; an older date of the mail form is
            // read as the earliest it holds, so that what is saved loads again.
            R->LastVisit = std::max(R->LastVisit, EncodeDate(1899, 1, 1));
        } catch (const Exception&) {
            Complete = false;
            continue;
        }
        // The save cannot hold control characters, so the address is kept as it will be saved:
        // two addresses that differ only in them are one record now and after the next load.
        qsizetype Dropped = 0;
        R->URL = DropXMLControls(ElementAttribute(E, QStringLiteral("href")), Dropped);
        if (IndexOfURL(R->URL) >= 0)
            continue;
        R->Title = ElementText(E);
        Add(std::move(R));
    }
    FLoadComplete = Complete;
}

void TBrowserRecentryList::SaveToStream(TStream* Stream)
{
    TStrStream Text(Stream, 65000);
    Text.SetCharset(csUTF16LE);
    Text.WriteBOM();
    Text.WriteXMLDeclaration(QStringLiteral("1.0"));
    Text.WriteLine(QStringLiteral("<document>"));
    const int N = std::min(Count(), FMaxCount);
    qsizetype Dropped = 0;
    for (int I = 0; I < N; ++I) {
        const TBrowserRecentryRec* R = Items(I);
        Text.WriteLine(DropXMLControls(QStringLiteral("  <item href=\"") + EncodeHTMLEntities(R->URL)
                                           + QStringLiteral("\" lastVisit=\"") + DateTimeToISOText(idkISO8601, R->LastVisit)
                                           + QStringLiteral("\">") + EncodeHTMLEntities(R->Title) + QStringLiteral("</item>"),
                                       Dropped));
    }
    TXMLWriteTarget::LogDropped(Dropped);
    Text.WriteLine(QStringLiteral("</document>"));
}

bool TBrowserRecentryList::Load(const QString& FileName)
{
    return FStore.LoadList(*this, FileName);
}

void TBrowserRecentryList::Save(const QString& FileName)
{
    FStore.SaveList(*this, FileName);
}
