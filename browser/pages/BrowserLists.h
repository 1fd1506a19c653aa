#pragma once
// The page lists of the main window: the activation order (most recently shown page first), the
// plain page lists of the close queue and of each tab layer, the layer set itself and the tab
// strip's target index. Every list holds pages it does not own; the window removes a page from
// all of them before the page is deleted.


#include <QString>
#include <memory>
#include <vector>

class TEmbeddedWB;

class TBrowserList {
public:
    int Count() const { return int(FItems.size()); }
    TEmbeddedWB* Items(int Index) const { return FItems.at(size_t(Index)); }
    void Put(int Index, TEmbeddedWB* Browser) { FItems.at(size_t(Index)) = Browser; }
    void Add(TEmbeddedWB* Browser) { FItems.push_back(Browser); }
    void Insert(int Index, TEmbeddedWB* Browser);
    int IndexOf(const TEmbeddedWB* Browser) const;
    bool Contains(const TEmbeddedWB* Browser) const { return IndexOf(Browser) >= 0; }
    // Removes every entry of Browser; answers whether there was one.
    bool Remove(const TEmbeddedWB* Browser);
    void Delete(int Index) { FItems.erase(FItems.begin() + Index); }
    // Drops the entries that were cleared to nil.
    void Pack();
    void Clear() { FItems.clear(); }
    const std::vector<TEmbeddedWB*>& List() const { return FItems; }

    // The tab to activate when the list's layer is shown; negative = none.
    int SavedIndex = 0;

private:
    std::vector<TEmbeddedWB*> FItems;
};

class TActiveOrderList : public TBrowserList {
public:
    void MoveToFront(TEmbeddedWB* Browser);
    // The page shown before the front one; nil with fewer than two pages.
    TEmbeddedWB* PreviousBrowser() const { return Count() < 2 ? nullptr : Items(1); }
};

// Named tab layers; one layer ("Layer 0") exists from creation on and one is always current.
class TBrowserLayerManager {
public:
    TBrowserLayerManager();
    ~TBrowserLayerManager();

    TBrowserList* AddLayer(const QString& Name);
    // Nil for an index outside the layers.
    TBrowserList* GetLayer(int Index) const;
    // Makes the layer current and answers its list; an index outside the layers changes nothing
    // and answers nil.
    TBrowserList* SelectLayer(int Index);
    int LayerCount() const { return int(FLayers.size()); }
    QString LayerName(int Index) const { return FLayers.at(size_t(Index)).first; }
    TBrowserList* CurrentLayer() const { return FCurrent; }
    int CurrentIndex() const;
    // Takes the page out of every layer.
    void RemoveBrowser(const TEmbeddedWB* Browser);

private:
    std::vector<std::pair<QString, std::unique_ptr<TBrowserList>>> FLayers;
    TBrowserList* FCurrent = nullptr;
};

// The tab a tab command applies to: the tab whose menu was opened, -1 = the active tab.
struct TBrowserTabStates {
    int TargetIndex = -1;
};
