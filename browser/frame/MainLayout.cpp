#include "browser/frame/MainLayout.h"
#include "browser/frame/SideBar.h"

#include "Common/IniTrees.h"
#include "controls/altSplitter.h"
#include "settings/WendlarixOptions.h"

#include <QToolButton>

namespace {

const QString SMain = QStringLiteral("Main");
const QString SMainMenuVisible = QStringLiteral("MainMenu.Visible");
const QString SLastActiveTab = QStringLiteral("pagesSideBar.LastActiveTab");
const QString SControlsPage = QStringLiteral("pagesControls.ActivePageIndex");
const QString SSideTabVisible = QStringLiteral("tabsSideBar.Visible");
const QString SSplitter1Tag = QStringLiteral("Splitter1.Tag");
const QString SSplitter2Tag = QStringLiteral("Splitter2.Tag");
const QString SControlsTag = QStringLiteral("panelControls.Tag");
const QString SHeadlineTag = QStringLiteral("panelHeadline.Tag");
const QString SSideBarVisible = QStringLiteral("panelSideBar.Visible");
const QString SMainVisible = QStringLiteral("panelMain.Visible");
const QString SHeadlineVisible = QStringLiteral("panelHeadline.Visible");
const QString SControlsVisible = QStringLiteral("panelControls.Visible");
const QString SVerticalStyle = QStringLiteral("VerticalStyle");
const QString SSplitter1Minimized = QStringLiteral("Splitter1.Minimized");
const QString SSplitter1RestorePos = QStringLiteral("Splitter1.RestorePos");
const QString SSplitter2Minimized = QStringLiteral("Splitter2.Minimized");
const QString SSplitter2RestorePos = QStringLiteral("Splitter2.RestorePos");
const QString SSplitter1AlignRight = QStringLiteral("Splitter1.AlignRight");

enum { btnSingleClickMode = 0, btnAutoHide = 1 };

}  // namespace

void TMainLayout::RestoreLayout(TWendlarixOptions* Options)
{
    if (!Options)
        return;
    TIniTree* T = Options->Tree();
    // A missing section reads as the defaults.
    T->OpenSection(SMain);
    FKept.MainMenuVisible = T->ReadBool(SMainMenuVisible, true);

    const QString LastTab = T->ReadString(SLastActiveTab, QString());
    for (int I = 0; I < SideBarPageCount; ++I)
        if (TSideBar::PageCaption(I) == LastTab) {
            FSideBar.SetActivePageIndex(I);
            break;
        }
    FKept.ControlsActivePageIndex = T->ReadInteger(SControlsPage, 0);
    if (T->ReadBool(SSideTabVisible, false))
        FSideBar.SetSideTabVisible(true);

    // The side first: the width and the splitter belong to the side the bar stands on.
    FSideBar.SetRightSide(T->ReadBool(SSplitter1AlignRight, false));
    const int Width = T->ReadInteger(SSplitter1Tag, 280);
    FSideBar.SetSideBarWidth(Width);
    if (T->ReadBool(SSideBarVisible, true)) {
        if (T->ReadBool(SMainVisible, true))
            FSideBar.SetSideBarVisible(true);
        else
            FSideBar.SetMaximized(true);
    } else {
        FSideBar.SetSideBarVisible(false);
    }

    FKept.PanelControlsTag = T->ReadInteger(SControlsTag, 0);
    FKept.VerticalStyle = T->ReadBool(SVerticalStyle, false);
    FKept.PanelHeadlineTag = T->ReadInteger(SHeadlineTag, 0);
    FKept.PanelHeadlineVisible = T->ReadBool(SHeadlineVisible, true);
    FKept.PanelControlsVisible = T->ReadBool(SControlsVisible, true);
    FKept.Splitter2Tag = T->ReadInteger(SSplitter2Tag, 280);

    TaltSplitter* S1 = FSideBar.Splitter();
    S1->SetMinimized(T->ReadBool(SSplitter1Minimized, false));
    S1->SetRestorePos(T->ReadInteger(SSplitter1RestorePos, 260));
    FKept.Splitter2Minimized = T->ReadBool(SSplitter2Minimized, false);
    FKept.Splitter2RestorePos = T->ReadInteger(SSplitter2RestorePos, 260);

    FSideBar.CaptionButtons()[btnAutoHide]->setChecked(Options->SideBar->GetBoolean(OptionIndex::SideBar::AutoHide));
    FSideBar.CaptionButtons()[btnSingleClickMode]->setChecked(
        Options->Bookmark->GetBoolean(OptionIndex::Bookmark::SingleClickMode));
}

void TMainLayout::SaveLayout(TWendlarixOptions* Options)
{
    if (!Options)
        return;
    TIniTree* T = Options->Tree();
    T->OpenSection(SMain);
    T->WriteBool(SMainMenuVisible, FKept.MainMenuVisible);
    T->WriteString(SLastActiveTab, TSideBar::PageCaption(FSideBar.ActivePageIndex()));
    T->WriteInteger(SControlsPage, FKept.ControlsActivePageIndex);
    T->WriteBool(SSplitter1Minimized, FSideBar.Splitter()->Minimized());
    T->WriteInteger(SSplitter1RestorePos, FSideBar.Splitter()->RestorePos());
    T->WriteBool(SSplitter2Minimized, FKept.Splitter2Minimized);
    T->WriteInteger(SSplitter2RestorePos, FKept.Splitter2RestorePos);
    T->WriteBool(SSideTabVisible, FSideBar.SideTabVisible());
    T->WriteInteger(SSplitter1Tag, FSideBar.SideBarWidth());
    T->WriteInteger(SSplitter2Tag, FKept.Splitter2Tag);
    T->WriteInteger(SControlsTag, FKept.PanelControlsTag);
    T->WriteInteger(SHeadlineTag, FKept.PanelHeadlineTag);
    T->WriteBool(SSideBarVisible, FSideBar.SideBarVisible());
    T->WriteBool(SMainVisible, !FSideBar.Maximized());
    T->WriteBool(SHeadlineVisible, FKept.PanelHeadlineVisible);
    T->WriteBool(SControlsVisible, FKept.PanelControlsVisible);
    T->WriteBool(SVerticalStyle, FKept.VerticalStyle);
    T->WriteBool(SSplitter1AlignRight, FSideBar.RightSide());
}
