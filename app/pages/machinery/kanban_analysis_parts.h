#pragma once
// The pieces of the kanban board's analysis: the bar list, the trend card, the rank row and the
// month's work rankings.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/application_analysis.h"
#include "pages/machinery/kanban_cards.h"
#include "widgets/ui/painted_text.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QVBoxLayout;
class BarTrack;
class FlowLayout;
class LineChart;

// ---- analysis pieces ----

struct KanbanBarItem {
    QString label;
    double value = 0;
    QString valueText;
    PaletteColor color;
};

class APP_EXPORT KanbanBarList : public QWidget {
    Q_OBJECT
public:
    explicit KanbanBarList(QWidget* parent = nullptr);
    void setItems(const QList<KanbanBarItem>& items);
    QList<BarTrack*> tracks() const;

private:
    QVBoxLayout* m_rows;
};

struct KanbanTrendLine {
    QString vehicleType;
    PaletteColor color;
    QList<QPointF> points;
};

struct KanbanTrendData {
    QString title;
    QList<KanbanTrendLine> lines;
    QStringList xLabels;
    double yMax = 1;
};

// The analysis colour cycle: #5A9E5F, #2980B9, gold, #E05555, #8E44AD, #D35400.
APP_EXPORT PaletteColor kanbanAnalysisColor(int position);
// Lines for the two types with the highest totals; y maximum the largest count, at least 1;
// "day" labels longer than four characters lose their first five.
APP_EXPORT KanbanTrendData buildKanbanTrend(const QList<TrendPoint>& trend, const QString& period);
// Every index below 9 labels, else every second.
APP_EXPORT QList<int> kanbanTrendLabelIndices(int labelCount);

class APP_EXPORT KanbanTrendCard : public KanbanCard {
    Q_OBJECT
public:
    explicit KanbanTrendCard(QWidget* parent = nullptr);
    void setData(const KanbanTrendData& data);
    LineChart* chart() const { return m_chart; }
    bool showsEmptyText() const;
    QStringList legendTexts() const;

private:
    PaintedText* m_title;
    LineChart* m_chart;
    QWidget* m_emptyText;
    QWidget* m_legend;
    FlowLayout* m_legendFlow;
};

struct KanbanRankEntryData {
    int rank = 1;
    QString title;
    std::optional<QString> subtitle;
    QString valueText;
    PaletteColor valueColor;
};

// "🥇", "🥈", "🥉", then the number.
APP_EXPORT QString kanbanRankText(int rank);

class APP_EXPORT KanbanRankEntry : public QWidget {
    Q_OBJECT
public:
    explicit KanbanRankEntry(const KanbanRankEntryData& data, QWidget* parent = nullptr);
    const KanbanRankEntryData& data() const { return m_data; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    KanbanRankEntryData m_data;
};

// The four work rankings of the month, in their order, each only when an entry passes.
struct KanbanRankSection {
    QString title;
    PaletteColor color;
    QList<KanbanRankEntryData> entries;
};
APP_EXPORT QList<KanbanRankSection> kanbanWorkRankSections(const KanbanWorkRank& ranks);
