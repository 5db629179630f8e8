/*
 * Turns a report's data and text into widgets in two stages. Plain functions first reduce the
 * input to small value lists (metrics, blocks, inline pieces), and the view functions then build
 * one widget tree from such a list, with no link back to the data. A changed report therefore
 * needs new widgets. Text from the report is either HTML-escaped or shown in a plain-text label,
 * so its characters never act as markup. Box and mark colours are looked up while painting, from a
 * role kept in the widget. Helpers often create widgets without a parent and rely on the layout
 * that receives them to adopt them.
 */
#include "pages/digital_staff/report_content_views.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/expansion_tile.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>

namespace {

// Four UTF-16 units: "-", a blank, U+26A0 and the variation selector U+FE0F. The match is exact,
// so a line whose sign lacks U+FE0F is not a warning and ends up as an ordinary bullet.
const QString kWarningMarker = QStringLiteral("- \u26A0\uFE0F");

// A box painted with a decoration read from the palette when it is painted.
class ReportBox : public QWidget {
public:
    // Takes a function instead of a finished decoration, because a stored BoxDecoration would keep
    // the colours of the moment it was built. The function runs on each paint, so a repaint is
    // enough to pick up another palette.
    ReportBox(std::function<BoxDecoration()> decoration, QWidget* parent)
        : QWidget(parent), m_decoration(std::move(decoration))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the centre of a 1 px border on pixel centres. Drawn on the
        // bare rectangle, half of the stroke would fall outside the widget and be clipped.
        AppStyles::paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_decoration());
    }

private:
    std::function<BoxDecoration()> m_decoration;
};

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Fill and border of one colour (`role` at the given opacities), corners 8.
ReportBox* tintedBox(ColorRole fill, qreal fillAlpha, ColorRole border, qreal borderAlpha, QWidget* parent)
{
    // The lambda must capture by value: it is called from paintEvent, long after this function's
    // parameters are gone.
    return new ReportBox(
        [=] {
            BoxDecoration d;
            d.color = withAlpha(AppColors::color(fill), fillAlpha);
            d.border = BoxBorder{withAlpha(AppColors::color(border), borderAlpha), 1};
            d.radius = 8;
            return d;
        },
        parent);
}

// The surface box with the border colour around it.
ReportBox* surfaceBox(QWidget* parent)
{
    return tintedBox(ColorRole::Surface, 1.0, ColorRole::Border, 1.0, parent);
}

// A rounded filled rectangle of a fixed size (the heading's bar, a rule card's dot).
class Mark : public QWidget {
public:
    // The radius decides the shape: 4 on an 8 x 8 mark gives a round dot, 2 on the 3 x 15 heading
    // bar gives only rounded ends.
    Mark(QSize size, qreal radius, ColorRole color, QWidget* parent) : QWidget(parent), m_radius(radius), m_color(color)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::color(m_color));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    qreal m_radius;
    ColorRole m_color;
};

// Splits first and escapes each piece afterwards, so the only tags in the result are the ones
// added here. "a **b** <c" becomes a plain "a ", a semi-bold span with "b" and a plain " &lt;c".
// The paragraph wrapper carries the line height, which a QLabel has no property for.
QString inlineHtml(const QString& text, int lineHeightPercent)
{
    QString html = QStringLiteral("<p style=\"margin:0; line-height:%1%;\">").arg(lineHeightPercent);
    for (const MarkdownLitePiece& piece : markdownLiteInline(text)) {
        const QString escaped = piece.text.toHtmlEscaped();
        html += piece.semiBold ? QStringLiteral("<span style=\"font-weight:600;\">%1</span>").arg(escaped) : escaped;
    }
    return html + QStringLiteral("</p>");
}

// A wrapping text in the text colour with the inline semi-bold pieces.
QLabel* inlineLabel(const QString& text, QWidget* parent)
{
    QLabel* label = roleLabel(QString(), 14, "text", parent);
    label->setTextFormat(Qt::RichText);
    // 170 is a percentage, so 14 px text gets a line height of 1.7.
    label->setText(inlineHtml(text, 170));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The accessible name is put together from the same pieces without tags or "**", so that a
    // screen reader gets the words and not the HTML set above.
    QString plain;
    for (const MarkdownLitePiece& piece : markdownLiteInline(text))
        plain += piece.text;
    label->setAccessibleName(plain);
    return label;
}

