/*
 * Holds the building blocks of the analysis block: a bar list, a trend chart card, a painted rank
 * row, and the functions that turn raw statistics into what these show. Data runs one way:
 * buildKanbanTrend condenses trend points into at most two lines for KanbanTrendCard::setData, and
 * kanbanWorkRankSections turns vehicle and driver totals into ranked entries that KanbanRankEntry
 * can paint. The bar list and the legend are rebuilt from nothing on each update, so pointers to
 * their rows or entries do not outlive the next call.
 */
#include "pages/machinery/kanban_analysis_parts.h"

#include "theme/app_theme.h"
#include "pages/machinery/kanban_paint.h"
#include "utils/rank_text.h"
#include "widgets/charts/bar_track.h"
#include "widgets/charts/line_chart.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/flow_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

// ---- bar list ----

KanbanBarList::KanbanBarList(QWidget* parent) : QWidget(parent), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
}

void KanbanBarList::setItems(const QList<KanbanBarItem>& items)
{
    // takeAt hands over the layout item but not its widget, so both are released here. The widget
    // is hidden at once because deleteLater leaves it alive until the event loop runs.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // All bars share the largest value as their full length: values 3 and 12 are drawn as 3 of 12
    // and 12 of 12. Starting at 1 keeps the maximum above zero when every value is 0.
    double scale = 1;
    for (const KanbanBarItem& i : items)
        scale = std::max(scale, i.value);
    for (const KanbanBarItem& i : items) {
        auto* row = new QWidget(this);
        row->setAccessibleName(i.label + QLatin1Char(' ') + i.valueText);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* label = new PaintedText(i.label, 12, ColorRole::Text, 400, row);
        label->setFixedWidth(84);
        h->addWidget(label);
        auto* track = new BarTrack(row);
        track->setTitle(i.label);
        track->setValueText(i.valueText);
        track->setMinimumFraction(0.02);
        track->setColor(i.color);
        track->setValue(i.value, scale);
        h->addWidget(track, 1);
        auto* value = new PaintedText(i.valueText, 12, i.color, QFont::DemiBold, row);
        value->setFixedWidth(40);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(value);
        m_rows->addWidget(row);
    }
    setVisible(!items.isEmpty());
}

// Walks the layout, not the child widgets, so rows replaced by setItems but still awaiting
// deletion are left out. Each row holds one BarTrack, which findChild returns.
QList<BarTrack*> KanbanBarList::tracks() const
{
    QList<BarTrack*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* w = m_rows->itemAt(i)->widget())
            out << w->findChild<BarTrack*>();
    return out;
}

// ---- trend ----

PaletteColor kanbanAnalysisColor(int position)
{
    // In C++ the remainder of a negative number is negative, hence the second step: -1 gives -1,
    // then 5, the last colour. Position 7 wraps to 1.
    switch (((position % 6) + 6) % 6) {
    case 0: return QColor(0x5A9E5F);
    case 1: return QColor(0x2980B9);
    case 2: return ColorRole::Gold;
    case 3: return QColor(0xE05555);
    case 4: return QColor(0x8E44AD);
    default: return QColor(0xD35400);
    }
}

