#pragma once
// What every dashboard block is built of: painted text and fills, the card-shaped tap target,
// and the room, tap wiring and focus ring the blocks share. Pure presentation: each block is
// built from its inputs and the active palette; a tap runs the action handed in, none of them
// navigates or reads a provider by itself.
#include "app_export.h"
#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "widgets/ui/card.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMargins>
#include <QWidget>
#include <functional>

class QPainter;

using TapAction = std::function<void()>;

// A label whose text is painted in a palette colour (or any colour) at a pixel size, cut
// with an ellipsis when `elide` is set and the width runs short.
class APP_EXPORT DashText : public QLabel {
    Q_OBJECT
public:
    DashText(const QString& text, int px, int weight, PaletteColor color, QWidget* parent = nullptr);
    void setColor(PaletteColor color);
    PaletteColor color() const { return m_color; }
    void setElide(bool elide);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    bool m_elide = false;
};

// A rounded area filled with a colour: an accent bar, a tinted box under other content.
class APP_EXPORT DashFill : public QWidget {
    Q_OBJECT
public:
    DashFill(PaletteColor color, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_color;
    qreal m_radius;
};

// A card-shaped tap target: paints its card decoration inside the room its shadows need and
// a focus ring when it has the keyboard focus. Without a tap action it takes no taps.
class APP_EXPORT DashCardButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isTappable() const { return bool(m_onTap); }
    // The card's box inside the widget.
    QRect boxRect() const;
    BoxDecoration decoration() const;

protected:
    DashCardButton(TapAction onTap, QWidget* parent);
    // The card: AppStyles.card with these options; `outer` widens the room kept around it.
    void setCardStyle(const CardStyle& roles, PaletteColor border, QMargins outer = {});
    QMargins outerMargins() const { return m_outer; }
    void paintEvent(QPaintEvent*) override;

private:
    TapAction m_onTap;
    CardStyle m_roles;
    PaletteColor m_border;
    QMargins m_outer;
};

// The room every block card keeps around its box: its shadows.
QMargins dashShadowRoom();
// The wider of two rooms, side by side.
QMargins dashWiderOf(QMargins a, QMargins b);
// A gold-bordered card with this padding.
Card::Style dashGoldCardStyle(int padding);
// Runs `onTap` on a click.
void connectDashTap(QAbstractButton* button, const TapAction& onTap);
// A block without a tap action is no tap target: no focus, no hand, its clicks go to the parent.
void makeDashPassive(QAbstractButton* button);
// The gold ring around a focused block's box.
void paintDashFocusRing(QPainter& p, const QRectF& box, qreal radius);