// A plain wrapping line of an item list: 13 px, line height 1.5.
QLabel* itemLabel(const QString& text, QWidget* parent)
{
    QLabel* label = roleLabel(QString(), 13, "text", parent);
    label->setTextFormat(Qt::RichText);
    // The escaped text is filled in by a single arg() call, so a "%1" inside an item is not
    // replaced again.
    label->setText(QStringLiteral("<p style=\"margin:0; line-height:150%;\">%1</p>").arg(text.toHtmlEscaped()));
    label->setWordWrap(true);
    label->setAccessibleName(text);
    label->setObjectName(QStringLiteral("reportItem"));
    return label;
}

// `child` with the given room above and below it, and at the left.
QWidget* spaced(QWidget* child, int above, int below, int left = 0)
{
    // The holder has no parent yet; the layout it is added to must adopt it, otherwise nobody
    // deletes it. The child moves under the holder here, whatever parent it had before.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(left, above, 0, below);
    column->setSpacing(0);
    column->addWidget(child);
    return holder;
}

// Returns a widget without a parent for each kind, Gap included, so the caller can add the result
// without a null check. Paragraph leaves the switch and is built after it, which also gives the
// function a return value on its last path.
QWidget* markdownBlock(const MarkdownLiteBlock& block)
{
    switch (block.kind) {
    case MarkdownLiteBlock::Kind::Gap: {
        auto* gap = new QWidget;
        gap->setFixedHeight(6);
        return gap;
    }
    case MarkdownLiteBlock::Kind::Heading: {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("mdHeading"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 14, 0, 6);
        line->setSpacing(8);
        line->addWidget(new Mark(QSize(3, 15), 2, ColorRole::Gold, row), 0, Qt::AlignVCenter);
        QLabel* text = roleLabel(block.text, 15, "gold", row, QFont::DemiBold);
        // Headings do not pass through inlineHtml, so "**" inside one stays visible as typed.
        // Plain text also keeps the label from guessing that a heading with angle brackets is
        // HTML.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        return row;
    }
    case MarkdownLiteBlock::Kind::Warning: {
        ReportBox* box = tintedBox(ColorRole::Danger, 0.10, ColorRole::Danger, 0.35, nullptr);
        box->setObjectName(QStringLiteral("mdWarning"));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(10, 8, 10, 8);
        inner->addWidget(inlineLabel(block.text, box));
        return spaced(box, 4, 4);
    }
    case MarkdownLiteBlock::Kind::Bullet: {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("mdBullet"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 2, 0, 2);
        line->setSpacing(0);
        QLabel* dot = roleLabel(QStringLiteral("•  "), 14, "gold", row);
        dot->setAccessibleName(QString());
        // Top alignment keeps the dot beside the first line when the text wraps; the text takes
        // the remaining width through its stretch of 1.
        line->addWidget(dot, 0, Qt::AlignTop);
        line->addWidget(inlineLabel(block.text, row), 1);
        return row;
    }
    case MarkdownLiteBlock::Kind::Paragraph:
        break;
    }
    QWidget* paragraph = spaced(inlineLabel(block.text, nullptr), 2, 2);
    paragraph->setObjectName(QStringLiteral("mdParagraph"));
    return paragraph;
}

// A severity pill: 11 px semi-bold in its colour on it at 15 %, bordered at 50 %.
Pill* severityPill(const QString& text, ColorRole color, QWidget* parent)
{
    auto* pill = new Pill(text, color, Pill::Kind::Tinted, parent);
    pill->setFontPixelSize(11);
    pill->setRadius(10);
    pill->setFillOpacity(0.15);
    pill->setBorderOpacity(0.5);
    return pill;
}

