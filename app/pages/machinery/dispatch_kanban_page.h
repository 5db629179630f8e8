#pragma once
// "/machinery/kanban": the dispatch command-centre board. The day's snapshot as counters,
// two donuts and sections of vehicles, drivers and pending applications, with the rating card
// above and the application analysis below. A 30 s timer refreshes the snapshot, the analysis
// of the chosen period and the month's work ranks; one 2 s pulse drives every live dot.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class KanbanAnalysisBlock;
class KanbanCollapsibleSection;
class KanbanDonutCard;
class KanbanPulseDot;
class KanbanSectionBlock;
class KanbanStatCard;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class RatingOverviewCard;
class RefreshButton;

// The seven lists of a snapshot, in the board's order: the idle ones sorted by UTF-16 code
// units (vehicles by type, then plate; drivers by name), the rest as sent. Other statuses
// ("absent" among them) stand in none.
struct APP_EXPORT KanbanLists {
    QList<KanbanVehicle> busyVehicles, idleVehicles, repairingVehicles;
    QList<KanbanDriver> busyDrivers, idleDrivers, leaveDrivers;
    QList<MachineryApplication> pending;

    static KanbanLists of(const DispatchKanban& kanban);
    bool isEmpty() const;
};

// The mark in a leave entry's brackets: the attendance symbol when sent (an empty text too),
// else the status word.
APP_EXPORT QString kanbanLeaveMark(const KanbanDriver& driver);
// part ÷ total × 100, and 0 for a total below 1.
APP_EXPORT double kanbanPercentage(qint64 part, qint64 total);

class APP_EXPORT DispatchKanbanPage : public QWidget {
    Q_OBJECT
public:
    explicit DispatchKanbanPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The timer's interval (30 s); tests shorten it. Restarts the timer.
    void setAutoRefreshInterval(int ms);
    QTimer* autoRefreshTimer() const { return m_timer; }
    QVariantAnimation* pulse() const { return m_pulse; }
    QString analysisPeriod() const { return m_period; }
    // The width the board lays itself out for.
    int bodyWidth() const;

    // What the body shows now.
    bool showsProgress() const;
    QString errorText() const;
    bool showsBoard() const;
    // The date line under the title; empty while none is shown.
    QString dateLine() const;
    RefreshButton* refreshButton() const { return m_refresh; }

    // Parts of the board; null while the board is not shown.
    RatingOverviewCard* ratingCard() const { return m_card; }
    KanbanAnalysisBlock* analysis() const { return m_analysis; }
    QList<KanbanStatCard*> statCards() const { return m_stats; }
    QList<KanbanDonutCard*> donutCards() const { return m_donuts; }
    // The section titles of each column, left to right (one column below 640), and those
    // standing below the columns (the pending section from 640 up to 960).
    QList<QStringList> sectionColumns() const;
    QStringList sectionsBelow() const;
    QWidget* sectionWidget(const QString& title) const;
    bool showsEmptyBoard() const;
    bool statsInOneRow() const;
    bool donutsSideBySide() const;
    // Every pulse dot on the page, those the pulse drives and the still ones of the sections.
    QList<KanbanPulseDot*> pulseDots() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void tick();
    void render();
    void buildBoard();
    void dropBoard();
    void renderBoard(const DispatchKanban& kanban);
    void renderStats(const KanbanSummary& s);
    void renderSections(const DispatchKanban& kanban);
    void layoutForWidth();
    void scheduleTabOrder();
    QWidget* takeSection(const QString& title, const std::function<QWidget*()>& make);

    PageContext m_ctx;
    QString m_period = QStringLiteral("month");
    std::optional<QString> m_date;
    QTimer* m_timer;
    QVariantAnimation* m_pulse;
    RefreshButton* m_refresh;
    QLabel* m_dateLabel;
    KanbanPulseDot* m_titleDot;
    QWidget* m_body;
    QStackedLayout* m_stack;
    QWidget* m_progress;
    QLabel* m_error;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_board = nullptr;
    QVBoxLayout* m_boardColumn = nullptr;
    RatingOverviewCard* m_card = nullptr;
    QWidget* m_statsBand = nullptr;
    QList<KanbanStatCard*> m_stats;
    QString m_statsKey; // what the counters were made for: units and highlight
    QBoxLayout* m_donutRow = nullptr;
    QList<KanbanDonutCard*> m_donuts;
    QWidget* m_sectionsArea = nullptr;
    QWidget* m_emptyBoard = nullptr;
    QList<QVBoxLayout*> m_columns;
    QVBoxLayout* m_pendingBelow = nullptr;
    bool m_tabOrderPending = false;
    int m_columnsFor = 0; // the column count the sections are laid out for
    QHash<QString, QPointer<QWidget>> m_sections;
    KanbanAnalysisBlock* m_analysis = nullptr;
};
