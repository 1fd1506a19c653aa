/*
 * Builds the main window and keeps its browser pages, their tabs and the page stack in step.
 * NewBrowser enters each page in FBrowsers, the stack and the tab list, with the page as the tab's
 * object; CloseBrowser takes it out of all three and deletes it. A change of page can start from a
 * tab or from code, and ActivateBrowser brings both sides together. Addresses from a second start
 * are queued until the first show has begun the activation steps.
 */
#include "browser/Main.h"

#include "RUV/RuvAppInstances.h"
#include "browser/EmbeddedWB.h"
#include "browser/MainTexts.h"
#include "controls/FlatTabs.h"
#include "platform/AppException.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

TformMain::TformMain(QWebEngineProfile* Profile, const QStringList& Args, QWidget* Parent, const QString& BlockName)
    : QMainWindow(Parent), FProfile(Profile), FArgs(Args), FBlockName(BlockName)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(MainTexts::ApplicationTitle);
    resize(1024, 768);

    panelBrowser = new QWidget(this);
    panelBrowser->setObjectName(QStringLiteral("panelBrowser"));
    auto* Layout = new QVBoxLayout(panelBrowser);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    tabsBrowser = new TFlatTabControl(panelBrowser);
    tabsBrowser->setObjectName(QStringLiteral("tabsBrowser"));
    tabsBrowser->OnChange = [this](TObject*) { tabsBrowserChange(); };
    pageBrowser = new QStackedWidget(panelBrowser);
    pageBrowser->setObjectName(QStringLiteral("pageBrowser"));
    Layout->addWidget(tabsBrowser);
    Layout->addWidget(pageBrowser, 1);
    setCentralWidget(panelBrowser);
    stbarMain = statusBar();
    stbarMain->setObjectName(QStringLiteral("stbarMain"));
    CreateToolbars();

    // Runs last, so the creation steps find the tabs, page stack, status bar and toolbars in
    // place.
    FormCreate();
}

TformMain::~TformMain()
{
    FormDestroy();
}

void TformMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (!FActivateInitDone) {
        // Set before the steps run, so a further show event during them cannot start them again.
        // Hand-offs arriving from then on are opened at once and no longer queued.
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
    // Closing is refused unless FormCloseQuery gives its consent.
    bool CanClose = false;
    TEmbeddedWB::Guard([&] { CanClose = FormCloseQuery(); });
    if (!CanClose) {
        Event->ignore();
        return;
    }
    // Set before FormClose, so another close event during the saves is accepted at once and does
    // not run them twice.
    FClosed = true;
    TEmbeddedWB::Guard([&] { FormClose(); });
    Event->accept();
}

// --- pages

TEmbeddedWB* TformMain::NewBrowser()
{
    auto* B = new TEmbeddedWB(FProfile, pageBrowser);
    B->setProperty("PageID", NextPageID++);
    B->OnTitleChange = [this](TEmbeddedWB* Sender, const QString& Title) { BrowserTitleChange(Sender, Title); };
    B->OnClose = [this](TEmbeddedWB* Sender) {
        // The page goes once the engine's callback has returned.
        QMetaObject::invokeMethod(this, [this, Sender] { CloseBrowser(Sender); }, Qt::QueuedConnection);
    };
    pageBrowser->addWidget(B);
    FBrowsers.push_back(B);
    // The tab has no text until BrowserTitleChange brings the page's title.
    tabsBrowser->Tabs()->AddObject(QString(), B);
    // Only the first page comes to the front by itself; later ones open behind the current page.
    if (FBrowsers.size() == 1)
        ActivateBrowser(B);
    if (OnBrowserAdded)
        OnBrowserAdded(B);
    return B;
}

TEmbeddedWB* TformMain::OpenURL(const QString& URL)
{
    TEmbeddedWB* B = NewBrowser();
    B->NavigateTo(URL);
    return B;
}

void TformMain::OpenURLs(const QStringList& URLs)
{
    for (const QString& Line : URLs) {
        const QString URL = Line.trimmed();
        // A script address handed in from outside would run in whatever page it lands on.
        if (URL.isEmpty() || URL.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
            continue;
        OpenURL(URL);
    }
}

void TformMain::CloseBrowser(TEmbeddedWB* Browser)
{
    // A close request is queued, so the page may be gone when it arrives. The pointer is only
    // compared here, and an unknown one is ignored.
    const auto It = std::find(FBrowsers.begin(), FBrowsers.end(), Browser);
    if (It == FBrowsers.end())
        return;
    FBrowsers.erase(It);
    const int Tab = tabsBrowser->Tabs()->IndexOfObject(Browser);
    if (Tab >= 0)
        tabsBrowser->Tabs()->Delete(Tab);
    pageBrowser->removeWidget(Browser);
    delete Browser;
    if (!FBrowsers.empty() && pageBrowser->currentWidget() == nullptr)
        ActivateBrowser(FBrowsers.front());
}

void TformMain::CloseAllPages()
{
    // Each call removes the page from FBrowsers, which is what ends the loop.
    while (!FBrowsers.empty())
        CloseBrowser(FBrowsers.back());
}

void TformMain::ActivateBrowser(TEmbeddedWB* Browser)
{
    // The page is switched before the tab. If setting the tab index calls tabsBrowserChange, that
    // finds the page already current and stops, so the two do not call each other in circles.
    pageBrowser->setCurrentWidget(Browser);
    const int Tab = tabsBrowser->Tabs()->IndexOfObject(Browser);
    if (Tab >= 0 && tabsBrowser->ActiveIndex() != Tab)
        tabsBrowser->SetActiveIndex(Tab);
    UpdateCaption();
}

void TformMain::tabsBrowserChange()
{
    const int Tab = tabsBrowser->ActiveIndex();
    if (Tab < 0 || Tab >= tabsBrowser->Tabs()->Count())
        return;
    // The cast relies on NewBrowser storing a TEmbeddedWB as the object of its tab; other objects
    // must not be added to this list.
    auto* B = static_cast<TEmbeddedWB*>(tabsBrowser->Tabs()->Objects(Tab));
    if (B && pageBrowser->currentWidget() != B)
        ActivateBrowser(B);
}

void TformMain::BrowserTitleChange(TEmbeddedWB* Browser, const QString& Title)
{
    const int Tab = tabsBrowser->Tabs()->IndexOfObject(Browser);
    if (Tab >= 0)
        tabsBrowser->Tabs()->SetStrings(Tab, Title);
    // A page in the background changes only its tab text; the caption follows the page in front.
    if (pageBrowser->currentWidget() == Browser)
        UpdateCaption();
}

void TformMain::WMInstanceParams(const QStringList& Lines)
{
    if (!FActivateInitDone) {
        FQueuedHandOffs.push_back(Lines);
        return;
    }
    // General/ActivateIfGetParams: the window comes to the front before the pages open.
    if (Options && Options->General->GetBoolean(5)) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    }
    OpenURLs(Lines);
}
