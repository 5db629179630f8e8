#pragma once
// 区域管理: the monitored zones of the mine area, which readings, warnings and zone-bound
// thresholds refer to; the administrators add, edit and delete them. The list is
// weatherZonesProvider, which the weather actions refresh after every change that went through.
#include "app_export.h"
#include "navigation/router.h"
#include "models/weather.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncView;
class IconButton;
class QVBoxLayout;
template<class T> class ListQueryView;

class APP_EXPORT WeatherZonePage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherZonePage(const PageContext& ctx, QWidget* parent = nullptr);
    ~WeatherZonePage() override;

    AsyncView* listView() const { return m_view; }
    IconButton* addButton() const { return m_add; }

private:
    void showZones(const QList<WeatherZone>& zones);
    QWidget* buildZoneRow(const WeatherZone& zone);
    // Add mode without a zone, else edit mode.
    QCoro::Task<void> showZoneDialog(std::optional<WeatherZone> zone);
    QCoro::Task<void> deleteZone(WeatherZone zone);

    PageContext m_ctx;
    AsyncView* m_view;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    IconButton* m_add;
    std::unique_ptr<ListQueryView<WeatherZone>> m_shown;
};
