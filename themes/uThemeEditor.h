#pragma once
// The theme editor window. The schema's groups are shown as an outline with check boxes (the
// group's load flag), the selected group's values as a two-column property list with check boxes
// (the value's enabled flag). Numbers, Booleans, texts and choices are edited in place, sets in
// the value-set window, colours and pictures in the pickers on the page below the list. Every
// edit reports through ValueChanged; previews apply the changed groups to the running browser,
// OK writes theme.ini, and Cancel (or the close box) reapplies the file when a preview changed
// the browser.

#include "platform/AppException.h"
#include "platform/Graphics.h"
#include "platform/VirtualTree.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QColorDialog;
class QHeaderView;
class QLabel;
class QMenu;
class QPushButton;
class TCustomEditLink;
class TFlatPageControl;
class TFlatTabSheet;
class TIniNode;
class TNodeObjectSource;
class TThemeTargets;
class TThemeValueGroupNode;
class TThemeValueNode;
class TThemeValueTree;
class TWendlarixOptions;
class TWideStringList;
class TaltSplitter;
class TformBitmapSelector;
class TformColorSelector;

// The property list: a string tree that hands every request to edit a cell (a click on the
// selected cell, F2) to its owner, which starts its own editor; check box clicks stay the view's.
// Grid lines are drawn between the cells.
class TThemePropertyTree : public TVirtualStringTree {
public:
    using TVirtualStringTree::TVirtualStringTree;
    std::function<bool(const QModelIndex& Index)> OnEditRequest;

protected:
    bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;
    void drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

class TformThemeEditor : public QWidget {
public:
    explicit TformThemeEditor(TThemeTargets& Targets, QWidget* Owner = nullptr);
    ~TformThemeEditor() override;

    // Window state in the options' section "ThemeEditor": Placement, vtGroups.Width (applied
    // when above 0), AutoPreview and vtProperties.Header.Columns.Width.
    void LoadSettings(TWendlarixOptions* Options);
    void SaveSettings(TWendlarixOptions* Options);
    // Remembers FileName and creates its folder; when the file exists its values are read into
    // ValueTree and the outline's check boxes show the groups' load flags again.
    void LoadTheme(const QString& FileName);
    // Called once when the window closes (OK, Cancel or close box), before it frees itself.
    std::function<void(TformThemeEditor* Sender)> OnClose;

    // --- components
    TVirtualStringTree* vtGroups = nullptr;
    TaltSplitter* altSplitter1 = nullptr;
    TThemePropertyTree* vtProperties = nullptr;
    QWidget* panelBottom = nullptr;
    TFlatPageControl* pagesPropertyEditor = nullptr;
    TFlatTabSheet* pageBlank = nullptr;
    TFlatTabSheet* pageColorSelector = nullptr;
    TFlatTabSheet* pageBitmapSelector = nullptr;
    QLabel* labelPropertyName = nullptr;
    QLabel* labelBlankMessage1 = nullptr;
    QLabel* labelBlankMessage2 = nullptr;
    QCheckBox* checkAutoPreview = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QColorDialog* ColorDialog = nullptr;
    QMenu* pmenuPresetColors = nullptr;
    // "カラーダイアログ(&D)..." of the preset menu; the preset items follow a separator.
    QAction* D1 = nullptr;
    TformColorSelector* ColorSelector = nullptr;
    TformBitmapSelector* BitmapSelector = nullptr;

    // --- fields
    std::unique_ptr<TThemeValueTree> ValueTree;
    QString ThemeFileName;
    // The group whose values the property list shows.
    TThemeValueGroupNode* CurrentGroup = nullptr;
    // A preview has changed the running browser since the window opened.
    bool Previewed = false;

    // --- blocking steps; tests replace them
    // The value-set window placed with its top-left corner at TopLeft (screen): true when the
    // user changed Value.
    std::function<bool(const TWideStringList& Items, QString& Value, const QPoint& TopLeft)> InputSetValues;
    // The colour dialog: true with the chosen colour on OK.
    std::function<bool(TColor& Color)> ExecuteColorDialog;

