#include "browser/window/Main.h"

#include "RUV/RuvAppInstances.h"
#include "browser/pages/BrowserStates.h"
#include "browser/frame/MainStatusBar.h"
#include "browser/pages/EmbeddedWB.h"
#include "browser/window/MainTexts.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"
#include "settings/WendlarixOptions.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

TformMain::TformMain(QWebEngineProfile* Profile, const QStringList& Args, QWidget* Parent, const QString& BlockName)
    : QMainWindow(Parent), FStores(std::make_unique<TMainStores>([this] { return DataPath(); })), FProfile(Profile), FArgs(Args), FBlockName(BlockName)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(MainTexts::ApplicationTitle);
    resize(1024, 768);

    panelBrowser = new QWidget(this);
    panelBrowser->setObjectName(QStringLiteral("panelBrowser"));
    auto* Layout = new QVBoxLayout(panelBrowser);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    tabsBrowserLayer = new TFlatTabControl(panelBrowser);
    tabsBrowserLayer->setObjectName(QStringLiteral("tabsBrowserLayer"));
    tabsBrowser = new TFlatTabControl(panelBrowser);
    tabsBrowser->setObjectName(QStringLiteral("tabsBrowser"));
    pageBrowser = new QStackedWidget(panelBrowser);
    pageBrowser->setObjectName(QStringLiteral("pageBrowser"));
    Layout->addWidget(tabsBrowserLayer);
    Layout->addWidget(tabsBrowser);
    Layout->addWidget(pageBrowser, 1);
    // The status bar is the project's own panel bar, below the pages.
    auto* Central = new QWidget(this);
    auto* Column = new QVBoxLayout(Central);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);
    FStatusBar = new TMainStatusBar(Central);
    Column->addWidget(panelBrowser, 1);
    Column->addWidget(FStatusBar);
    setCentralWidget(Central);
    CreateToolbars();
    CreateThemeActions();
    CreatePageComponents();

    FormCreate();
}

TformMain::~TformMain()
{
    FDestroying = true;
    FormDestroy();
    // Pages go before the profile that serves them, whatever a step of the destruction did.
    while (!FBrowsers.empty())
        DestroyBrowser(FBrowsers.back());
    // The strips outlive this body by a little; none of their events reaches the window now.
    DetachPageComponents();
}

void TformMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FActivateInitDone) {
        FActivateInitDone = true;
        FormActivateInit();
    }
}

void TformMain::closeEvent(QCloseEvent* Event)
{
    if (FClosed) {
        Event->accept();
        return;
    }
    bool CanClose = false;
    TEmbeddedWB::Guard([&] { CanClose = FormCloseQuery(); });
    if (!CanClose) {
        Event->ignore();
        return;
    }
    FClosed = true;
    TEmbeddedWB::Guard([&] { FormClose(); });
    Event->accept();
}

void TformMain::WMInstanceParams(const QStringList& Lines)
{
    if (!FActivateInitDone) {
        FQueuedHandOffs.push_back(Lines);
        return;
    }
    // General/ActivateIfGetParams: the window comes to the front before the pages open.
    if (Options() && Options()->General->GetBoolean(5)) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    }
    OpenURLs(Lines);
}
