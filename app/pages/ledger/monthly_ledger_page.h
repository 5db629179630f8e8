#pragma once
// 单车核算: the server's ledgers of one month (with each vehicle's budget line), the per-vehicle
// totals of one year, or the vehicle trend view of that year. The page computes no cost; it
// shows what the server sends and compares each vehicle's month cost with its budget. Only the
// query of the view on screen is watched.
#include "app_export.h"
#include "navigation/router.h"
#include "pages/ledger/ledger_page_parts.h"
#include "models/ledger.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppBar;
class AsyncView;
class ChipRow;
class EmptyState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RefreshButton;
class TrendView;

// A vehicle's month budget, as the budget list gives it.
struct LedgerBudgetFigures {
    double budget = 0.0;
    double actual = 0.0;
};

class APP_EXPORT MonthlyLedgerPage : public QWidget {
    Q_OBJECT
public:
    enum class View { Monthly, Annual, Trend };

    explicit MonthlyLedgerPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~MonthlyLedgerPage() override;

    View view() const { return m_view; }
    void setView(View view);
    QString month() const { return m_month; }
    void setMonth(const QString& month);
    QString year() const { return m_year; }
    void setYear(const QString& year);

    std::optional<LedgerBudgetFigures> budgetOf(qint64 vehicleId) const;

    // Each starts a new request; the page shows the outcome in a snack bar.
    void startGenerate();

    AppBar* appBar() const { return m_bar; }
    ChipRow* viewChips() const { return m_viewChips; }
    LedgerPickerChip* monthChip() const { return m_monthChip; }
    LedgerPickerChip* yearChip() const { return m_yearChip; }
    QPushButton* monthlyExportButton() const { return m_monthlyExport; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* annualExportButton() const { return m_annualExport; }
    QLabel* yearLabel() const { return m_yearLabel; }
    AsyncView* monthlyBody() const { return m_monthlyBody; }
    EmptyState* monthlyEmpty() const { return m_monthlyEmpty; }
    EmptyState* annualEmpty() const { return m_annualEmpty; }
    LazyCardList* monthlyList() const { return m_monthlyList; }
    LazyCardList* annualList() const { return m_annualList; }
    RefreshButton* monthlyRefresh() const { return m_monthlyRefresh; }
    TrendView* trendView() const { return m_trend; }

private:
    QWidget* buildMonthlyView();
    QWidget* buildAnnualView();
    void applyView();
    void watchShown();
    void renderMonthly();
    void renderAnnual();
    void renderGenerateAccess();
    void refreshMonthly();
    void refreshAnnual();
    QWidget* buildLedgerCard(const MonthlyLedger& ledger, QWidget* parent);
    QWidget* buildAnnualCard(const AnnualLedgerRow& row, QWidget* parent);
    void updateBudgetLines();
    bool canGenerate() const;

    QCoro::Task<void> pickMonth();
    QCoro::Task<void> pickYear();
    QCoro::Task<void> loadBudget(QString month);
    QCoro::Task<void> generate(QString month);
    QCoro::Task<void> exportCsv(bool annual, QString key);

    PageContext m_ctx;
    View m_view = View::Monthly;
    QString m_month;
    QString m_year;
    QHash<qint64, LedgerBudgetFigures> m_budget;
    std::optional<QString> m_watchedMonth;
    std::optional<QString> m_watchedYear;
    std::optional<QList<MonthlyLedger>> m_shownLedgers;
    std::optional<QList<AnnualLedgerRow>> m_shownRows;

    AppBar* m_bar;
    ChipRow* m_viewChips;
    QStackedWidget* m_views;
    LedgerPickerChip* m_monthChip;
    LedgerPickerChip* m_yearChip;
    QPushButton* m_monthlyExport;
    QPushButton* m_generate;
    QPushButton* m_annualExport;
    QLabel* m_yearLabel;
    QWidget* m_annualBar;
    RefreshButton* m_monthlyRefresh;
    RefreshButton* m_annualRefresh;
    AsyncView* m_monthlyBody;
    AsyncView* m_annualBody;
    QStackedWidget* m_monthlyPages;
    QStackedWidget* m_annualPages;
    LazyCardList* m_monthlyList;
    LazyCardList* m_annualList;
    EmptyState* m_monthlyEmpty;
    EmptyState* m_annualEmpty;
    QWidget* m_trendHolder;
    TrendView* m_trend = nullptr;
    // The budget line of every built ledger card, by vehicle, refreshed when figures arrive.
    QList<std::pair<qint64, QPointer<QWidget>>> m_budgetLines;
};
