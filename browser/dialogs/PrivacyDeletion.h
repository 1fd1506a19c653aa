#pragma once
// "個人情報の削除": which private data to delete now. The answer uses the bits of the clean-up on
// exit (dfAddressBar ... dfVisitCount); the ticks are remembered in the section "PrivacyEditor".

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QPushButton;
class TWendlarixOptions;

class TformSelectPrivacyDeletion : public QDialog {
    Q_OBJECT
public:
    explicit TformSelectPrivacyDeletion(QWidget* Owner = nullptr);
    // The set of the ticked boxes after OK, 0 after Cancel.
    uint32_t Execute();
    // The set the boxes show now.
    uint32_t Checked() const;
    void LoadSettings(TWendlarixOptions& Options);
    // Also after Cancel: the ticks are remembered either way.
    void SaveSettings(TWendlarixOptions& Options) const;

    // In bit order: $01 address bar ... $80 visit counts.
    std::array<QCheckBox*, 8> Boxes{};
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The privacy command's dialog: loads the ticks from Options, runs, stores them back and answers
// the set to delete (0 for Cancel).
uint32_t RunPrivacyDialog(QWidget* Owner, TWendlarixOptions& Options);
