/*
 * Turns a palette into the application's look by three routes: a QPalette, a style sheet, and a
 * Fusion-based proxy style that draws check boxes, switches, radio buttons and arrows itself.
 * appThemeFor() only builds the first two, while applyAppTheme() installs all three for the active
 * palette. Those two are snapshots, so a palette switch needs applyAppTheme() again; the style's
 * own drawing asks AppColors at each paint. Widgets pick their variants through dynamic
 * properties, and repolish() makes a property changed later take effect.
 */
#include "theme/app_theme.h"

#include "theme/app_palette.h"
#include "theme/color_constants.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace {
// The opacity multiplies the colour's own alpha, so a half-transparent colour at 0.5 is written
// with 0.250. QString::number() writes a decimal point whatever the locale, which the style sheet
// syntax needs.
QString rgba(QColor c, double opacity = 1.0)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * opacity, 'f', 3));
}
// Drops the alpha, so a translucent colour comes out opaque; use rgba() where the alpha has to
// survive.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

// Switches are check boxes with the dynamic property "switch" = true.
bool isSwitch(const QWidget* w) { return w && w->property("switch").toBool(); }

// pixelMetric() reserves the space for an indicator and the draw functions fill the rectangle they
// are handed, so the sizes there and the insets below belong together. Whatever is not handled
// here falls through to Fusion.
class AppStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it is given.
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setObjectName(QStringLiteral("vardelo"));
    }

    // Outside text is shown as written: a label left to guess its format (tooltips included,
    // as Qt shows them in a label) shows its text plainly, so a name or comment holding "<b>" or
    // "a<b" is never rendered as markup. A label the program fills with its own rich text says
    // Qt::RichText and escapes the data it puts in. Every widget passes here before it is
    // first shown, so the text it got before and after alike stays plain.
    void polish(QWidget* w) override
    {
        // The base style polishes first. The test after it touches only labels still on AutoText,
        // so a format chosen explicitly before this point is kept.
        QProxyStyle::polish(w);
        if (auto* label = qobject_cast<QLabel*>(w); label && label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    }
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override
    {
        // A switch is a check box with a wider indicator, 36 by 20 instead of 18 square.
        // isSwitch() accepts null, so a query without a widget gets the check box size.
        switch (m) {
        case PM_IndicatorWidth:
            return isSwitch(w) ? 36 : 18;
        case PM_IndicatorHeight:
            return isSwitch(w) ? 20 : 18;
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 18;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 8;
        default:
            return QProxyStyle::pixelMetric(m, opt, w);
        }
    }

    int styleHint(StyleHint h, const QStyleOption* opt, const QWidget* w,
                  QStyleHintReturn* ret) const override
    {
        // Returning 0 switches both hints off: no icons on dialog box buttons and no underline
        // below shortcut letters.
        switch (h) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_UnderlineShortcut:
            return 0;
        default:
            return QProxyStyle::styleHint(h, opt, w, ret);
        }
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override
    {
        // The handled elements return before the base call, so Fusion paints nothing under them.
        switch (pe) {
        case PE_IndicatorCheckBox:
            if (isSwitch(w))
                drawSwitch(opt, p);
            else
                drawCheckBox(opt, p);
            return;
        case PE_IndicatorRadioButton:
            drawRadio(opt, p);
            return;
        case PE_IndicatorArrowDown:
        case PE_IndicatorArrowUp:
            drawChevron(opt, p, pe == PE_IndicatorArrowUp);
            return;
        default:
            QProxyStyle::drawPrimitive(pe, opt, p, w);
        }
    }

private:
    static void drawCheckBox(const QStyleOption* opt, QPainter* p)
    {
        // A partly checked box counts as on and gets the filled square; the choice between tick
        // and dash follows below.
        const bool on = opt->state & (State_On | State_NoChange);
        const bool enabled = opt->state & State_Enabled;
        // The inset turns an 18 px indicator into a 15 px square and leaves a margin for the focus
        // ring.
        const QRectF r = QRectF(opt->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // When disabled, the fill fades to 38 % but the mark on it keeps its full strength.
        QColor gold = AppColors::gold();
        if (!enabled)
            gold.setAlphaF(0.38);
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(gold);
            p->drawRoundedRect(r, 4, 4);
            // The mark takes the window background colour so that it stands out from the gold
            // fill.
            QPen tick(AppColors::bg(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p->setPen(tick);
            // The dash stops 4 px short of each side, which leaves 7 px in a 15 px square.
            if (opt->state & State_NoChange) {
                p->drawLine(QPointF(r.left() + 4, r.center().y()),
                            QPointF(r.right() - 4, r.center().y()));
            } else {
                QPainterPath path;
                // The points are fractions of the square, so the tick scales with it. At 15 px
                // they lie at (3.3, 7.8), (6.3, 10.8) and (11.7, 4.5).
                path.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
                path.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
                path.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
                p->drawPath(path);
            }
        } else {
            QColor side = AppColors::text2();
            if (!enabled)
                side.setAlphaF(0.38);
            p->setPen(QPen(side, 2));
            p->setBrush(Qt::NoBrush);
            // The 2 px pen straddles its path, so half of it lies outside. The path sits 2 px
            // inside opt->rect and the stroke's outer edge 1 px inside.
            p->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        // The ring follows the edge of opt->rect, outside the square, and appears whether the box
        // is checked or not.
        if (opt->state & State_HasFocus) {
            QColor halo = AppColors::gold();
            halo.setAlphaF(0.35);
            p->setPen(QPen(halo, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(opt->rect).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
        p->restore();
    }

    static void drawSwitch(const QStyleOption* opt, QPainter* p)
    {
        // A switch has two positions: only State_On is read, so a partly checked one is drawn as
        // off.
        const bool on = opt->state & State_On;
        // A 36 by 20 indicator gives a track of 34 by 16. The spare pixels at the sides leave room
        // for the focus ring.
        const QRectF r = QRectF(opt->rect).adjusted(1, 2, -1, -2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor track = on ? AppColors::gold() : AppColors::border();
        track.setAlphaF(on ? 0.3 : 0.5);
        p->setPen(Qt::NoPen);
        p->setBrush(track);
        p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // With a 16 px track d is 18, and the thumb's radius of d / 2 - 1 is 8. The centre lies 8
        // px from the track's end, so the thumb just touches it in either position and is as tall
        // as the track.
        const qreal d = r.height() + 2;
        const QPointF c(on ? r.right() - d / 2 + 1 : r.left() + d / 2 - 1, r.center().y());
        // Being disabled fades the thumb alone; the track keeps the strength chosen above.
        QColor thumb = on ? AppColors::gold() : AppColors::text2();
        if (!(opt->state & State_Enabled))
            thumb.setAlphaF(0.38);
        p->setBrush(thumb);
        p->drawEllipse(c, d / 2 - 1, d / 2 - 1);
        if (opt->state & State_HasFocus) {
            QColor halo = AppColors::gold();
            halo.setAlphaF(0.35);
            p->setPen(QPen(halo, 1));
            p->setBrush(Qt::NoBrush);
            // Growing the rectangle and its radius by the same 1 px keeps the ring concentric with
            // the track: radius 9 around radius 8.
            p->drawRoundedRect(r.adjusted(-1, -1, 1, 1), r.height() / 2 + 1, r.height() / 2 + 1);
        }
        p->restore();
    }

    static void drawChevron(const QStyleOption* opt, QPainter* p, bool up)
    {
        const QRectF r = opt->rect;
        // The chevron takes 60 % of the shorter side, capped at 10 px: a 12 px square gives 7.2, a
        // 20 px one 10.
        const qreal w = std::min<qreal>(10, std::min(r.width(), r.height()) * 0.6);
        const QPointF c = r.center();
        // The sign of h picks the direction. With w at 10, h is 5 for down and -5 for up; as y
        // grows downwards, the negative value lifts the middle point above the two ends.
        const qreal h = w / 2 * (up ? -1 : 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor color = AppColors::text2();
        if (!(opt->state & State_Enabled))
            color.setAlphaF(0.38);
        p->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(c.x() - w / 2, c.y() - h / 2);
        path.lineTo(c.x(), c.y() + h / 2);
        path.lineTo(c.x() + w / 2, c.y() - h / 2);
        p->drawPath(path);
        p->restore();
    }

    static void drawRadio(const QStyleOption* opt, QPainter* p)
    {
        const bool on = opt->state & State_On;
        // An 18 px indicator leaves a 14 px circle. Half of the 2 px pen falls outside it, still
        // within opt->rect.
        const QRectF r = QRectF(opt->rect).adjusted(2, 2, -2, -2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor ring = on ? AppColors::gold() : AppColors::text2();
        if (!(opt->state & State_Enabled))
            ring.setAlphaF(0.38);
        p->setPen(QPen(ring, 2));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(r);
        // The dot reuses the ring's colour, so the disabled fade carries over. Its radius is a
        // quarter of the circle's width: 3.5 px at 14.
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(ring);
            p->drawEllipse(r.center(), r.width() / 4, r.height() / 4);
        }
        p->restore();
    }
};

// Only watches the style. If Qt destroys the object, the pointer becomes null and the next
// applyAppTheme() creates a new one.
QPointer<QStyle> g_appStyle;

// The rules are joined into one string whose order matters: between selectors of equal weight the
// later one wins, so variants follow the general rule they refine. A type counts less than an
// attribute or a state.
QString buildStyleSheet(const AppPalette& pal)
{
    const QString bg = hex(pal.bg()), surface = hex(pal.surface()),
                  surface2 = hex(pal.surface2()),
                  border = hex(pal.border()), text = hex(pal.text()), text2 = hex(pal.text2()),
                  gold = hex(pal.gold()), danger = hex(pal.color(ColorRole::Danger));
    QString s;
    s += QStringLiteral(
        "QMainWindow, QDialog { background: %1; }\n"
        "QScrollArea { background: transparent; border: none; }\n"
        "QScrollArea > QWidget > QWidget[transparentViewport=\"true\"] { background: transparent; }\n")
             .arg(bg);
    // Inputs: filled surface2, r8, border / gold on focus / danger on error.
    const QString inputs = QStringLiteral(
        "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox");
    // The first arg() call fills %1 to %9 and the second the markers left, %10 to %12. min-height
    // counts the content alone, so a plain line edit is at least 42 px high with its two borders.
    // The error rule needs its :focus twin: a lone attribute selector weighs less than
    // QLineEdit:focus, which would turn the border of a focused field in error gold.
    s += QStringLiteral(
             "%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 8px;"
             " padding: 0px 14px; min-height: 40px; selection-background-color: %5;"
             " selection-color: %6; }\n"
             "QTextEdit, QPlainTextEdit { padding: 8px 8px; }\n"
             "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus,"
             " QComboBox:focus { border-color: %5; }\n"
             "*[error=\"true\"], *[error=\"true\"]:focus { border-color: %7; }\n"
             "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled,"
             " QAbstractSpinBox:disabled, QComboBox:disabled { color: %8; border-color: %9; }\n"
             "QComboBox::drop-down { border: none; width: 32px; subcontrol-origin: padding;"
             " subcontrol-position: center right; }\n"
             "QComboBox::down-arrow { image: url(:/theme/chevron_down_%12.svg); width: 12px;"
             " height: 12px; }\n"
             "QComboBox QAbstractItemView { background: %10; color: %3; border: 1px solid %4;"
             " selection-background-color: %11; selection-color: %3; outline: 0; }\n"
             // A bare drop-down in a filter line: its text alone, no field around it.
             "QComboBox[bare=\"true\"] { background: transparent; border: none; padding: 0px 4px;"
             " min-height: 28px; font-size: 12px; }\n"
             // A compact drop-down of a filter grid: 36 px high with its border.
             "QComboBox[compact=\"true\"] { min-height: 34px; padding: 0px 10px; border-radius: 6px; }\n"
             "QComboBox[bare=\"true\"]:focus { background: %11; }\n"
             "QComboBox[bare=\"true\"] QAbstractItemView { background: %2; }\n")
             .arg(inputs, surface2, text, border, gold, bg, danger, text2, rgba(pal.border(), 0.5))
             .arg(surface, rgba(pal.gold(), 0.15),
                  pal.isLight() ? QStringLiteral("light") : QStringLiteral("dark"));
    // Buttons: filled gold by default, "outlined" and "text" variants, chips.
    s += QStringLiteral(
             "QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
             " padding: 10px 20px; font-weight: 600; }\n"
             "QPushButton:hover { background: %3; }\n"
             "QPushButton:pressed { background: %4; }\n"
             "QPushButton:focus { outline: none; }\n"
             "QPushButton:disabled { background: %5; color: %6; }\n"
             "QPushButton[variant=\"outlined\"] { background: transparent; color: %7;"
             " border: 1px solid %8; font-weight: normal; }\n"
             "QPushButton[variant=\"outlined\"]:hover { background: %9; }\n"
             "QPushButton[variant=\"outlined\"]:disabled { color: %6; border-color: %5; }\n")
             .arg(gold, bg, hex(pal.gold().lighter(110)), hex(pal.color(ColorRole::Gold2)),
                  rgba(pal.text(), 0.12), rgba(pal.text(), 0.38), text, border,
                  rgba(pal.text(), 0.06));
    // chipFill sets colours only, so the rounded shape comes from setting chip as well. The
    // :checked rules of the two weigh the same, and chipFill's wins by standing later. Its
    // unchecked border has the colour of the chip's background, so it does not show but still
    // takes its pixel, and the chip keeps its size when selected.
    s += QStringLiteral(
             "QPushButton[variant=\"text\"] { background: transparent; color: %1;"
             " padding: 8px 12px; font-weight: 600; }\n"
             "QPushButton[variant=\"text\"]:hover { background: %2; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %3; }\n"
             "QPushButton[chip=\"true\"] { background: %4; color: %5; border: 1px solid %6;"
             " border-radius: 15px; padding: 4px 10px; font-size: 12px; font-weight: normal;"
             " min-height: 20px; }\n"
             "QPushButton[chip=\"true\"]:hover { border-color: %1; }\n"
             "QPushButton[chip=\"true\"]:checked { background: %7; color: %1; border-color: %1; }\n"
             // Status filters: filled accent when selected, plain surface2 otherwise.
             "QPushButton[chipFill=\"true\"] { color: %9; border-color: %4; }\n"
             "QPushButton[chipFill=\"true\"]:checked { background: %1; color: %10; border-color: %1;"
             " font-weight: 600; }\n"
             "QToolButton { background: transparent; color: %5; border: none; border-radius: 8px;"
             " padding: 6px; }\n"
             "QToolButton:hover { background: %8; }\n")
             .arg(gold, rgba(pal.gold(), 0.10), rgba(pal.text(), 0.38), surface2, text, border,
                  rgba(pal.gold(), 0.15), rgba(pal.text(), 0.08), text2, bg);
    // Answer chips drawn in the answer's own colour when chosen (是 success, 否 danger).
    s += QStringLiteral(
             "QPushButton[chipTone=\"success\"]:checked { background: %1; color: %2; border-color: %2; }\n"
             "QPushButton[chipTone=\"danger\"]:checked { background: %3; color: %4; border-color: %4; }\n")
             .arg(rgba(pal.color(ColorRole::Success), 0.10), hex(pal.color(ColorRole::Success)),
                  rgba(pal.color(ColorRole::Danger), 0.10), hex(pal.color(ColorRole::Danger)));
    // Checks, progress, tabs, dividers, tool tips, menus, item views, scroll bars.
    s += QStringLiteral(
             "QCheckBox, QRadioButton { color: %1; spacing: 8px; }\n"
             "QCheckBox:disabled, QRadioButton:disabled { color: %2; }\n"
             "QProgressBar { background: %3; border: none; border-radius: 2px; max-height: 4px;"
             " text-align: center; color: transparent; }\n"
             "QProgressBar::chunk { background: %4; border-radius: 2px; }\n"
             "QSlider::groove:horizontal { height: 4px; background: %5; border-radius: 2px; }\n"
             "QSlider::sub-page:horizontal { background: %4; border-radius: 2px; }\n"
             "QSlider::handle:horizontal { background: %4; width: 16px; height: 16px;"
             " margin: -6px 0; border-radius: 8px; }\n"
             "QSlider::groove:vertical { width: 4px; background: %5; border-radius: 2px; }\n"
             "QSlider::add-page:vertical { background: %4; border-radius: 2px; }\n"
             "QSlider::handle:vertical { background: %4; width: 16px; height: 16px;"
             " margin: 0 -6px; border-radius: 8px; }\n"
             "QTabWidget::pane { border: none; }\n"
             "QTabBar::tab { background: transparent; color: %2; padding: 10px 16px;"
             " border: none; border-bottom: 2px solid transparent; }\n"
             "QTabBar::tab:selected { color: %4; border-bottom-color: %4; }\n"
             "QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { background: %5; border: none;"
             " max-height: 1px; min-height: 1px; }\n"
             "QFrame[frameShape=\"5\"] { max-height: 16777215px; max-width: 1px; min-width: 1px; }\n"
             "QToolTip { background: %6; color: %1; border: 1px solid %7; border-radius: 6px;"
             " padding: 4px 8px; font-size: 12px; }\n"
             "QMenu { background: %6; color: %1; border: 1px solid %5; border-radius: 8px;"
             " padding: 4px; }\n"
             "QMenu::item { padding: 8px 20px; border-radius: 6px; }\n"
             "QMenu::item:selected { background: %8; }\n")
             .arg(text, text2, surface2, gold, border, surface, rgba(pal.border(), 0.5),
                  rgba(pal.gold(), 0.15));
    // The list rule weighs less than the "QComboBox QAbstractItemView" rule further up, so a
    // drop-down keeps its border although this one says none. Selected text keeps the normal text
    // colour because the highlight is only a 15 % gold tint. Zero-sized add-line and sub-line
    // remove the arrow buttons at the ends of a scroll bar.
    s += QStringLiteral(
             "QAbstractItemView { background: %1; color: %2; border: none;"
             " selection-background-color: %3; selection-color: %2; alternate-background-color: %4; }\n"
             "QHeaderView::section { background: %4; color: %5; border: none;"
             " border-bottom: 1px solid %6; padding: 8px; font-weight: 600; }\n"
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
             "QScrollBar::handle { background: %6; border-radius: 4px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { min-height: 32px; }\n"
             "QScrollBar::handle:horizontal { min-width: 32px; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(surface, text, rgba(pal.gold(), 0.15), surface2, text2, border);
    // App bar title, and text/background colours by palette role ("fg" / "bg" properties).
    s += QStringLiteral("*[appBarTitle=\"true\"] { color: %1; font-size: 18px; font-weight: 600; }\n")
             .arg(text);
    // Writes one group of rules per role, so a widget can ask for a colour by name. The names come
    // from roleName(), and a property value has to match one exactly, capitals included.
    for (int i = 0; i < kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        const QString name = AppPalette::roleName(role);
        // For gold in the dark base this gives *[fg="gold"] { color: #c8a04a; }. One attribute
        // outweighs a bare type such as QCheckBox, but not a type with an attribute.
        s += QStringLiteral("*[fg=\"%1\"] { color: %2; }\n*[bg=\"%1\"] { background: %2; }\n")
                 .arg(name, hex(pal.color(role)));
        // Buttons filled with, or outlined in, a role's colour ("fill" / outlined with "fg"),
        // and text buttons in it (the text variant's own colour would win over a bare "fg").
        s += QStringLiteral("QPushButton[fill=\"%1\"] { background: %2; color: #ffffff; }\n"
                            "QPushButton[variant=\"outlined\"][fg=\"%1\"] { color: %2; border-color: %2; }\n"
                            "QPushButton[variant=\"text\"][fg=\"%1\"] { color: %2; }\n"
                            "QPushButton[variant=\"text\"][fg=\"%1\"]:hover { background: %3; }\n"
                            "QPushButton[variant=\"text\"][fg=\"%1\"]:disabled { color: %4; }\n")
                 .arg(name, hex(pal.color(role)), rgba(pal.color(role), 0.10), rgba(pal.text(), 0.38));
    }
    return s;
}

QPalette buildPalette(const AppPalette& pal)
{
    QPalette p;
    const QColor text = pal.text(), text2 = pal.text2();
    // Writing the three groups alike keeps a window's colours when it loses focus. The disabled
    // text is set apart at the end.
    auto both = [&p](QPalette::ColorRole r, const QColor& c) {
        p.setColor(QPalette::Active, r, c);
        p.setColor(QPalette::Inactive, r, c);
        p.setColor(QPalette::Disabled, r, c);
    };
    both(QPalette::Window, pal.bg());
    both(QPalette::WindowText, text);
    both(QPalette::Base, pal.surface());
    both(QPalette::AlternateBase, pal.surface2());
    both(QPalette::Text, text);
    both(QPalette::PlaceholderText, text2);
    both(QPalette::Button, pal.surface2());
    both(QPalette::ButtonText, text);
    both(QPalette::BrightText, Qt::white);
    // The same pair as the selection in the style sheet's input fields: gold behind, window
    // background colour for the text.
    both(QPalette::Highlight, pal.gold());
    both(QPalette::HighlightedText, pal.bg());
    both(QPalette::Link, pal.gold());
    both(QPalette::LinkVisited, pal.color(ColorRole::Gold2));
    both(QPalette::ToolTipBase, pal.surface());
    both(QPalette::ToolTipText, text);
    both(QPalette::Light, pal.color(ColorRole::Surface3));
    both(QPalette::Midlight, pal.surface2());
    both(QPalette::Mid, pal.border());
    // This role has to be darker than its surroundings. A light palette divides the border's
    // brightness by 1.3; in the dark base the background is already darker than the border.
    both(QPalette::Dark, pal.isLight() ? pal.border().darker(130) : pal.bg());
    both(QPalette::Shadow, Qt::black);
    // Has to follow the both() calls, which write the disabled group too and would undo the fade.
    // Placeholder text is left at its normal strength.
    QColor disabledText = text;
    disabledText.setAlphaF(0.38);
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, disabledText);
    return p;
}
} // namespace

QStringList appFontFamilies()
{
    // Listed by preference: a later family serves where the earlier ones are not installed, and
    // the generic name closes the list.
    return {QStringLiteral("HarmonyOS Sans SC"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("PingFang SC"),       QStringLiteral("Noto Sans SC"),
            QStringLiteral("Noto Sans CJK SC"),  QStringLiteral("sans-serif")};
}

QFont appFont(int pixelSize, int weight)
{
    // Starting from the application font keeps the attributes not set here, such as italics.
    QFont f = QApplication::font();
    f.setFamilies(appFontFamilies());
    // Replaces a point size taken over from the application font. The value has to be above zero,
    // as QFont rejects others with a warning.
    f.setPixelSize(pixelSize);
    // The cast does no conversion, so the number has to be on QFont's own weight scale.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Follows whichever palette is active, so with a light one the result is a light theme.
AppTheme appDarkTheme() { return appThemeFor(AppColors::active()); }

AppTheme appThemeFor(const AppPalette& pal)
{
    // Filled by position: the dark flag first, then the palette and the sheet. Nothing is
    // installed, so a theme for another palette can be built without touching the application.
    return AppTheme{!pal.isLight(), buildPalette(pal), buildStyleSheet(pal)};
}

// The caller owns the new style until it hands it on, as applyAppTheme() does to QApplication.
QStyle* createAppStyle() { return new AppStyle; }

void applyAppTheme()
{
    // Null when there is no application object yet or it is one without widgets; the call then
    // does nothing.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Reads the active palette at this point, so a palette switch has to be complete before the
    // call.
    const AppTheme theme = appDarkTheme();
    // A new application style resets the palette, so the style goes first.
    if (!g_appStyle) {
        // Happens on the first call only; later ones exchange just the palette and the sheet.
        // setStyle() takes over ownership.
        g_appStyle = createAppStyle();
        QApplication::setStyle(g_appStyle);
    }
    QApplication::setPalette(theme.palette);
    // Replaces the whole previous sheet, so no rule of the old palette stays behind.
    app->setStyleSheet(theme.styleSheet);
    // Painted widgets read AppColors in paintEvent; make every one of them paint again.
    const auto widgets = QApplication::allWidgets();
    // update() only schedules a repaint, so the painting happens back in the event loop and
    // repeated requests are merged.
    for (QWidget* w : widgets)
        w->update();
}

// Qt matches property selectors when it polishes a widget, so a property such as "error" or
// "variant" changed afterwards shows no effect by itself. Call this after setProperty(); a null
// widget is ignored.
void repolish(QWidget* widget)
{
    if (!widget)
        return;
    // Unpolishing first drops what the style had set up, so that polishing matches the rules
    // afresh. Only this widget is handed over; children styled through its property need their own
    // call.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
