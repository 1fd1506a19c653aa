#pragma once
// The binding of the options dialog: its pages and, for every ordinary control, the option it
// stands for. The dialog builds its controls from these tables and loads and stores them by
// walking them, so a control and its option are one entry and cannot part.

#include <QString>
#include <climits>
#include <vector>

class TWendlarixOptions;
class TWideStringList;

// One page of the dialog, in container order; Parent is the index of the page it stands under
// in the page tree (-1 at the top level).
struct TOptionPage {
    const char* Name;
    const char16_t* Caption;
    int Parent;
};
const std::vector<TOptionPage>& OptionPages();

enum class TBindKind {
    Check,    // a Boolean option
    Integer,  // an Integer option typed as text, checked against [Min, Max] on OK
    Text,     // a text option, stored as typed
    Path,     // a program path with a file button, stored trimmed
    Choice,   // a drop-down list (no free text) storing its item index
    Lines,    // a side-file list, one entry per line
};

struct TOptionBinding {
    int Page;
    const char* Control;
    // The caption of a check box, the label of the other controls.
    const char16_t* Caption;
    // Section and key of the options file; for Lines the side file whose list it edits.
    const char16_t* Section;
    const char16_t* Key;
    TBindKind Kind;
    int Min = INT_MIN;
    int Max = INT_MAX;
    // The items of a Choice, separated by "|".
    const char16_t* Items = nullptr;
};
const std::vector<TOptionBinding>& OptionBindings();

// A group box of a page around some of its controls: the box stands where its first control
// would, and holds them in binding order.
struct TOptionGroup {
    const char* Name;
    const char16_t* Caption;
    std::vector<const char*> Controls;
};
// The group that holds Control; absent for a control in no group.
const TOptionGroup* OptionGroupOf(const QString& Control);

// The list a Lines binding edits: StartupURL.ini or ExceptKillPopup.ini of Options; nil for any
// other name.
TWideStringList* OptionSideList(TWendlarixOptions& Options, const QString& File);