// isAction() decides three things together: the colour of border and dot, the role of the rule's
// text, and whether the card starts open. The index only makes the object names distinct within
// one section.
QWidget* ruleCard(const ReportRuleGroup& group, int index, QWidget* parent)
{
    const ColorRole color = group.isAction() ? ColorRole::Danger : ColorRole::Warning;
    ReportBox* frame = tintedBox(ColorRole::Surface, 1.0, color, 0.35, parent);
    frame->setObjectName(QStringLiteral("ruleCard_%1").arg(index));
    auto* column = new QVBoxLayout(frame);
    // The 1 px margins keep the tile off the border that the frame paints, since a child widget is
    // drawn over its parent.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* tile = new ExpansionTile(frame);
    tile->setObjectName(QStringLiteral("ruleTile_%1").arg(index));
    ExpansionHeader* header = tile->header();
    header->setObjectName(QStringLiteral("ruleHeader_%1").arg(index));
    const QString count = QStringLiteral("%1 条").arg(group.items.size());
    header->setAccessibleName(group.rule + QLatin1Char(' ') + count);
    header->addWidget(new Mark(QSize(8, 8), 4, color, header), 0, Qt::AlignVCenter);
    QLabel* rule = roleLabel(group.rule, 14, group.isAction() ? "danger" : "warning", header, QFont::DemiBold);
    rule->setTextFormat(Qt::PlainText);
    header->addWidget(rule, 1);
    header->addWidget(roleLabel(count, 12, "text2", header));

    auto* items = new QWidget(tile);
    auto* list = new QVBoxLayout(items);
    list->setContentsMargins(12, 0, 12, 10);
    list->setSpacing(0);
    // Items may still carry the warning marker; it is cut off here, and an item without it passes
    // unchanged. Each label starts without a parent and is adopted by its spaced() holder.
    for (const QString& item : group.items)
        list->addWidget(spaced(itemLabel(stripItemMarker(item), nullptr), 3, 3));
    tile->body()->addWidget(items);
    tile->setExpanded(group.isAction());
    column->addWidget(tile);
    return frame;
}

} // namespace

// ---- rules ---------------------------------------------------------------------------------

QList<ReportMetric> reportMetricsFor(const QString& reportType, const ReportDocument& document)
{
    // One table line: the text shown, the key looked up in the document, the unit and the colour.
    // Label and key are separate because they can differ, as "加油量" and "加油量L" do.
    struct Row {
        const char* label;
        const char* key;
        const char* unit;
        ColorRole color;
    };
    static const Row daily[] = {
        {"总工时", "总工时", "h", ColorRole::Gold},       {"总公里", "总公里", "km", ColorRole::Success},
        {"加油量", "加油量L", "L", ColorRole::Warning},    {"维修台次", "维修台次", "", ColorRole::Text},
        {"隐患上报", "隐患上报", "条", ColorRole::Text}, {"派车", "派车", "", ColorRole::Text},
    };
    static const Row weekly[] = {
        {"总工时", "总工时", "h", ColorRole::Gold},         {"总公里", "总公里", "km", ColorRole::Success},
        {"维修台次", "维修台次", "", ColorRole::Text},      {"隐患上报", "隐患上报", "条", ColorRole::Text},
        {"维修费合计", "维修费合计", "元", ColorRole::Warning}, {"在修超期", "在修超期", "单", ColorRole::Danger},
    };
    // The monthly figures are stored under English keys, unlike the daily and weekly ones.
    static const Row monthly[] = {
        {"总收入", "totalRevenue", "元", ColorRole::Success},
        {"总成本", "totalCost", "元", ColorRole::Warning},
        {"总盈亏", "totalProfit", "元", ColorRole::Gold},
    };
    QList<ReportMetric> out;
    // Keeps ReportMetric's rule that a value is never empty: a figure that comes back empty
    // produces no tile, and the later tiles move up. fromUtf8 is needed because the tables hold
    // Chinese text as char strings.
    const auto add = [&out](const char* label, const QString& value, const char* unit, ColorRole color) {
        if (!value.isEmpty())
            out << ReportMetric{QString::fromUtf8(label), value, QString::fromUtf8(unit), color};
    };
    // Takes the table by reference to keep its array type, and with it the length that the range
    // loop needs; the tables differ in length. By value it would decay to a pointer and not
    // compile.
    const auto addRows = [&](const auto& rows) {
        for (const Row& r : rows)
            add(r.label, document.figure(r.key), r.unit, r.color);
    };
    // A type other than these three falls through and gives an empty list, for which
    // reportMetricsBlock returns null.
    if (reportType == u"daily") {
        // The first daily tile joins two figures: 12 working vehicles of 15 registered give
        // "12/15", and just "12" when the registered number is absent. Without the working number
        // there is no tile, even if the registered one exists.
        if (document.has("实际作业车数")) {
            QString value = document.figure("实际作业车数");
            if (document.has("在编车辆数"))
                value += u'/' + document.figure("在编车辆数");
            add("实际作业车数", value, "台", ColorRole::Info);
        }
        addRows(daily);
    } else if (reportType == u"weekly") {
        addRows(weekly);
    } else if (reportType == u"monthly") {
        addRows(monthly);
    }
    return out;
}

