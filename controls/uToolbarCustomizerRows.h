#pragma once
// The customizer's row templates, kept out of its header: node drawers for the command list
// (panelDesignItem1) and for the toolbar items (panelDesignItem2), with their painters.

#include "controls/VirtualDrawers.h"
#include "controls/uToolbarCustomizer.h"

struct TformToolbarCustomizer::TRowTemplates {
    TVDPanel panelDesignItem1;
    TVDPanel panelDesignItem2;
    TVDControlManager VDControlManager1;
    TVDControlManager VDControlManager2;
    TVDLabel* labelCommandCaption = nullptr;
    TVDLabel* labelCommandCaption2 = nullptr;
};
