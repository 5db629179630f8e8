#pragma once
// The all-vehicles list of the trend view as model/view: a list of hundreds of vehicles paints
// its cards instead of building widgets for each. The first row is the rising-cost banner when
// any vehicle is flagged. Each card's geometry comes from trendCardGeometry, so tests can
// read where things go.
#include "app_export.h"
#include "models/ledger.h"

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>

struct APP_EXPORT TrendCardGeometry {
    QRect box; // the card, inside its row
    QRect title;
    QRect subtitle;
    QRect badge; // empty without a rising alert
    QRect chevron;
    QList<QRect> sparks; // six cells, wrapped when the card is narrower than the row
    QList<QRect> pills;  // as trendrules::cardPills
    QList<QRect> chips;  // the two summary chips
    int height = 0;      // of the row
};
APP_EXPORT TrendCardGeometry trendCardGeometry(const VehicleTrend& trend, int width, const QFont& base);

struct APP_EXPORT TrendBannerGeometry {
    QRect box;
    QRect title;
    QList<QRect> lines; // one per flagged vehicle
    int height = 0;
};
APP_EXPORT TrendBannerGeometry trendBannerGeometry(int flagged, int width, const QFont& base);

class APP_EXPORT TrendOverviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { VehicleIdRole = Qt::UserRole + 1, IsBannerRole };
    using QAbstractListModel::QAbstractListModel;

    void setTrends(const QList<VehicleTrend>& trends);
    const QList<VehicleTrend>& trends() const { return m_trends; }
    const QList<const VehicleTrend*>& flagged() const { return m_flagged; }
    bool hasBanner() const { return !m_flagged.isEmpty(); }
    // The record of a card row; null for the banner.
    const VehicleTrend* trendAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<VehicleTrend> m_trends;
    QList<const VehicleTrend*> m_flagged;
};

class APP_EXPORT TrendCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Row heights are kept per width; a new list forgets them.
    void forget() { m_heights.clear(); }

private:
    mutable QHash<int, int> m_heights; // row → height at m_width
    mutable int m_width = -1;
};

// The list itself: a tap or Enter on a card emits vehicleChosen.
class APP_EXPORT TrendOverviewList : public QListView {
    Q_OBJECT
public:
    explicit TrendOverviewList(QWidget* parent = nullptr);
    TrendOverviewModel* trendModel() const { return m_model; }
    void setTrends(const QList<VehicleTrend>& trends);

Q_SIGNALS:
    void vehicleChosen(qint64 vehicleId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TrendOverviewModel* m_model;
    TrendCardDelegate* m_delegate;
};
