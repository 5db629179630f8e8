#pragma once
// KPI考核排名: every vehicle's KPI result of one month as the server ranked it, with its grade,
// six KPI values in traffic-light colours and the month's points. Ledger managers ask the
// server to calculate the month again; everyone else reads.
#include "app_export.h"
#include "navigation/router.h"
#include "models/ledger.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class EmptyState;
class LazyCardList;
class PickerChip;
class QPushButton;
class QStackedWidget;
class RefreshButton;

class APP_EXPORT KpiRankingPage : public QWidget {
    Q_OBJECT
public:
    explicit KpiRankingPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~KpiRankingPage() override;

    QString month() const { return m_month; }
    void setMonth(const QString& month);
    // Each call sends a request; only ledger managers may.
    void startRecalculate();

    AppBar* appBar() const { return m_bar; }
    QPushButton* recalculateButton() const { return m_recalculate; }
    PickerChip* monthChip() const { return m_monthChip; }
    RefreshButton* refreshButton() const { return m_refresh; }
    AsyncView* body() const { return m_body; }
    EmptyState* emptyState() const { return m_empty; }
    LazyCardList* list() const { return m_list; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void watchMonth();
    void render();
    void refresh();
    void renderAccess();
    bool canRecalculate() const;
    QWidget* buildCard(const KpiScore& score, QWidget* parent) const;

    QCoro::Task<void> pickMonth();
    QCoro::Task<void> recalculate(QString month);

    PageContext m_ctx;
    QString m_month;
    std::optional<QString> m_watched;
    std::optional<QList<KpiScore>> m_shown;

    AppBar* m_bar;
    QPushButton* m_recalculate;
    PickerChip* m_monthChip;
    RefreshButton* m_refresh;
    AsyncView* m_body;
    QStackedWidget* m_pages;
    LazyCardList* m_list;
    EmptyState* m_empty;
};
