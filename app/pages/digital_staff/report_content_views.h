#pragma once
// What a report's body is drawn from and how: the metric tiles its data document gives by
// report type, the anomaly section of its rule groups, the report text in a small markdown of
// its own (only "## " headings, "- " bullets, "- ⚠️" warnings and "**" semi-bold), and the
// folded groups. The rules are pure functions beside the widgets, so they can be checked alone.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/digital_staff.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// ---- rules ---------------------------------------------------------------------------------

struct ReportMetric {
    QString label;
    QString value; // never empty
    QString unit;  // may be empty
    ColorRole color;
    bool operator==(const ReportMetric&) const = default;
};

// The tiles of a report type, in their table's order; a tile without a value is left out.
APP_EXPORT QList<ReportMetric> reportMetricsFor(const QString& reportType, const ReportDocument& document);

// The content without its first line when that line, trimmed, is "## " and the title.
APP_EXPORT QString stripLeadingTitle(const QString& content, const QString& title);
// An item without its leading "- ⚠️" and at most one blank after it; others unchanged.
APP_EXPORT QString stripItemMarker(const QString& item);

struct MarkdownLiteBlock {
    enum class Kind { Gap, Heading, Warning, Bullet, Paragraph };
    Kind kind = Kind::Paragraph;
    QString text; // the line without its marker
    bool operator==(const MarkdownLiteBlock&) const = default;
};
// One block per line, each line trimmed.
APP_EXPORT QList<MarkdownLiteBlock> markdownLiteBlocks(const QString& content);

struct MarkdownLitePiece {
    QString text;
    bool semiBold = false;
    bool operator==(const MarkdownLitePiece&) const = default;
};
// The text split at "**": odd pieces semi-bold, empty pieces dropped.
APP_EXPORT QList<MarkdownLitePiece> markdownLiteInline(const QString& text);

// ---- views ---------------------------------------------------------------------------------

// A box filled with `fill` and bordered with `border` at the given opacities, corners 8 (read
// from the palette when painted); the caller lays out its inside.
APP_EXPORT QWidget* reportBox(ColorRole fill, qreal fillAlpha, ColorRole border, qreal borderAlpha, QWidget* parent);

// The report text drawn block by block.
class APP_EXPORT MarkdownLite : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownLite(const QString& content, QWidget* parent = nullptr);
};

// The tiles in rows of three, the last row filled with empty cells; null without tiles.
APP_EXPORT QWidget* reportMetricsBlock(const QList<ReportMetric>& metrics, QWidget* parent);
// The summary bar and one folding card per group (the "action" ones open).
APP_EXPORT QWidget* reportAnomalySection(const QList<ReportRuleGroup>& groups, QWidget* parent);
// One folded tile per group, closed.
APP_EXPORT QList<QWidget*> reportFoldedTiles(const QList<ReportFoldedGroup>& groups, QWidget* parent);