// Sums each type over the whole period, picks the two largest and gives each a line with one value
// per trend point. An empty trend gives no lines, which setData turns into the empty text.
KanbanTrendData buildKanbanTrend(const QList<TrendPoint>& trend, const QString& period)
{
    KanbanTrendData d;
    d.title = QStringLiteral("申请趋势");
    QStringList types;
    QList<qint64> totals;
    qint64 yMax = 0;
    for (const TrendPoint& p : trend) {
        // The axis maximum comes from each point's own count, not from the figures by type that
        // the lines plot.
        yMax = std::max(yMax, p.count);
        for (const auto& [type, n] : p.types) {
            // types and totals run in parallel, in the order in which types first appear; a new
            // type is appended to both to keep the indexes aligned.
            qsizetype at = types.indexOf(type);
            if (at < 0) {
                types << type;
                totals << 0;
                at = types.size() - 1;
            }
            totals[at] += n;
        }
    }
    QList<int> order(types.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes rather than the two lists, so they stay aligned. Totals 3, 7, 7 give the order
    // 1, 2, 0: the stable sort leaves equal totals in order of first appearance, so the result
    // does not waver between draws.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return totals[a] > totals[b]; });
    for (int k = 0; k < std::min<qsizetype>(2, order.size()); ++k) {
        // The colour follows the place in the order, not the type, so a type may change colour
        // when its total moves it up or down.
        KanbanTrendLine line{types[order[k]], kanbanAnalysisColor(k), {}};
        for (int i = 0; i < trend.size(); ++i)
            line.points << QPointF(i, double(trend[i].typeCount(line.vehicleType)));
        d.lines << line;
    }
    // At least 1, so a period of zero counts still leaves the axis with a height.
    d.yMax = std::max<double>(1, double(yMax));
    for (const TrendPoint& p : trend)
        d.xLabels << (period == QLatin1String("day") && p.label.size() > 4 ? p.label.mid(5) : p.label);
    return d;
}

// Thins out the axis labels: 8 labels are all kept, 9 give indexes 0, 2, 4, 6, 8, and 10 give the
// same five, leaving the last one without a label. Zero labels give an empty list.
QList<int> kanbanTrendLabelIndices(int labelCount)
{
    QList<int> out;
    const int step = labelCount < 9 ? 1 : 2;
    for (int i = 0; i < labelCount; i += step)
        out << i;
    return out;
}

KanbanTrendCard::KanbanTrendCard(QWidget* parent)
    : KanbanCard(ColorRole::Gold, parent), m_chart(new LineChart(this)), m_legend(new QWidget(this)),
      m_legendFlow(new FlowLayout(m_legend, 12, 4))
{
    setObjectName(QStringLiteral("kanbanTrendCard"));
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new PaintedText(QStringLiteral("📈"), 14, ColorRole::Text, 400, this));
    m_title = new PaintedText(QStringLiteral("申请趋势"), 14, ColorRole::Text, QFont::DemiBold, this);
    header->addWidget(m_title, 1);
    body()->addLayout(header);
    m_chart->setLineWidth(2.2);
    m_chart->setDotRadius(3);
    m_chart->setAnimationDuration(300);
    m_chart->setFixedHeight(150);
    body()->addWidget(m_chart);
    auto* empty = new PaintedText(QStringLiteral("暂无趋势数据"), 12, ColorRole::Text2, 400, this);
    empty->setAlignment(Qt::AlignCenter);
    // The same height as the chart, so the card does not jump when one takes the other's place.
    empty->setFixedHeight(150);
    m_emptyText = empty;
    body()->addWidget(m_emptyText);
    m_legendFlow->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_legend);
}

void KanbanTrendCard::setData(const KanbanTrendData& data)
{
    m_title->setText(data.title);
    setAccessibleName(data.title);
    m_chart->setTitle(data.title);
    QList<LineSeries> series;
    for (const KanbanTrendLine& line : data.lines) {
        LineSeries s{line.vehicleType, line.color, {}};
        for (const QPointF& pt : line.points)
            s.values << pt.y();
        series << s;
    }
    m_chart->setData(series, data.xLabels, data.yMax, kanbanTrendLabelIndices(int(data.xLabels.size())));
    m_chart->setVisible(!series.isEmpty());
    m_emptyText->setVisible(series.isEmpty());
    while (QLayoutItem* item = m_legendFlow->takeAt(0)) {
        // The widget goes first, since it can only be reached through the item.
        delete item->widget();
        delete item;
    }
    // A single line needs no legend, so entries exist only when there are two lines.
    if (series.size() > 1)
        for (const LineSeries& s : series) {
            auto* entry = new QWidget(m_legend);
            // legendTexts reads this name back, so it has to stay equal to the series name.
            entry->setAccessibleName(s.name);
            auto* h = new QHBoxLayout(entry);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(4);
            auto* bar = new KanbanStatusBar(s.color, entry);
            bar->setFixedSize(12, 3);
            h->addWidget(bar);
            h->addWidget(new PaintedText(s.name, 11, ColorRole::Text2, 400, entry));
            m_legendFlow->addWidget(entry);
        }
    m_legend->setVisible(series.size() > 1);
}

bool KanbanTrendCard::showsEmptyText() const
{
    return !m_emptyText->isHidden();
}

QStringList KanbanTrendCard::legendTexts() const
{
    QStringList out;
    for (int i = 0; i < m_legendFlow->count(); ++i)
        out << m_legendFlow->itemAt(i)->widget()->accessibleName();
    return out;
}

// ---- rank entry ----

QString kanbanRankText(int rank)
{
    return rankText(rank);
}

