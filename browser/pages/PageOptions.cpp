/*
 * Carries the stored browser options over to one page's interface, reload and cache switches.
 */
#include "browser/pages/PageOptions.h"

#include "browser/pages/EmbeddedWB.h"
#include "settings/WendlarixOptions.h"

namespace {

constexpr int BrowserUseFlatScrollBar = 4;
constexpr int SecurityUpdateOnChange = 0;
constexpr int SecurityPragmaNoCache = 4;

}  // namespace

void ApplyPageOptions(TEmbeddedWB* Page, TWendlarixOptions* Options)
{
    if (!Page || !Options)
        return;
    using UI = TUserInterfaceOption;
    // The set starts from these three bits, not from the page's current ones, so other interface
    // switches are not carried over.
    TUserInterfaceOptions Interface =
        OptionBit(UI::NO3DBORDER) | OptionBit(UI::ENABLE_FORMS_AUTOCOMPLETE) | OptionBit(UI::ENABLE_INPLACE_NAVIGATION);
    if (Options->Browser->GetBoolean(BrowserUseFlatScrollBar))
        Interface |= OptionBit(UI::FLAT_SCROLLBAR);
    Page->SetUserInterfaceOptions(Interface);

    TBrowserSecurityOptions* Security = Options->Browser->Security.get();
    Page->UpdateOnChange = Security->GetBoolean(SecurityUpdateOnChange);
    // Added to the current download switches so the others stay; with the option off, a bit
    // already set is not cleared.
    if (Security->GetBoolean(SecurityPragmaNoCache))
        Page->SetDownloadOptions(Page->DownloadOptions() | OptionBit(TDownloadControlOption::DLCTL_PRAGMA_NO_CACHE));
}