QString stripLeadingTitle(const QString& content, const QString& title)
{
    // split() gives at least one line even for empty content, so first() has something to return.
    QStringList lines = content.split(u'\n');
    const QString first = lines.first().trimmed();
    // Only the very first line counts; a blank line before the heading leaves the content
    // unchanged. An empty title never matches, because a trimmed "## " has lost its blank and
    // fails the prefix test.
    if (!first.startsWith(QStringLiteral("## ")) || first.mid(3).trimmed() != title.trimmed())
        return content;
    lines.removeFirst();
    return lines.join(u'\n');
}

QString stripItemMarker(const QString& item)
{
    if (!item.startsWith(kWarningMarker))
        return item;
    // Takes off one blank only, so further indentation survives: two blanks after the marker leave
    // one. markdownLiteBlocks instead trims the whole rest.
    QString rest = item.mid(kWarningMarker.size());
    if (rest.startsWith(u' '))
        rest.remove(0, 1);
    return rest;
}

QList<MarkdownLiteBlock> markdownLiteBlocks(const QString& content)
{
    QList<MarkdownLiteBlock> out;
    for (const QString& raw : content.split(u'\n')) {
        // Trimming comes before the marker tests, so indented markers count too. It also means
        // that a lone "##" or "-" has no blank after it and becomes a paragraph, as does "### x".
        const QString line = raw.trimmed();
        using Kind = MarkdownLiteBlock::Kind;
        // The order matters for the two list tests: a warning also begins with "- ", so testing
        // for bullets first would swallow it and leave the sign in the text.
        if (line.isEmpty())
            out << MarkdownLiteBlock{Kind::Gap, {}};
        else if (line.startsWith(QStringLiteral("## ")))
            out << MarkdownLiteBlock{Kind::Heading, line.mid(3)};
        else if (line.startsWith(kWarningMarker))
            out << MarkdownLiteBlock{Kind::Warning, line.mid(kWarningMarker.size()).trimmed()};
        else if (line.startsWith(QStringLiteral("- ")))
            out << MarkdownLiteBlock{Kind::Bullet, line.mid(2)};
        else
            out << MarkdownLiteBlock{Kind::Paragraph, line};
    }
    return out;
}

QList<MarkdownLitePiece> markdownLiteInline(const QString& text)
{
    QList<MarkdownLitePiece> out;
    // Empty parts must be kept while splitting, because the position decides the weight. "**b** c"
    // splits into "", "b" and " c", so "b" sits at the odd index 1; dropping the empty part first
    // would make " c" semi-bold instead. An unclosed "a**b" makes everything after the marker
    // semi-bold.
    const QStringList pieces = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (!pieces[i].isEmpty())
            out << MarkdownLitePiece{pieces[i], i % 2 == 1};
    return out;
}

// ---- views ---------------------------------------------------------------------------------

QWidget* reportBox(ColorRole fill, qreal fillAlpha, ColorRole border, qreal borderAlpha, QWidget* parent)
{
    return tintedBox(fill, fillAlpha, border, borderAlpha, parent);
}

MarkdownLite::MarkdownLite(const QString& content, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("markdownLite"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const MarkdownLiteBlock& block : markdownLiteBlocks(content))
        column->addWidget(markdownBlock(block));
}