    // --- operations
    // The outline callback of the schema load: one row per outline line that names a group
    // (leading "-" per level; a skipped level hangs on the nearest shallower row above), each
    // group at most once; groups the outline leaves out get no row.
    void BuildGroupTree(TThemeValueTree* Sender, TIniNode* Outline, TWideStringList* Groups);
    // Group becomes CurrentGroup: the property list shows its values.
    void ShowGroup(TThemeValueGroupNode* Group);
    // The one entry of every edit: Node (when given) is enabled and its group loaded, the group
    // marked changed, and with auto preview on the changes are applied.
    void ValueChanged(TThemeValueNode* Node);
    // Applies every group that is loaded and changed, clears their changes, sets Previewed.
    void ApplyPreview();
    // Saves ValueTree to ThemeFileName (folder created), previews what is still changed, closes.
    void OK();
    // Closes; the close box does the same. A preview is undone by reapplying the theme file.
    void Cancel();

    // --- property list
    // Whether the cell may be edited in place: only column 1 of Integer, Boolean, String and
    // Choice values. A Set value is refused but runs the value-set window instead.
    void vtPropertiesEditing(TThemeValueNode* Node, int Column, bool& Allowed);
    // The edit link of the value's kind, prepared on the cell (not yet begun); absent for kinds
    // edited elsewhere.
    std::unique_ptr<TCustomEditLink> vtPropertiesCreateEditor(TThemeValueNode* Node, const QModelIndex& Cell);
    // An in-place edit ended: the control's value goes through SetValue; ValueChanged when the
    // text changed.
    void vtPropertiesNewValue(TThemeValueNode* Node, QWidget* Editor);
    // Starts editing Cell as a click on a selected cell does; true when an editor was begun.
    bool EditCell(const QModelIndex& Cell);
    // The link of the current or last in-place edit.
    TCustomEditLink* EditLink() const { return FEditLink.get(); }
    // The row of Node in the property list (column 0 or 1); absent when not shown.
    QModelIndex PropertyIndex(TThemeValueNode* Node, int Column = 0) const;
    // The focused row's value, absent when none.
    TThemeValueNode* FocusedValue() const;
    // The focused row's value goes to its picker page or the blank page.
    void vtPropertiesFocusChanged(TThemeValueNode* Node);
    // The preset menu: item Index of the presets, and the colour dialog item.
    void PresetColorClick(int Index);
    void D1Click();

    // --- outline
    // The group a row of vtGroups stands for; absent for any other index.
    TThemeValueGroupNode* GroupOfRow(const QModelIndex& Index) const;
    QModelIndex GroupIndex(TThemeValueGroupNode* Group) const;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    class TGroupRow;
    // The rows of the property list: the values of CurrentGroup in their order.
    class TPropertySource final : public IVirtualTreeSource {
    public:
        explicit TPropertySource(TformThemeEditor* Owner) : FOwner(Owner) {}
        PVirtualNode RootNode() const override { return const_cast<TPropertySource*>(this); }
        int NodeChildCount(PVirtualNode Node) const override;
        PVirtualNode NodeChild(PVirtualNode Node, int Index) const override;

    private:
        TformThemeEditor* FOwner;
    };
    enum TCloseKind { ckCloseBox, ckOK, ckCancel };

    void CreateComponents();
    void CreateSelectors();
    void BuildPresetMenu();
    void WireGroups();
    void WireProperties();
    void RefreshGroupChecks();
    void RefreshGroupRow(TThemeValueGroupNode* Group);
    void RefreshValueRow(TThemeValueNode* Node);
    void ValueCheckChanged(TThemeValueNode* Node, bool Checked);
    void RunSetInput(TThemeValueNode* Node);
    void ShowBlankPage(const QString& Key);
    static TThemeValueGroupNode* GroupOf(TThemeValueNode* Node);

    TThemeTargets& FTargets;
    std::unique_ptr<TNodeObjectSource> FGroupSource;
    // The outline rows in the order they were made, which is their pre-order, with their depth.
    std::vector<std::pair<TGroupRow*, int>> FGroupRows;
    std::unique_ptr<TPropertySource> FPropertySource;
    std::unique_ptr<TCustomEditLink> FEditLink;
    TThemeValueNode* FEditNode = nullptr;
    TCloseKind FCloseKind = ckCloseBox;
    bool FCloseReported = false;
};
