#pragma once
// What a report's body is drawn from and how: the metric tiles its data document gives by
// report type, the anomaly section of its rule groups, the report text in a small markdown of
// its own (only "## " headings, "- " bullets, "- ⚠️" warnings and "**" semi-bold), and the
// folded groups. The rules are pure functions beside the widgets, so they can be checked alone.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/digital_staff.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// ---- rules ---------------------------------------------------------------------------------

// A figure as shown: absent or null empty; a whole number without a decimal point (12.0 → "12");
// another number in its shortest form that reads back (12.5 → "12.5"); any other value its text
// form, so the text "12.50" stays as sent.
APP_EXPORT QString reportValueText(const Json* value);

struct ReportMetric {
    QString label;
    QString value; // never empty
    QString unit;  // may be empty
    ColorRole color;
    bool operator==(const ReportMetric&) const = default;
};

// The data document for tiles and rule groups: the text decoded when it is a JSON object,
// otherwise an empty object ("[DigitalStaff] 解析指标失败: <error>" in the debug log when the
// text, the empty one too, is no JSON).
APP_EXPORT Json reportDataDocument(const QString& dataJson);
// The tiles of a report type, in their table's order; a tile without a value is left out.
APP_EXPORT QList<ReportMetric> reportMetricsFor(const QString& reportType, const Json& document);

struct ReportRuleGroup {
    QString rule;
    QString severity = QStringLiteral("info"); // "action" needs handling; anything else is a hint
    QStringList items;
    bool isAction() const { return severity == u"action"; }
};
// "groups" when it is an array; an element that is no object is passed over.
APP_EXPORT QList<ReportRuleGroup> reportRuleGroups(const Json& document);

struct ReportFoldedGroup {
    QString rule;
    qint64 count = 0;
    QStringList items;
};
// "folded" of the text decoded on its own. One unreadable element (no object, a "count" that
// is no number) or a text that is no JSON gives none at all, with "[DigitalStaff] 解析列表失败:
// <error>" in the debug log.
APP_EXPORT QList<ReportFoldedGroup> reportFoldedGroups(const QString& dataJson);

// The content without its first line when that line, trimmed, is "## " and the title.
APP_EXPORT QString stripLeadingTitle(const QString& content, const QString& title);
// An item without its leading "- ⚠️" and at most one blank after it; others unchanged.
APP_EXPORT QString stripItemMarker(const QString& item);
// The data text decoded and written again with two blanks per level; the raw text, with
// "[DigitalStaff] 解析报告数据失败: <error>" in the debug log, when it is no JSON.
APP_EXPORT QString prettyReportJson(const QString& dataJson);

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
