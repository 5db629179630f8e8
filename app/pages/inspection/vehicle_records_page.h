#pragma once
// "/inspection/vehicle-records/:vehicleId/:plate" (<plate> 点检记录): every check of one
// vehicle, one entry per 早检, 中检 and 晚检, newest day first under day separators. An entry
// opens that check's detail; an inspection change of this vehicle reloads.
#include "app_export.h"
#include "navigation/router.h"
#include "pages/inspection/record_list_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class RecordListArea;
class RefreshButton;
class Store;

class APP_EXPORT VehicleRecordsPage : public QWidget {
    Q_OBJECT
public:
    explicit VehicleRecordsPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 vehicleId() const { return m_vehicleId; }
    const QString& plate() const { return m_plate; }
    bool isLoading() const;
    // Entries and separators as shown.
    const QList<RecordEntry>& entries() const { return m_entries; }
    RefreshButton* refreshButton() const { return m_refresh; }

    // Only the latest load's answer is shown.
    QCoro::Task<void> load();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showEntries();

    PageContext m_ctx;
    Store& m_store;
    qint64 m_vehicleId;
    QString m_plate;
    RefreshButton* m_refresh;
    RecordListArea* m_area;

    QList<VehicleRecordRow> m_rawRows;
    QList<RecordEntry> m_entries;
};
