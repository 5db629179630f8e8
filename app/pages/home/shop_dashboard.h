#pragma once
// The repair shop's dashboard: its counts, the progress of its repairs and the first orders of
// the chosen status with the actions each status allows; accepting an order is done in place.
#include "app_export.h"
#include "models/repair_order.h"
#include "pages/home/home_dashboard.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <optional>

class ChipRow;
class QVBoxLayout;
class QLabel;

class APP_EXPORT ShopDashboard : public HomeDashboard {
    Q_OBJECT
public:
    explicit ShopDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    // The chips in their order: label and status value ("all" for every order).
    static const QList<std::pair<QString, QString>>& filterChips();
    // Pending-accept orders the shop's list lacks come first, for "all" and "pending_accept";
    // any other filter shows the shop's list alone.
    static QList<RepairOrder> mergeIfNeeded(const QList<RepairOrder>& shop, const QList<RepairOrder>& pending,
                                            const QString& filter);
    // The status pill's colour in the order table.
    static PaletteColor statusPillColor(const QString& code);

    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    ChipRow* chips() const { return m_chips; }
    // The table uses fixed column widths and scrolls sideways (a window under 600 wide).
    bool isCompactTable() const { return m_compact; }

    QList<HomeRefreshTarget> ownRefreshTargets() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void watchShopOrders();
    void render();
    void renderStats(const QList<RepairOrder>& shop, const QList<RepairOrder>& pending,
                     const QList<RepairOrder>& merged);
    void renderProgress(const QList<RepairOrder>& shop);
    void renderTable(const QList<RepairOrder>& merged);
    QWidget* buildRow(const RepairOrder& order);
    QWidget* buildActions(const RepairOrder& order);
    void acceptOrder(qint64 id);
    bool windowIsNarrow() const;

    QString m_filter = QStringLiteral("all");
    std::optional<QString> m_watchedKey;
    bool m_watching = false;
    bool m_compact = false;
    // The last list each query gave: a failed reload keeps showing it.
    QHash<QString, QList<RepairOrder>> m_keptShop;
    std::optional<QList<RepairOrder>> m_keptPending;

    QList<QLabel*> m_statValues;
    QVBoxLayout* m_progressBody;
    QPointer<QWidget> m_progressContent;
    ChipRow* m_chips;
    QVBoxLayout* m_tableBody;
    QPointer<QWidget> m_tableContent;
};