KanbanRankEntry::KanbanRankEntry(const KanbanRankEntryData& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    const bool sub = data.subtitle && !data.subtitle->isEmpty();
    // The two strings go into one arg call, which fills both places in a single pass; a "%3"
    // inside a title is therefore not replaced by the value.
    setAccessibleName(QStringLiteral("第%1名 %2 %3").arg(data.rank).arg(data.title, data.valueText));
    // Has to agree with paintEvent, which places the subtitle from 24 to 40: that fits in 46 but
    // would be cut off at 36. Both use the same test, so an empty subtitle counts as none.
    setFixedHeight(sub ? 46 : 36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KanbanRankEntry::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(QPen(kanbanAlpha(AppColors::border(), 0.5), 0.5));
    // Raised by half the pen width, so that the whole 0.5 line falls inside the widget.
    p.drawLine(QPointF(r.left(), r.bottom() - 0.25), QPointF(r.right(), r.bottom() - 0.25));
    p.setPen(AppColors::text2());
    p.setFont(appFont(m_data.rank <= 3 ? 16 : 13, QFont::DemiBold));
    p.drawText(QRectF(0, 0, 30, r.height()), Qt::AlignCenter, kanbanRankText(m_data.rank));
    const QFont valueFont = appFont(13, QFont::Bold);
    // Measured before the title is laid out, because the value is drawn in full and the title gets
    // what remains; the extra 2 is slack.
    const double valueWidth = QFontMetricsF(valueFont).horizontalAdvance(m_data.valueText) + 2;
    p.setFont(valueFont);
    p.setPen(m_data.valueColor.resolve());
    p.drawText(QRectF(r.right() - valueWidth, 0, valueWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
               m_data.valueText);
    // At a width of 300 and a value of 72, the text gets 300 - 38 - 72 - 8 = 182. The lower bound
    // of 0 covers rows too narrow for any title.
    const double left = 38, textWidth = std::max(0.0, r.width() - left - valueWidth - 8);
    const bool sub = m_data.subtitle && !m_data.subtitle->isEmpty();
    const QFont titleFont = appFont(13, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(AppColors::text());
    const QRectF titleRect(left, sub ? 5 : 0, textWidth, sub ? 20 : r.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(m_data.title, Qt::ElideRight, textWidth));
    if (sub) {
        const QFont small = appFont(11);
        p.setFont(small);
        p.setPen(AppColors::text2());
        p.drawText(QRectF(left, 24, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(*m_data.subtitle, Qt::ElideRight, textWidth));
    }
}

// ---- work ranks ----

QList<KanbanRankSection> kanbanWorkRankSections(const KanbanWorkRank& ranks)
{
    // A common shape for vehicles and drivers, so that one lambda can rank both. Drivers carry no
    // subtitle and so get the lower row.
    struct Figures {
        QString title;
        std::optional<QString> subtitle;
        double hours;
        double km;
    };
    QList<Figures> vehicles, drivers;
    for (const VehicleWorkStats& v : ranks.vehicles)
        vehicles << Figures{v.plateNumber, v.vehicleType, v.totalHours, v.totalKm};
    for (const WorkHoursSummary& d : ranks.drivers)
        drivers << Figures{d.driverName, std::nullopt, d.totalHours, d.totalKm};
    // Hours keep one decimal and kilometres none: 12.34 and 56.7 read "12.3h · 57km". kmFirst
    // swaps the halves, so the figure ranked by stands in front.
    auto hoursFirst = [](const Figures& f) {
        return QString::number(f.hours, 'f', 1) + QStringLiteral("h · ") + QString::number(f.km, 'f', 0)
               + QStringLiteral("km");
    };
    auto kmFirst = [](const Figures& f) {
        return QString::number(f.km, 'f', 0) + QStringLiteral("km · ") + QString::number(f.hours, 'f', 1)
               + QStringLiteral("h");
    };
    // The list is taken by value because it is filtered and sorted here, while the caller passes
    // the same vehicles or drivers again for the other figure. The member pointer selects the
    // figure to rank by.
    auto section = [](const QString& title, PaletteColor color, QList<Figures> list, double Figures::*by,
                      const std::function<QString(const Figures&)>& value) {
        // Written as "not above 0" so that NaN is dropped along with zero and negatives; NaN would
        // break the ordering the sort relies on. Hours of 5, 0, 8 become 8 at rank 1 and 5 at rank
        // 2.
        list.erase(std::remove_if(list.begin(), list.end(), [by](const Figures& f) { return !(f.*by > 0); }),
                   list.end());
        std::stable_sort(list.begin(), list.end(), [by](const Figures& a, const Figures& b) { return a.*by > b.*by; });
        KanbanRankSection s{title, color, {}};
        for (int i = 0; i < list.size(); ++i)
            s.entries << KanbanRankEntryData{i + 1, list[i].title, list[i].subtitle, value(list[i]), color};
        return s;
    };
    const QList<KanbanRankSection> all{
        section(QStringLiteral("本月车辆工时榜"), ColorRole::Success, vehicles, &Figures::hours, hoursFirst),
        section(QStringLiteral("本月车辆公里榜"), QColor(0x2980B9), vehicles, &Figures::km, kmFirst),
        section(QStringLiteral("本月人员工时榜"), ColorRole::Gold, drivers, &Figures::hours, hoursFirst),
        section(QStringLiteral("本月人员公里榜"), QColor(0x2980B9), drivers, &Figures::km, kmFirst)};
    QList<KanbanRankSection> shown;
    // A ranking with no positive figure is left out entirely, so a vehicle list with hours but no
    // kilometres gives just the hours section. The others keep the fixed order above.
    for (const KanbanRankSection& s : all)
        if (!s.entries.isEmpty())
            shown << s;
    return shown;
}

#include "moc_kanban_analysis_parts.cpp"
