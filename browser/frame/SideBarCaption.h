#pragma once
// The side bar's caption line: the active page's hint on a gradient (active look) or a plain
// fill (inactive look), in the fonts and colours of the caption settings a theme changes.

#include <QWidget>
#include <functional>

struct TSideBarCaptionResources;

class TSideBarCaption : public QWidget {
    Q_OBJECT
public:
    // Resources answers the caption settings (absent: the built-in look); Inside is the part of
    // the side bar whose focus gives the active look.
    TSideBarCaption(std::function<TSideBarCaptionResources*()> Resources, QWidget* Inside, QWidget* Parent);

    void SetText(const QString& Text);
    const QString& Text() const { return FText; }
    // Active look: the window is active and the focused widget lies inside the side bar.
    bool ActiveLook() const;
    // Pressed on the caption line (the side bar focuses its tree).
    std::function<void()> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    std::function<TSideBarCaptionResources*()> FResources;
    QWidget* FInside;
    QString FText;
};
