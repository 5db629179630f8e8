#pragma once
// "/machinery/cost-stats": the applicant's machinery counts and costs this month and in all,
// with the latest cost items. Shows the cached statistics; no refresh of its own.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class QVBoxLayout;

class APP_EXPORT CostStatsPage : public QWidget {
    Q_OBJECT
public:
    explicit CostStatsPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    AsyncView* statsArea() const { return m_view; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showStats(const MachineryCostStats& stats);

    PageContext m_ctx;
    AppBar* m_bar;
    AsyncView* m_view;
    QVBoxLayout* m_column;
    std::optional<MachineryCostStats> m_shown;
};
