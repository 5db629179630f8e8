#pragma once
// "/weather/warning/:warningId" (预警详情): one warning in full (level, type, zone, measured
// value, status, times, description, the automatic actions and the operation log) with the two
// changes a user can make: acknowledge an active warning, and resolve it (for those who may).
// Both use the route's id; after either the warning, both warning lists and the dashboard are
// fetched again, and a failure shows its message instead.
#include "app_export.h"
#include "navigation/router.h"
#include "models/weather.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AsyncView;
class QPushButton;
class QVBoxLayout;
class Store;

class APP_EXPORT WeatherWarningDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherWarningDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 warningId() const { return m_warningId; }
    AsyncView* bodyView() const { return m_view; }
    QPushButton* acknowledgeButton() const;
    QPushButton* resolveButton() const;

    // The changes as the buttons run them.
    QCoro::Task<void> acknowledge();
    QCoro::Task<void> resolve();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showWarning(const WeatherWarning& warning, bool mayResolve);
    QWidget* headerPanel(const WeatherWarning& warning);
    void addInfoRows(const WeatherWarning& warning);
    void addCaption(const QString& caption);
    void addActionRow(const WeatherWarning& warning, bool mayResolve);
    QCoro::Task<void> change(bool resolving);

    Store& m_store;
    Router* m_router;
    qint64 m_warningId;
    AsyncView* m_view;
    QWidget* m_content;
    QVBoxLayout* m_column;
    std::optional<std::pair<WeatherWarning, bool>> m_shown;
};
