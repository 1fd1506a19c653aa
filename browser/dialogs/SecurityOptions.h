#pragma once
// The page-security drop-down of the status bar: seven switches standing for the seven security
// commands of the active page, or of new pages when no page is open. It opens with its bottom
// edge on the top edge of the panel it was asked from.

#include <QDialog>
#include <array>

class QAction;
class QCheckBox;
class QPushButton;

// The seven commands the switches stand for, in box order: the active page's (PageOpen) or the
// defaults of new pages.
std::array<QString, 7> PageSecurityCommandNames(bool PageOpen);

class TformSetupSecurityOptions : public QDialog {
    Q_OBJECT
public:
    explicit TformSetupSecurityOptions(QWidget* Owner = nullptr);
    // Each box takes its command's caption and checked state.
    void Bind(const std::array<QAction*, 7>& Commands);
    // Puts the window at the panel's left edge, its bottom on the panel's top (global rectangle).
    void PlaceAbove(const QRect& Panel);
    // True for OK: each command's checked state is then set from its box. Cancel changes nothing.
    bool Execute();

    std::array<QCheckBox*, 7> Boxes{};
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::array<QAction*, 7> FCommands{};
};

// The status bar's request on a security panel: Commands are the seven actions of
// PageSecurityCommandNames; true after OK, when the caller applies the set (to the active page,
// or to the defaults of new pages).
bool RunPageSecurityDialog(QWidget* Owner, const QRect& PanelGlobal, const std::array<QAction*, 7>& Commands);
