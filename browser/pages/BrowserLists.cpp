/*
 * Keeps ordered lists of page pointers and groups such lists into named layers, where FCurrent
 * points at the list of one layer.
 */
#include "browser/pages/BrowserLists.h"

#include <algorithm>

void TBrowserList::Insert(int Index, TEmbeddedWB* Browser)
{
    // A position out of range moves to the nearest end: in a list of 3, index 9 appends and -1
    // goes to the front.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Browser);
}

int TBrowserList::IndexOf(const TEmbeddedWB* Browser) const
{
    const auto It = std::find(FItems.begin(), FItems.end(), Browser);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

bool TBrowserList::Remove(const TEmbeddedWB* Browser)
{
    const auto It = std::remove(FItems.begin(), FItems.end(), Browser);
    const bool Found = It != FItems.end();
    FItems.erase(It, FItems.end());
    return Found;
}

void TBrowserList::Pack()
{
    Remove(nullptr);
}

void TActiveOrderList::MoveToFront(TEmbeddedWB* Browser)
{
    // Taken out first, so the page ends up in the list once; a page not yet listed is simply
    // added.
    Remove(Browser);
    Insert(0, Browser);
}

TBrowserLayerManager::TBrowserLayerManager()
{
    FCurrent = AddLayer(QStringLiteral("Layer 0"));
}

TBrowserLayerManager::~TBrowserLayerManager() = default;

TBrowserList* TBrowserLayerManager::AddLayer(const QString& Name)
{
    // FCurrent stays valid while FLayers grows, because the lists live on the heap and just their
    // unique_ptr moves.
    FLayers.emplace_back(Name, std::make_unique<TBrowserList>());
    return FLayers.back().second.get();
}

TBrowserList* TBrowserLayerManager::GetLayer(int Index) const
{
    if (Index < 0 || Index >= LayerCount())
        return nullptr;
    return FLayers[size_t(Index)].second.get();
}

TBrowserList* TBrowserLayerManager::SelectLayer(int Index)
{
    TBrowserList* L = GetLayer(Index);
    if (L)
        FCurrent = L;
    return L;
}

int TBrowserLayerManager::CurrentIndex() const
{
    for (int I = 0; I < LayerCount(); ++I)
        if (GetLayer(I) == FCurrent)
            return I;
    return -1;
}

void TBrowserLayerManager::RemoveBrowser(const TEmbeddedWB* Browser)
{
    for (auto& L : FLayers)
        L.second->Remove(Browser);
}
