#pragma once
// The collage report drawn at any width: the header with logo, title, reporter and date, the
// grid of portrait cells, the grey note band and the ribbon across the top-right corner. Every
// measure is a fraction of the canvas width W, so the same code draws the page's small preview,
// the 1440-pixel JPEG and the 1080-pixel base layer of a collage video. The painter draws what it
// is given and loads nothing.
#include "app_export.h"
#include "features/camera/models/collage.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;
class QTextLayout;

// How one text is laid out: a line is `size` × `lineHeight` high whatever the font's metrics.
struct APP_EXPORT CollageTextStyle {
    QColor colour;
    double size = 0;         // pixels
    int weight = 400;        // 400 normal, 700 bold, 900 black
    int maxLines = 1;
    double maxWidth = 0;     // lines wrap at this width
    bool ellipsis = true;    // "…" closes the last kept line when the text needs more lines
    double lineHeight = 1.3; // factor of `size`
    bool centred = false;    // centred in exactly maxWidth, which is then the text's width
};

// A text that has been laid out, and where it stands on the canvas. Empty when there is none.
class APP_EXPORT LaidText {
public:
    LaidText() = default;
    LaidText(const QString& text, const CollageTextStyle& style);

    bool isEmpty() const { return !m_layout; }
    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    int lineCount() const { return m_lines; }
    // The text as it is shown ("…" included), lines joined by "\n".
    QString shownText() const;
    void paint(QPainter& painter) const;

    QPointF offset; // the top-left corner on the canvas

private:
    std::shared_ptr<QTextLayout> m_layout;
    QColor m_colour;
    QSizeF m_size;
    int m_lines = 0;
};

// One grid cell.
struct APP_EXPORT CollageCell {
    QRectF rect;
};

// Everything needed to paint a collage, in canvas coordinates.
struct APP_EXPORT CollageLayoutResult {
    QImage logo;
    QRectF logoRect; // empty without a logo
    LaidText title;
    LaidText reporter; // empty when the reporter is blank
    LaidText date;
    QRectF rule;
    QList<QRectF> cells;
    QRectF noteBand;
    LaidText note; // empty when the note is blank
    double headerBottom = 0;
};

namespace collage {
// Fractions of W.
constexpr double kMargin = 0.045;
constexpr double kGap = 0.014;
constexpr double kRowHeight = 0.075;
constexpr double kLogoGap = 0.028;
constexpr double kRibbonReach = 0.14227922061357856; // 0.09·√2 + 0.015
constexpr double kReporterGap = 0.025;
constexpr double kRuleHeight = 0.005;
constexpr double kCellAspect = 0.75;
constexpr double kCellRadius = 0.02;
constexpr double kBandRadius = 0.022;
constexpr double kBandPadding = 0.03;
constexpr double kBandMinHeight = 0.3;
constexpr double kRibbonHalf = 0.075;
constexpr double kRibbonThickness = 0.03;
constexpr double kShadowOffsetPx = 1.5; // absolute, whatever the width
constexpr double kShadowSigma = 0.004;
constexpr int kNoteMaxLines = 500;
// Texts are measured at 96 dpi; canvases painted for files carry the same resolution.
constexpr int kDotsPerMeter = 3780;
// Colours.
constexpr QRgb kTitleColour = 0xFF1A1A1A;
constexpr QRgb kMutedColour = 0xFF6B6B6B;
constexpr QRgb kNoteColour = 0xFF2A2A2A;
constexpr QRgb kGold = 0xFFD9A302;
constexpr QRgb kCellColour = 0xFFE9EBEF;
constexpr QRgb kBandColour = 0xFFF4F5F7;
constexpr QRgb kRibbonColour = 0xA0B71C1C;
constexpr QRgb kShadowColour = 0x7F000000;
} // namespace collage

APP_EXPORT CollageLayoutResult layoutCollage(QSizeF size, const CollageSpec& spec, const QImage& logo);
// Lays out and paints the whole collage over (0, 0)–size.
APP_EXPORT void paintCollage(QPainter& painter, QSizeF size, const CollageSpec& spec, const QImage& logo);
// The canvas height a collage of this width needs.
APP_EXPORT double collageHeight(const CollageSpec& spec, const QImage& logo, double width);
// The largest rectangle of width/height `aspect` inside `rect`, centred; `rect` itself when the
// aspect is 0 or below.
APP_EXPORT QRectF containFit(const QRectF& rect, double aspect);
// The layout's 3 : 4 cells from the top-left of `rect`, row by row.
APP_EXPORT QList<CollageCell> gridRects(const QRectF& rect, CollageLayout layout, double gap);
// Today's date as the collage shows it: 2026年3月4日.
APP_EXPORT QString collageDateText();

// What a canvas component hands its paint calls to.
class APP_EXPORT CollagePainter {
public:
    CollagePainter(CollageSpec spec, QImage logo) : spec(std::move(spec)), logo(std::move(logo)) {}
    void paint(QPainter& painter, QSizeF size) const { paintCollage(painter, size, spec, logo); }
    // False only for the same texts, layout, logo and the very same list of images.
    bool shouldRepaint(const CollagePainter& old) const;

    CollageSpec spec;
    QImage logo;
};
