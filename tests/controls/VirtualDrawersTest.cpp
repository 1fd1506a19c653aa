// Node drawers: a template row painted into an image and checked at its pixels, the bevel
// shapes, label sizing and the disabled look, and the manager following its template.
#include "controls/VirtualDrawers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr QRgb Ground = qRgb(1, 2, 3);  // neither colour of a bevel

QImage Blank(int W, int H)
{
    QImage Img(W, H, QImage::Format_RGB32);
    Img.fill(Ground);
    return Img;
}

// Pixels of Img that are not the ground, row by row.
std::vector<QPoint> Inked(const QImage& Img)
{
    std::vector<QPoint> R;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (Img.pixel(X, Y) != Ground)
                R.emplace_back(X, Y);
    return R;
}

TEST(VirtualDrawers, TemplateRowLandsAtTheContentOrigin)
{
    TVDPanel Template;
    Template.Width = 273;
    Template.Height = 24;
    auto* Box = Template.Add(std::make_unique<TVDPaintBox>());
    Box->SetBounds(2, 2, 20, 20);
    Box->Color = clRed;
    Box->OnPaint = [](TVDPaintBox*, QPainter* C, const QRect& R) { C->fillRect(R, C->brush()); };
    auto* Hidden = Template.Add(std::make_unique<TVDPaintBox>());
    Hidden->SetBounds(0, 0, 273, 24);
    Hidden->Visible = false;
    Hidden->OnPaint = [](TVDPaintBox*, QPainter* C, const QRect& R) { C->fillRect(R, Qt::black); };
    TVDPanel* Inner = Template.AddPanel(std::make_unique<TVDPanel>());
    Inner->Left = 100;
    Inner->Top = 4;
    auto* Nested = Inner->Add(std::make_unique<TVDPaintBox>());
    Nested->SetBounds(60, 10, 8, 8);
    Nested->Color = clBlue;
    Nested->OnPaint = Box->OnPaint;
    auto* Label = Template.Add(std::make_unique<TVDLabel>());
    Label->Font.setStyleStrategy(QFont::NoAntialias);
    Label->Left = 30;
    Label->Top = 4;
    Label->SetCaption("Row");

    TVDControlManager Manager;
    Manager.SetParentControl(&Template);
    ASSERT_EQ(Manager.Count(), 4);
    QImage Row = Blank(273 + 10, 24 + 30);
    QPainter P(&Row);
    const QRect Content(10, 30, 273, 24);
    for (int I = 0; I < Manager.Count(); ++I)
        Manager.PaintControl(&P, Content, Manager.Controls(I));
    P.end();

    EXPECT_EQ(Row.pixel(12, 32), qRgb(255, 0, 0));  // the paint box at its place in the row
    EXPECT_EQ(Row.pixel(31, 51), qRgb(255, 0, 0));
    EXPECT_EQ(Row.pixel(32, 52), Ground);  // just past the paint box
    EXPECT_EQ(Row.pixel(11, 31), Ground);
    EXPECT_EQ(Row.pixel(10 + 100 + 60, 30 + 4 + 10), qRgb(0, 0, 255));  // the nested panel's offset kept
    EXPECT_EQ(Row.pixel(10 + 60 + 2, 30 + 10 + 2), Ground);
    EXPECT_EQ(Row.pixel(200, 45), Ground);  // the invisible drawer painted nothing
    bool Text = false;
    for (int X = 40; X < 40 + Label->Width; ++X)
        for (int Y = 34; Y < 34 + Label->Height; ++Y)
            Text |= Row.pixel(X, Y) == ColorToQRgb(clWindowText);
    EXPECT_TRUE(Text);

    // A drawer that goes leaves the manager; so does the whole template.
    Template.Remove(Label);
    EXPECT_EQ(Manager.Count(), 3);
}