QWidget* reportMetricsBlock(const QList<ReportMetric>& metrics, QWidget* parent)
{
    // Null tells the caller to leave out the block and the space after it.
    if (metrics.isEmpty())
        return nullptr;
    ReportBox* box = surfaceBox(parent);
    box->setObjectName(QStringLiteral("reportMetrics"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(8, 2, 8, 2);
    rows->setSpacing(0);
    // Seven metrics give rows starting at 0, 3 and 6, the last with one tile and two empty cells.
    // The empty cells have the same stretch as tiles, so a lone tile keeps a third of the width
    // instead of filling the row.
    for (qsizetype start = 0; start < metrics.size(); start += 3) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(0);
        for (qsizetype i = start; i < start + 3; ++i) {
            if (i < metrics.size()) {
                const ReportMetric& m = metrics[i];
                auto* tile = new SummaryTile(m.value + m.unit, m.label, PaletteColor(m.color), box);
                tile->setObjectName(QStringLiteral("metricTile"));
                row->addWidget(tile, 1);
            } else {
                auto* empty = new QWidget(box);
                empty->setObjectName(QStringLiteral("metricEmpty"));
                row->addWidget(empty, 1);
            }
        }
        rows->addLayout(row);
    }
    return box;
}

QWidget* reportAnomalySection(const QList<ReportRuleGroup>& groups, QWidget* parent)
{
    // Counts items, not groups: an action group of 2 and another of 3 give a total of 5, 2 to
    // handle and 3 hints, while the bar names 2 kinds.
    qsizetype total = 0;
    qsizetype action = 0;
    for (const ReportRuleGroup& g : groups) {
        total += g.items.size();
        if (g.isAction())
            action += g.items.size();
    }
    const qsizetype hints = total - action;

    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("anomalySection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Built directly and not through tintedBox, which knows only a single fill colour and no
    // gradient.
    auto* bar = new ReportBox(
        [] {
            BoxDecoration d;
            d.gradient = DiagonalGradient{withAlpha(AppColors::gold(), 0.12), withAlpha(AppColors::surface(), 0.8)};
            d.border = BoxBorder{withAlpha(AppColors::gold(), 0.25), 1};
            d.radius = 8;
            return d;
        },
        section);
    bar->setObjectName(QStringLiteral("anomalySummary"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(0);
    QLabel* totalLabel = roleLabel(QStringLiteral("%1 条").arg(total), 16, "text", bar, QFont::Bold);
    totalLabel->setObjectName(QStringLiteral("anomalyTotal"));
    line->addWidget(totalLabel, 0, Qt::AlignVCenter);
    line->addSpacing(6);
    QLabel* kinds = roleLabel(QStringLiteral("%1 类异常").arg(groups.size()), 12, "text2", bar);
    kinds->setObjectName(QStringLiteral("anomalyKinds"));
    line->addWidget(kinds, 0, Qt::AlignVCenter);
    line->addStretch(1);
    if (action > 0) {
        Pill* pill = severityPill(QStringLiteral("需处理 %1").arg(action), ColorRole::Danger, bar);
        pill->setObjectName(QStringLiteral("anomalyActionPill"));
        line->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // The gap belongs between two pills, so it is added only when both are shown.
    if (action > 0 && hints > 0)
        line->addSpacing(6);
    if (hints > 0) {
        Pill* pill = severityPill(QStringLiteral("提示 %1").arg(hints), ColorRole::Warning, bar);
        pill->setObjectName(QStringLiteral("anomalyHintPill"));
        line->addWidget(pill, 0, Qt::AlignVCenter);
    }
    column->addWidget(bar);
    column->addSpacing(10);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        column->addWidget(ruleCard(groups[i], int(i), section));
        column->addSpacing(6);
    }
    return section;
}

// The tiles are children of `parent` but in no layout; the caller has to add them to one, in the
// order of the list.
QList<QWidget*> reportFoldedTiles(const QList<ReportFoldedGroup>& groups, QWidget* parent)
{
    QList<QWidget*> out;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const ReportFoldedGroup& g = groups[i];
        auto* tile = new ExpansionTile(parent);
        tile->setObjectName(QStringLiteral("foldedTile_%1").arg(i));
        // The number comes from the group's own count, not from the length of the item list shown
        // inside.
        const QString title = QStringLiteral("【%1】另有 %2 条已折叠").arg(g.rule).arg(g.count);
        ExpansionHeader* header = tile->header();
        header->setObjectName(QStringLiteral("foldedHeader_%1").arg(i));
        header->setAccessibleName(title);
        header->row()->setContentsMargins(0, 8, 0, 8);
        QLabel* label = roleLabel(title, 13, "warning", header);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        header->addWidget(label, 1);
        ReportBox* box = surfaceBox(tile);
        auto* list = new QVBoxLayout(box);
        list->setContentsMargins(10, 10, 10, 10);
        list->setSpacing(0);
        for (const QString& item : g.items)
            list->addWidget(spaced(itemLabel(stripItemMarker(item), nullptr), 2, 2));
        tile->body()->addWidget(box);
        out << tile;
    }
    return out;
}

#include "moc_report_content_views.cpp"
