/*
 * Draws the analysis block from two store queries, one keyed by the period and one by the current
 * month. The constructor builds the fixed widgets once, registers both watches and draws; later a
 * watch callback, a changed period or a call to render leads to renderAnalysis, which reads the
 * store again. The left column's widgets are updated in place, while the right column's
 * collapsible sections are matched against a freshly built wanted list. m_period and m_month are
 * the keys of the live watches, so a change has to unwatch the old key before overwriting it.
 */
#include "pages/machinery/kanban_analysis.h"

#include "theme/app_theme.h"
#include "pages/machinery/kanban_analysis_parts.h"
#include "providers/machinery_provider.h"
#include "state/store.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/chip_row.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// Positions here pair with the chip labels built in the constructor: index 0 is "按日" and stands
// for "day". The list is used in both directions, so a reordering has to be made in both places.
const QStringList kAnalysisPeriods{QStringLiteral("day"), QStringLiteral("month"), QStringLiteral("year")};

// What one right-column section should hold. renderAnalysis collects these first and only then
// compares them with the sections on screen.
struct AnalysisSectionSpec {
    QString title;
    PaletteColor color;
    QList<KanbanRankEntryData> entries;
};

} // namespace

KanbanAnalysisBlock::KanbanAnalysisBlock(Store& store, QString period, int bodyWidth, QWidget* parent)
    : QWidget(parent), m_store(store), m_period(std::move(period)), m_width(bodyWidth)
{
    setObjectName(QStringLiteral("kanbanAnalysis"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* bar = new QWidget(this);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setProperty("bg", QStringLiteral("gold"));
    bar->setFixedSize(4, 18);
    header->addWidget(bar);
    auto* title = new QLabel(QStringLiteral("申请分析"), this);
    title->setFont(appFont(16, QFont::Bold));
    title->setProperty("fg", QStringLiteral("text"));
    header->addWidget(title);
    header->addStretch();
    m_chips = new ChipRow({QStringLiteral("按日"), QStringLiteral("按月"), QStringLiteral("按年")}, this);
    m_chips->setObjectName(QStringLiteral("periodChips"));
    // Set before the connect below, so choosing the starting chip cannot reach periodChanged.
    m_chips->setCurrentIndex(int(kAnalysisPeriods.indexOf(m_period)));
    connect(m_chips, &ChipRow::currentChanged, this, [this](int index) {
        // The index is checked because it goes straight into the list; -1, which indexOf also
        // gives for an unknown period, would be out of range.
        if (index >= 0 && index < kAnalysisPeriods.size())
            Q_EMIT periodChanged(kAnalysisPeriods[index]);
    });
    header->addWidget(m_chips);
    column->addLayout(header);

    m_progress = new QWidget(this);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->addWidget(new BusyIndicator(28, m_progress), 0, Qt::AlignCenter);
    column->addWidget(m_progress);
    m_error = new PaintedText({}, 13, ColorRole::Danger, 400, this);
    m_error->setObjectName(QStringLiteral("analysisError"));
    column->addWidget(m_error);

    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    auto* counters = new QHBoxLayout;
    counters->setSpacing(10);
    // The order matters: renderAnalysis fills these by index, 0 with the total, 1 with the number
    // of types and 2 with the number of ranked vehicles.
    m_counters = {new KanbanStatCard(QStringLiteral("assignment"), QStringLiteral("0"), QStringLiteral("单"),
                                     QStringLiteral("总申请"), ColorRole::Gold, false, nullptr, m_content),
                  new KanbanStatCard(QStringLiteral("category"), QStringLiteral("0"), QStringLiteral("类"),
                                     QStringLiteral("涉及车型"), QColor(0x2980B9), false, nullptr, m_content),
                  new KanbanStatCard(QStringLiteral("local_shipping"), QStringLiteral("0"), QStringLiteral("辆"),
                                     QStringLiteral("被派车辆"), ColorRole::Success, false, nullptr, m_content)};
    for (KanbanStatCard* c : std::as_const(m_counters))
        counters->addWidget(c, 1);
    content->addLayout(counters);
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setSpacing(10);
    m_left = new QVBoxLayout;
    m_left->setSpacing(10);
    m_right = new QVBoxLayout;
    m_right->setSpacing(10);
    // Left has to be item 0 and right item 1, since setBodyWidth sets the stretch by those
    // indexes.
    m_columns->addLayout(m_left, 1);
    m_columns->addLayout(m_right, 1);
    content->addLayout(m_columns);
    m_distribution = new KanbanSectionBlock(QStringLiteral("车型申请分布"), 0, ColorRole::Gold, m_content);
    m_bars = new KanbanBarList;
    m_distribution->setChildren({m_bars});
    m_left->addWidget(m_distribution);
    m_trend = new KanbanTrendCard(m_content);
    m_left->addWidget(m_trend);
    m_left->addStretch();
    // Sections are inserted ahead of this stretch, which keeps them packed at the top. It is a
    // layout item without a widget, so sections() passes over it.
    m_right->addStretch();
    column->addWidget(m_content);

    setBodyWidth(bodyWidth);
    // Comes after all widgets exist, because the watch callbacks run renderAnalysis, which
    // dereferences them.
    watchQueries();
    renderAnalysis();
}

void KanbanAnalysisBlock::watchQueries()
{
    m_store.watch(kanbanAnalysisProvider(m_period), this, [this] { renderAnalysis(); });
    // The month is stored rather than recomputed at each use, so that render can later unwatch
    // exactly the key watched here.
    m_month = currentMonth();
    m_store.watch(kanbanWorkRankProvider(m_month), this, [this] { renderAnalysis(); });
}

void KanbanAnalysisBlock::setPeriod(const QString& period)
{
    // Done even when the period is unchanged, which brings the chips back in line with m_period if
    // they had moved.
    m_chips->setCurrentIndex(int(kAnalysisPeriods.indexOf(period)));
    if (period == m_period)
        return;
    // Needs the old m_period, so it comes before the assignment; otherwise the watch on the former
    // period would stay registered.
    m_store.unwatch(kanbanAnalysisProvider(m_period), this);
    m_period = period;
    m_store.watch(kanbanAnalysisProvider(m_period), this, [this] { renderAnalysis(); });
    // Draws at once instead of waiting for the watch: a period already loaded shows its figures,
    // one without a value shows the progress indicator.
    renderAnalysis();
}

void KanbanAnalysisBlock::setBodyWidth(int width)
{
    m_width = width;
    const bool two = width >= 960;
    m_columns->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Equal widths side by side; stacked, no column takes more height than it needs.
    m_columns->setStretch(0, two ? 1 : 0);
    m_columns->setStretch(1, two ? 1 : 0);
}

bool KanbanAnalysisBlock::isTwoColumns() const
{
    return m_columns->direction() == QBoxLayout::LeftToRight;
}

void KanbanAnalysisBlock::render()
{
    const QString month = currentMonth();
    // After watchQueries this is the one place where m_month moves on, so the work ranks change
    // month only when render is called.
    if (month != m_month) {
        m_store.unwatch(kanbanWorkRankProvider(m_month), this);
        m_month = month;
        m_store.watch(kanbanWorkRankProvider(m_month), this, [this] { renderAnalysis(); });
    }
    renderAnalysis();
}

// Exactly one of progress, error and content is visible afterwards. An error wins even if a value
// is present, and progress means neither has arrived. Without content the wanted list stays empty,
// so the final loop drops the existing sections and their expanded flags with them.
void KanbanAnalysisBlock::renderAnalysis()
{
    const auto& analysis = m_store.read(kanbanAnalysisProvider(m_period));
    const bool failed = analysis.hasError();
    const bool shown = !failed && analysis.hasValue();
    m_progress->setVisible(!failed && !shown);
    m_error->setVisible(failed);
    m_content->setVisible(shown);
    if (failed)
        m_error->setText(QStringLiteral("分析数据加载失败: ") + analysis.errorMessage());
    QList<AnalysisSectionSpec> wanted;
    if (shown) {
        const ApplicationAnalysis& a = analysis.value();
        m_counters[0]->setValue(QString::number(a.totalCount));
        m_counters[1]->setValue(QString::number(a.byType.size()));
        m_counters[2]->setValue(QString::number(a.vehicleRanking.size()));

        QList<KanbanBarItem> bars;
        for (int i = 0; i < a.byType.size(); ++i)
            bars << KanbanBarItem{a.byType[i].vehicleType, double(a.byType[i].count),
                                  QString::number(a.byType[i].count), kanbanAnalysisColor(i)};
        m_distribution->setVisible(!bars.isEmpty());
        m_distribution->setCount(bars.size());
        m_bars->setItems(bars);
        // With no trend points the card is hidden and keeps its former data, as setData is
        // skipped.
        m_trend->setVisible(!a.trend.isEmpty());
        if (!a.trend.isEmpty())
            m_trend->setData(buildKanbanTrend(a.trend, m_period));

        if (!a.vehicleRanking.isEmpty()) {
            AnalysisSectionSpec ranking{QStringLiteral("车辆出车次数榜"), ColorRole::Warning, {}};
            for (int i = 0; i < a.vehicleRanking.size(); ++i) {
                const VehicleRank& r = a.vehicleRanking[i];
                // The rank is just the position in the received list, which is not sorted here;
                // equal counts still get successive numbers.
                ranking.entries << KanbanRankEntryData{i + 1, r.plateNumber, r.vehicleType, r.countLabel(),
                                                       ColorRole::Gold};
            }
            wanted << ranking;
        }
        const auto& ranks = m_store.read(kanbanWorkRankProvider(m_month));
        // Work ranks are optional: while they load or after they fail, the analysis is shown
        // without them, and their watch draws again when they change.
        if (ranks.hasValue() && !ranks.hasError())
            for (const KanbanRankSection& s : kanbanWorkRankSections(ranks.value()))
                wanted << AnalysisSectionSpec{s.title, s.color, s.entries};
    }

    // A section keeps its place (and its expanded flag) when it stands where it stood; one
    // shown anew starts collapsed.
    QList<KanbanCollapsibleSection*> before = sections();
    QHash<QString, QPointer<KanbanCollapsibleSection>> kept;
    for (int i = 0; i < wanted.size(); ++i) {
        // Reuse needs the same title at the same index. Going from A, B, C to A, C keeps A, but
        // index 1 held B, so a new C is made and both B and the old C are discarded below. The
        // before list is a snapshot, so inserting does not shift its indexes.
        KanbanCollapsibleSection* s = i < before.size() && before[i]->title() == wanted[i].title ? before[i] : nullptr;
        if (!s) {
            s = new KanbanCollapsibleSection(wanted[i].title, wanted[i].color, 5, m_content);
            m_right->insertWidget(i, s);
        }
        QList<QWidget*> entries;
        for (const KanbanRankEntryData& e : std::as_const(wanted[i].entries))
            entries << new KanbanRankEntry(e);
        s->setEntries(entries);
        kept.insert(wanted[i].title, s);
    }
    for (KanbanCollapsibleSection* s : std::as_const(before))
        if (!kept.contains(s->title()) || kept.value(s->title()) != s) {
            // deleteLater only acts once the event loop runs, so the section leaves the layout
            // now; otherwise sections() would still list it.
            m_right->removeWidget(s);
            s->hide();
            s->deleteLater();
        }
    // The map holds QPointers, so an entry reads as null rather than dangling if its section is
    // destroyed.
    m_sections = kept;
}

// Reads the layout itself rather than m_sections, because a hash has no order and renderAnalysis
// compares by position.
QList<KanbanCollapsibleSection*> KanbanAnalysisBlock::sections() const
{
    QList<KanbanCollapsibleSection*> out;
    for (int i = 0; i < m_right->count(); ++i)
        if (auto* s = qobject_cast<KanbanCollapsibleSection*>(m_right->itemAt(i)->widget()))
            out << s;
    return out;
}

KanbanCollapsibleSection* KanbanAnalysisBlock::section(const QString& title) const
{
    // An unknown title yields a default QPointer, so the result is null.
    return m_sections.value(title);
}

QString KanbanAnalysisBlock::errorText() const
{
    // isHidden tells whether the widget itself was hidden; isVisible would also be false while a
    // parent is not shown yet.
    return m_error->isHidden() ? QString() : m_error->text();
}

bool KanbanAnalysisBlock::showsProgress() const
{
    return !m_progress->isHidden();
}

bool KanbanAnalysisBlock::showsContent() const
{
    return !m_content->isHidden();
}

#include "moc_kanban_analysis.cpp"
