#pragma once
// 车辆管理: the vehicle archive as a grid of cards filtered by department and vehicle type.
// Cards whose maintenance is due carry a breathing warning badge (one shared pulse); a card
// opens the record's detail page, its sensor icon (approvers, fleet vehicles only) the machine
// telemetry page. The bar exports the archive as a spreadsheet and, for users who manage
// vehicles, adds a record or binds a driver to a vehicle.
#include "app_export.h"
#include "navigation/router.h"
#include "models/vehicle_archive.h"
#include "services/vehicle_archive_service.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QPointer>
#include <QWidget>
#include <memory>

class AsyncView;
class EmptyState;
class IconButton;
class QComboBox;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class RefreshButton;
template<class T> class ListQueryView;

class APP_EXPORT ArchiveCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        AlertRole = Qt::UserRole + 1, // bool: maintenance due
        StatusRole,                   // "vehicle_status" or empty
        SubtitleRole,                 // department and type, as shown
    };
    using QAbstractListModel::QAbstractListModel;

    void setArchives(const QList<VehicleArchive>& archives);
    const VehicleArchive& archive(int row) const { return m_archives[row]; }
    // The rows whose card breathes, in order.
    const QList<int>& alertRows() const { return m_alertRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<VehicleArchive> m_archives;
    QList<int> m_alertRows;
};

class APP_EXPORT ArchiveGridView : public QListView {
    Q_OBJECT
public:
    explicit ArchiveGridView(QWidget* parent = nullptr);

    // 4 columns from 600 px of page width, else 2.
    static int columnsFor(int pageWidth);
    void setPageWidth(int width);
    int columns() const { return m_columns; }
    // A card's size: 56 px high in 4 columns, else 3.5 times as wide as high.
    QSize cardSize() const;
    // Where the sensor icon sits on a card drawn in `cardRect`.
    static QRect sensorRect(const QRect& cardRect);
    QRect cardRect(int row) const;

    void setShowSensors(bool show);
    bool showsSensor(int row) const;
    // 0..1; repaints only the alerting cards.
    void setPulse(qreal value);
    qreal pulse() const { return m_pulse; }

Q_SIGNALS:
    void cardActivated(int row);
    void sensorActivated(int row);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void relayoutGrid();

    int m_pageWidth = 0;
    int m_columns = 2;
    bool m_showSensors = false;
    qreal m_pulse = 0;
};

class APP_EXPORT ArchiveListPage : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveListPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ArchiveListPage() override;

    // The machine telemetry location of a record: the id in decimal, plate and type
    // URI-component encoded.
    static QString telemetryLocation(const VehicleArchive& archive);

    ArchiveFilter filter() const;
    QComboBox* departmentBox() const { return m_departmentBox; }
    QComboBox* typeBox() const { return m_typeBox; }
    QStackedLayout* departmentStack() const { return m_departmentStack; }
    QStackedLayout* typeStack() const { return m_typeStack; }
    AsyncView* listView() const { return m_view; }
    ArchiveGridView* grid() const { return m_grid; }
    ArchiveCardModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    QPushButton* emptyAddButton() const { return m_emptyAdd; }
    IconButton* exportButton() const { return m_export; }
    IconButton* addButton() const { return m_add; }
    IconButton* bindButton() const { return m_bind; }
    RefreshButton* refreshButton() const { return m_refresh; }
    QVariantAnimation* pulseAnimation() const { return m_pulseCtrl; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void followFilter();
    void render();
    void renderChoices();
    void renderUser();
    void refresh();
    void showBindDialog();
    QCoro::Task<void> exportArchives();

    PageContext m_ctx;
    std::optional<QString> m_department;
    std::optional<QString> m_vehicleType;
    QComboBox* m_departmentBox;
    QComboBox* m_typeBox;
    QStackedLayout* m_departmentStack;
    QStackedLayout* m_typeStack;
    AsyncView* m_view;
    QStackedLayout* m_listStack;
    ArchiveGridView* m_grid;
    ArchiveCardModel* m_model;
    EmptyState* m_empty;
    QPushButton* m_emptyAdd;
    IconButton* m_export;
    IconButton* m_add;
    IconButton* m_bind;
    RefreshButton* m_refresh;
    QVariantAnimation* m_pulseCtrl;
    std::unique_ptr<ListQueryView<VehicleArchive>> m_shown;
    QPointer<QObject> m_watch; // the watch of the current filter's list
};
