#pragma once
// 单车核算: the month's totals over all vehicles, a warning while its KPI is not calculated,
// and the way to the ledger's working pages. Reads only.
#include "app_export.h"
#include "navigation/router.h"
#include "models/ledger.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class PickerChip;
class SummaryTile;

class APP_EXPORT LedgerHomePage : public QWidget {
    Q_OBJECT
public:
    explicit LedgerHomePage(const PageContext& ctx, QWidget* parent = nullptr);
    ~LedgerHomePage() override;

    QString month() const { return m_month; }
    void setMonth(const QString& month);

    AppBar* appBar() const { return m_bar; }
    PickerChip* monthChip() const { return m_monthChip; }
    AsyncView* summary() const { return m_summary; }
    // In the order of the grid, row by row.
    const QList<SummaryTile*>& tiles() const { return m_tiles; }
    QWidget* kpiWarning() const { return m_kpiWarning; }

private:
    void watchMonth();
    void render();
    QCoro::Task<void> pickMonth();

    PageContext m_ctx;
    QString m_month;
    std::optional<QString> m_watched;

    AppBar* m_bar;
    PickerChip* m_monthChip;
    AsyncView* m_summary;
    QList<SummaryTile*> m_tiles;
    QWidget* m_kpiWarning;
};
