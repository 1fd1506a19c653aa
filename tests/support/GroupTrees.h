#pragma once
// Nodes of a browser-group tree as the tests make them: a node of a class ID with a title, and a
// site with its address.

#include "bookmarks/BrowserGroups.h"

inline TBrowserGroupNode* AddGroupNode(TBrowserGroupTree* T, TCustomNode* Parent, int32_t ClassID, const QString& Title)
{
    T->CurrentClassID = ClassID;
    auto* N = static_cast<TBrowserGroupNode*>(T->TCustomTree::AddChild(Parent));
    T->CurrentClassID = 0;
    N->Title = Title;
    return N;
}

inline TBrowserSiteNode* AddSiteNode(TBrowserGroupTree* T, TCustomNode* Parent, const QString& Title, const QString& Location)
{
    auto* S = static_cast<TBrowserSiteNode*>(AddGroupNode(T, Parent, 1, Title));
    S->Location = Location;
    return S;
}
