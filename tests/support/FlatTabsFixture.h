#pragma once
// Shared by the tab-strip tests: a strip with fixed-width tabs and a fixed row thickness, so
// every rectangle is known, and a counter of its change events.

#include "controls/FlatTabs.h"

#include <QStringList>

#include <memory>

namespace {

// A shown strip with fixed-width tabs and a fixed row thickness, so every rectangle is known.
inline std::unique_ptr<TFlatTabControl> MakeStrip(int Width, const QStringList& Captions, int TabWidth = 100)
{
    auto W = std::make_unique<TFlatTabControl>();
    W->SetTabHeight(20);
    W->SetTabWidth(TabWidth);
    W->resize(Width, 60);
    for (const QString& C : Captions)
        W->Tabs()->Add(C);
    return W;
}

struct Counter {
    int Changes = 0;
    int Changings = 0;
    void Attach(TCustomFlatTabControl& W)
    {
        W.OnChange = [this](TObject*) { ++Changes; };
        W.OnChanging = [this](TObject*, bool&) { ++Changings; };
    }
};

} // namespace
