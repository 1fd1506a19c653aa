// The customizer's row templates and row painting: icon, caption (struck out for a placed
// command), submenu marker and, in the toolbar list, the separator line.
#include "controls/uToolbarCustomizer.h"
#include "controls/uToolbarCustomizerRows.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QToolBar>

namespace {

// Builds two row templates, one per list, and paints list rows by stamping a template with the
// row's data. PaintRow picks the template's manager, walks its drawers and uses each drawer's Tag
// to decide which data to load before painting it. Icon and submenu state travel through the
// members RowImages and RowHasSubmenu, which the OnPaint handlers read, so each must be set just
// before its drawer is painted. BuildTemplates has to run before RowHeight or PaintRow, as both
// dereference FRows.
constexpr int ImageSize = 16;

// Draws a two-tone vertical divider and a small arrow pointing right. For a top of 0 and a height
// of 25, C is 12 and the arrow's corners lie at heights 10, 16 and 12.
void PaintSubmenuMarker(QPainter* Canvas, const QRect& R)
{
    // The rectangle is right- and bottom-exclusive here, as the drawers give it.
    const int Left = R.left(), Top = R.top(), Bottom = R.top() + R.height();
    // The painter is shared with the drawers painted afterwards, so pen, brush and render hint are
    // put back at the end.
    Canvas->save();
    Canvas->setRenderHint(QPainter::Antialiasing, false);
    Canvas->setPen(ColorToQColor(0x00808080));
    Canvas->drawLine(Left, Top, Left, Bottom - 3);
    Canvas->setPen(Qt::white);
    Canvas->drawLine(Left + 1, Top, Left + 1, Bottom - 2);
    const int C = Top + (Bottom - Top) / 2;
    const QPoint Corners[] = {{Left + 7, C - 2}, {Left + 7, C + 4}, {Left + 9, C}};
    Canvas->setPen(Qt::black);
    Canvas->setBrush(Qt::black);
    Canvas->drawPolygon(Corners, 3);
    Canvas->restore();
}

} // namespace

int TformToolbarCustomizer::RowHeight(bool Commands) const
{
    return (Commands ? FRows->panelDesignItem1 : FRows->panelDesignItem2).Height;
}

void TformToolbarCustomizer::BuildTemplates()
{
    FRows = std::make_unique<TRowTemplates>();
    TVDPanel& panelDesignItem1 = FRows->panelDesignItem1;
    TVDPanel& panelDesignItem2 = FRows->panelDesignItem2;
    // References to the stored pointers, so the assignment in the loop reaches FRows, where
    // PaintRow finds the labels.
    TVDLabel*& labelCommandCaption = FRows->labelCommandCaption;
    TVDLabel*& labelCommandCaption2 = FRows->labelCommandCaption2;
    for (TVDPanel* Panel : {&panelDesignItem1, &panelDesignItem2}) {
        Panel->Width = 273;
        Panel->Height = 24;
        const bool Second = Panel == &panelDesignItem2;
        auto* Icon = Panel->Add(std::make_unique<TVDPaintBox>());
        // The tags are the contract with the switch in PaintRow: 1 icon, 2 caption, 3 submenu
        // marker, 4 separator line. A drawer with another tag is painted without row data.
        Icon->Tag = 1;
        Icon->SetBounds(4, 4, ImageSize, ImageSize);
        Icon->OnPaint = [this](TVDPaintBox*, QPainter* Canvas, const QRect& Rect) {
            if (!RowImages.isNull())
                Canvas->drawPixmap(Rect.topLeft(), RowImages.pixmap(ImageSize, ImageSize));
            // Cleared after use so that an icon cannot carry over to another row.
            RowImages = QIcon();
        };
        auto* Caption = Panel->Add(std::make_unique<TVDLabel>());
        Caption->Tag = 2;
        Caption->SetAutoSize(false);
        Caption->SetBounds(28, 6, 213, 14);
        Caption->Transparent = true;
        (Second ? labelCommandCaption2 : labelCommandCaption) = Caption;
        auto* Marker = Panel->Add(std::make_unique<TVDPaintBox>());
        Marker->Tag = 3;
        Marker->SetBounds(240, 0, 17, 25);
        Marker->OnPaint = [this](TVDPaintBox*, QPainter* Canvas, const QRect& Rect) {
            if (RowHasSubmenu)
                PaintSubmenuMarker(Canvas, Rect);
        };
        if (Second) {
            auto* Line = Panel->Add(std::make_unique<TVDBevel>());
            Line->Tag = 4;
            Line->Shape = bsTopLine;
            // Height 12 is the middle of the 24-pixel row.
            Line->SetBounds(8, 12, 233, 2);
        }
    }
    FRows->VDControlManager1.SetParentControl(&panelDesignItem1);
    FRows->VDControlManager2.SetParentControl(&panelDesignItem2);
}