TEST(VirtualDrawers, BevelShapesUseTheirOwnSize)
{
    struct Case {
        TBevelShape Shape;
        std::vector<QPoint> Expected;
    };
    // A 4 x 3 bevel painted into a larger rectangle at (1, 1).
    const Case Cases[] = {
        {bsTopLine, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {bsBottomLine, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {bsLeftLine, {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}},
        {bsRightLine, {{3, 1}, {4, 1}, {3, 2}, {4, 2}, {3, 3}, {4, 3}}},
        {bsBox, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {bsSpacer, {}},
    };
    for (const Case& C : Cases) {
        TVDBevel B;
        B.SetBounds(0, 0, 4, 3);
        B.Shape = C.Shape;
        QImage Img = Blank(10, 10);
        QPainter P(&Img);
        B.DrawTo(&P, QRect(1, 1, 8, 8));
        P.end();
        std::vector<QPoint> Got = Inked(Img);
        auto Less = [](const QPoint& A, const QPoint& B) { return std::make_pair(A.y(), A.x()) < std::make_pair(B.y(), B.x()); };
        std::vector<QPoint> Want = C.Expected;
        std::sort(Want.begin(), Want.end(), Less);
        EXPECT_EQ(Got, Want) << "shape " << int(C.Shape);
    }
    // Lowered: shadow on top, highlight below; raised swaps them.
    TVDBevel B;
    B.SetBounds(0, 0, 4, 3);
    B.Shape = bsTopLine;
    for (TBevelStyle Style : {bsLowered, bsRaised}) {
        B.Style = Style;
        QImage Img = Blank(6, 6);
        QPainter P(&Img);
        B.DrawTo(&P, QRect(0, 0, 6, 6));
        P.end();
        const QRgb Shadow = ColorToQRgb(clBtnShadow), Light = ColorToQRgb(clBtnHighlight);
        EXPECT_EQ(Img.pixel(0, 0) & 0xFFFFFF, (Style == bsLowered ? Shadow : Light) & 0xFFFFFF);
        EXPECT_EQ(Img.pixel(0, 1) & 0xFFFFFF, (Style == bsLowered ? Light : Shadow) & 0xFFFFFF);
    }
}

TEST(VirtualDrawers, LabelSizingAndDisabledLook)
{
    TVDLabel L;
    EXPECT_EQ(L.Width, 65);
    EXPECT_EQ(L.Height, 17);
    EXPECT_TRUE(L.AutoSize());
    EXPECT_TRUE(L.Transparent);
    TVDPaintBox PB;
    EXPECT_EQ(PB.Width, 105);
    TVDBevel Bev;
    EXPECT_EQ(Bev.Height, 50);

    // Right-justified autosize keeps the right edge as the caption grows.
    L.SetAlignment(taRightJustify);
    L.Left = 100;
    L.SetCaption("ab");
    const int Right = L.Left + L.Width;
    L.SetCaption("a much longer caption");
    EXPECT_EQ(L.Left + L.Width, Right);
    EXPECT_GT(L.Width, 30);
    // Without AutoSize the designed size stays.
    TVDLabel Fixed;
    Fixed.SetAutoSize(false);
    Fixed.SetCaption("a much longer caption than the label");
    EXPECT_EQ(Fixed.Width, 65);

    // Disabled: the caption twice, highlight one pixel down and right, then shadow.
    TVDLabel D;
    D.Font.setStyleStrategy(QFont::NoAntialias);
    D.Enabled = false;
    D.SetCaption("WWW");
    QImage Img(40, 30, QImage::Format_RGB32);
    Img.fill(Qt::black);
    QPainter P(&Img);
    D.DrawTo(&P, QRect(5, 5, D.Width, D.Height));
    P.end();
    bool Shadow = false, Light = false;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            Shadow |= (Img.pixel(X, Y) & 0xFFFFFF) == (ColorToQRgb(clBtnShadow) & 0xFFFFFF);
            Light |= (Img.pixel(X, Y) & 0xFFFFFF) == (ColorToQRgb(clBtnHighlight) & 0xFFFFFF);
        }
    EXPECT_TRUE(Shadow);
    EXPECT_TRUE(Light);
}

TEST(VirtualDrawers, ManagerForgetsADestroyedTemplate)
{
    TVDControlManager Manager;
    {
        TVDPanel Template;
        Template.Add(std::make_unique<TVDLabel>());
        Manager.SetParentControl(&Template);
        EXPECT_EQ(Manager.Count(), 1);
    }
    EXPECT_EQ(Manager.Count(), 0);
    EXPECT_EQ(Manager.ParentControl(), nullptr);
}

} // namespace
