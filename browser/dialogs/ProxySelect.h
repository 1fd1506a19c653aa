#pragma once
// "プロキシの選択": one radio row per entry of the proxy list; OK makes the checked entry the
// current proxy. The placement is kept in the section "SelectProxy".

#include <QDialog>

class QPushButton;
class QTreeWidget;
class TBrowserProxyList;
class TWendlarixOptions;

class TformProxySelect : public QDialog {
    Q_OBJECT
public:
    explicit TformProxySelect(QWidget* Owner = nullptr);
    // True for OK; then the first checked row (if any) is applied as the current proxy.
    bool Execute(TBrowserProxyList& List);
    // The first checked row, -1 when none is.
    int CheckedRow() const;
    void LoadSettings(TWendlarixOptions& Options);
    void SaveSettings(TWendlarixOptions& Options) const;

    QTreeWidget* vtProxyList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    bool FChecking = false;
};

// The proxy command's dialog over the options' proxy list; true for OK (the caller then refreshes
// the window caption, which may show the proxy).
bool RunProxySelect(QWidget* Owner, TWendlarixOptions& Options);
