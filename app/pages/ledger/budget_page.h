#pragma once
// 维修预算管理: each vehicle's repair budget of a month against its actual spending, as the
// server calculated them. Ledger managers calculate a month, set the increase rates and import
// baselines; everyone else sees the month's stored budget.
#include "app_export.h"
#include "navigation/router.h"
#include "models/budget.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class IconButton;
class PickerChip;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The ratio bar of a vehicle row: a track with a fill of actual ÷ budget × 200 pixels, at most
// 300 and none when the budget is 0 or less; what passes the track's end is cut off.
class APP_EXPORT BudgetRatioBar : public QWidget {
    Q_OBJECT
public:
    BudgetRatioBar(const MonthlyBudget& item, QWidget* parent = nullptr);
    static double fillWidth(double actual, double budget);
    double fillWidth() const { return m_fill; }
    bool over() const { return m_over; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_fill;
    bool m_over;
};

class APP_EXPORT BudgetPage : public QWidget {
    Q_OBJECT
public:
    explicit BudgetPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~BudgetPage() override;

    QString month() const { return m_month; }
    // As a picked month: the content hides until the next calculation.
    void setMonth(const QString& month);
    bool contentShown() const;
    // Each call sends a request; only ledger managers may.
    void startCalculate();

    AppBar* appBar() const { return m_bar; }
    PickerChip* monthChip() const { return m_monthChip; }
    QPushButton* calculateButton() const { return m_calculate; }
    IconButton* configButton() const { return m_configButton; }
    IconButton* importButton() const { return m_importButton; }
    QWidget* overview() const { return m_overview; }
    QLabel* overviewBudget() const { return m_overviewBudget; }
    QLabel* overviewActual() const { return m_overviewActual; }
    QWidget* placeholder() const { return m_placeholder; }
    AsyncView* content() const { return m_content; }
    // The vehicle rows of the content, in the order received.
    QList<QWidget*> vehicleRows() const;

private:
    bool canWrite() const;
    void renderAccess();
    void showMonth(const QString& month, bool shown);
    void watchContent();
    void renderContent();
    void fillContent(const MonthlyBudgetSummary& summary);
    QWidget* buildVehicleRow(const MonthlyBudget& item, QWidget* parent) const;

    QCoro::Task<void> pickMonth();
    QCoro::Task<void> calculate(QString month);
    QCoro::Task<void> openImport();
    QCoro::Task<void> loadOverview(QString month);

    PageContext m_ctx;
    QString m_month;
    bool m_shown = false;
    std::optional<QString> m_watched;
    quint64 m_overviewGeneration = 0;

    AppBar* m_bar;
    IconButton* m_configButton;
    IconButton* m_importButton;
    PickerChip* m_monthChip;
    QPushButton* m_calculate;
    QWidget* m_overview;
    QStackedWidget* m_overviewPages;
    QLabel* m_overviewBudget;
    QLabel* m_overviewActual;
    QWidget* m_overviewOver;
    QWidget* m_placeholder;
    AsyncView* m_content;
    QWidget* m_contentBody;
    QVBoxLayout* m_contentColumn;
};