void TformToolbarCustomizer::PaintRow(QPainter* Canvas, const QRect& Cell, QListView* Tree, int Row, bool Selected)
{
    const bool Commands = Tree == vtCommands;
    TTBItemNode* Node = nullptr;
    QAction* Item = nullptr;
    if (Commands) {
        // A row that no longer exists is left unpainted, which guards against a repaint arriving
        // after the list has shrunk.
        if (Row < 0 || Row >= FCommandList->Count())
            return;
        Node = FCommandList->Items(Row);
    } else {
        if (!FCurrentToolbar || Row < 0 || Row >= FCurrentToolbar->actions().size())
            return;
        Item = FCurrentToolbar->actions().at(Row);
    }
    const QPalette& Pal = Tree->palette();
    Canvas->fillRect(Cell, Selected ? Pal.highlight() : Pal.base());
    // The gutter behind the icons.
    Canvas->fillRect(QRect(Cell.left(), Cell.top(), ImageSize + 8, Cell.height()), ColorToQColor(clBtnFace));
    // A selected row gets the highlight background either way, but the highlight text colour only
    // while its list has the focus.
    const TColor TextColor = Selected && Tree->hasFocus() ? clHighlightText : clWindowText;

    TVDControlManager& Manager = Commands ? FRows->VDControlManager1 : FRows->VDControlManager2;
    TVDLabel* Caption = Commands ? FRows->labelCommandCaption : FRows->labelCommandCaption2;
    QFont Font = font();
    for (int I = 0; I < Manager.Count(); ++I) {
        TVDControl* Control = Manager.Controls(I);
        switch (Control->Tag) {
        case 1:
            if (Commands) {
                QAction* S = Node->SourceItem;
                QMenu* Menu = S->menu<QMenu*>();
                // A command without a menu, or with an empty one, shows its own icon. Otherwise
                // the menu's first action decides: visible means no icon, hidden means that
                // action's icon is used.
                if (!Menu || Menu->actions().isEmpty())
                    RowImages = S->icon();
                else if (Menu->actions().first()->isVisible())
                    RowImages = QIcon();
                else
                    RowImages = Menu->actions().first()->icon();  // the default action's icon
            } else {
                RowImages = Item->icon();
            }
            break;
        case 2:
            if (Commands) {
                Caption->SetCaption(Node->SourceItem->text());
                // A node with an Item is already on a toolbar, hence the strike-out.
                Font.setStrikeOut(Node->Item != nullptr);
            } else {
                // A separator gets an empty caption, leaving the row to the line drawer.
                Caption->SetCaption(Item->isSeparator() ? QString() : Item->text());
                Font.setStrikeOut(false);
            }
            Caption->Font = Font;
            Caption->FontColor = TextColor;
            break;
        case 3:
            // A command needs a non-empty menu to get the marker, while for a toolbar item having
            // a menu is enough.
            RowHasSubmenu = Commands ? Node->SourceItem->menu<QMenu*>() && !Node->SourceItem->menu<QMenu*>()->actions().isEmpty()
                                     : Item->menu<QMenu*>() != nullptr;
            break;
        case 4:
            // This continue applies to the loop, not the switch, so it skips PaintControl and
            // ordinary items get no line; a break would draw it.
            if (!Item || !Item->isSeparator())
                continue;
            break;
        default: break;
        }
        Manager.PaintControl(Canvas, Cell, Control);
    }
    RowHasSubmenu = false;
}
