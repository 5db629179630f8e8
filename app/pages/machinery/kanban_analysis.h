#pragma once
// The board's analysis block: period chips, then the analysis of the period (counters, type
// distribution, trend, vehicle ranking) and the current month's work ranks, in one column
// below 960 wide and two from 960. The board owns the period: a chip asks for a new one
// through periodChanged and the board hands it back with setPeriod. A reload keeps what is
// shown; sections stay (with their expanded flag) while they stay in place.
#include "app_export.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class ChipRow;
class QBoxLayout;
class QVBoxLayout;
class Router;
class Store;
class KanbanBarList;
class KanbanCollapsibleSection;
class KanbanSectionBlock;
class KanbanStatCard;
class PaintedText;
class KanbanTrendCard;

class APP_EXPORT KanbanAnalysisBlock : public QWidget {
    Q_OBJECT
public:
    KanbanAnalysisBlock(Store& store, QString period, int bodyWidth, QWidget* parent = nullptr);

    void setPeriod(const QString& period);
    QString period() const { return m_period; }
    void setBodyWidth(int width);
    bool isTwoColumns() const;
    // Re-reads both queries; the board's timer calls it after invalidating them, and it follows
    // the turn of the month.
    void render();

    ChipRow* chips() const { return m_chips; }
    // The sections shown now, top to bottom (one column) or left then right.
    QList<KanbanCollapsibleSection*> sections() const;
    KanbanCollapsibleSection* section(const QString& title) const;
    QString errorText() const;
    bool showsProgress() const;
    bool showsContent() const;
    KanbanTrendCard* trendCard() const { return m_trend; }

Q_SIGNALS:
    void periodChanged(const QString& period);

private:
    void watchQueries();
    void renderAnalysis();
    KanbanCollapsibleSection* takeSection(const QString& title, int color, QVBoxLayout* column, int at);

    Store& m_store;
    QString m_period;
    QString m_month;
    int m_width;
    ChipRow* m_chips;
    QWidget* m_progress;
    PaintedText* m_error;
    QWidget* m_content;
    QList<KanbanStatCard*> m_counters;
    QBoxLayout* m_columns;
    QVBoxLayout* m_left;
    QVBoxLayout* m_right;
    KanbanSectionBlock* m_distribution;
    KanbanBarList* m_bars;
    KanbanTrendCard* m_trend;
    QHash<QString, QPointer<KanbanCollapsibleSection>> m_sections;
};
