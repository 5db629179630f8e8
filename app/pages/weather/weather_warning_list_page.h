#pragma once
// "/weather/warnings" (预警记录): every warning the server returns, in its order, as cards that
// open the warning. The refresh button and F5 fetch the list again while a list is shown.
#include "app_export.h"
#include "navigation/router.h"
#include "models/weather.h"

#include <QWidget>
#include <optional>

class AsyncView;
class QVBoxLayout;
class RefreshButton;
class Store;

class APP_EXPORT WeatherWarningListPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherWarningListPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* bodyView() const { return m_view; }
    RefreshButton* refreshButton() const { return m_refresh; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void refresh();
    void showWarnings(const QList<WeatherWarning>& warnings);
    QWidget* card(const WeatherWarning& warning);

    Store& m_store;
    Router* m_router;
    RefreshButton* m_refresh;
    AsyncView* m_view;
    QWidget* m_list;
    QWidget* m_content;
    QVBoxLayout* m_column;
    std::optional<QList<WeatherWarning>> m_shown;
};
