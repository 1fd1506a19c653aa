#pragma once
// The value-set input: which items of a Set value are ticked, and the value the ticks give.
// A stored value is split at "," and each part trimmed; an item is ticked when a part equals
// it ignoring letter case (as the processors' word lists read it), so "AB" does not tick "A".

#include <QDialog>
#include <QString>

#include <vector>

class QPushButton;
class QTreeWidget;
class TWideStringList;

// One flag per item of Items.
std::vector<bool> TickedSetItems(const TWideStringList& Items, const QString& Value);
// The ticked items in list order, joined with ", ".
QString JoinSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked);
// The outcome of OK: Value becomes the joined ticks; true when that changed it (letter case
// counting).
bool AcceptSetItems(const TWideStringList& Items, const std::vector<bool>& Ticked, QString& Value);

// The borderless window (200 x 178) with one check box row per item and OK / キャンセル. The
// caller places it (the editor at the bottom-left corner of the edited cell) and frees it.
class TformInputSetValues : public QDialog {
public:
    explicit TformInputSetValues(QWidget* Parent = nullptr);

    QTreeWidget* vtValues = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Shows Items (not owned) ticked from Value, modally; on OK Value becomes the joined ticks
    // and the answer is whether that changed it. Cancel: false, Value unchanged.
    bool Execute(const TWideStringList& Items, QString& Value);
    // The rows' ticks now.
    std::vector<bool> Ticks() const;
    // Fills the rows without showing the window.
    void ShowItems(const TWideStringList& Items, const QString& Value);

private:
    const TWideStringList* FItems = nullptr;
};
