#pragma once
// 保养管理: one card per vehicle with the server's maintenance schedule state, in the server's
// order. Overdue cards glow on one shared breath; every card opens the vehicle's history and
// the record dialog. Approvers export all maintenance records as a spreadsheet.
#include "app_export.h"
#include "theme/app_palette.h"
#include "navigation/router.h"
#include "models/maintenance.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QWidget>
#include <optional>

class AsyncView;
class EmptyState;
class IconButton;
class QStackedLayout;
class InterfaceTimer;
class QVariantAnimation;
class RefreshButton;

struct APP_EXPORT MaintenanceChip {
    QString icon;
    QString text;
    std::optional<ColorRole> color; // text2 when none

    bool operator==(const MaintenanceChip&) const = default;
};

// What one card shows, top to bottom.
struct APP_EXPORT MaintenanceCardContent {
    QString title; // "<plate> (<type>)"
    QString model; // empty: no line
    QString badge; // "已过期", "即将到期", "正常" or "未设置"
    ColorRole statusColor = ColorRole::Text2;
    std::optional<double> progress; // hours schedules only, 0 … 1.2
    QList<MaintenanceChip> figures;
    QList<MaintenanceChip> remaining; // the remaining figure, then "上次 …" when known

    static MaintenanceCardContent of(const MaintenanceStatus& status);
};

class APP_EXPORT MaintenanceBoardModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setStatuses(const QList<MaintenanceStatus>& statuses);
    const MaintenanceStatus& status(int row) const { return m_statuses[row]; }
    const MaintenanceCardContent& content(int row) const { return m_contents[row]; }
    // The rows that follow the breath.
    const QList<int>& overdueRows() const { return m_overdueRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<MaintenanceStatus> m_statuses;
    QList<MaintenanceCardContent> m_contents;
    QList<int> m_overdueRows;
};

// The cards, painted and built as they scroll into view. Enter or Space on a card opens its
// record dialog, H its history; screen readers and the menu key get both buttons (RowButtons).
class APP_EXPORT MaintenanceBoardView : public QListView {
    Q_OBJECT
public:
    // A card's parts, relative to its cell's top-left corner.
    struct Geometry {
        QRect card;
        QRect history;
        QRect record;
        int cellHeight = 0;
    };

    explicit MaintenanceBoardView(QWidget* parent = nullptr);

    static Geometry geometryFor(const MaintenanceCardContent& content, int cellWidth);
    // In viewport coordinates.
    QRect cardRect(int row) const;
    QRect historyButtonRect(int row) const;
    QRect recordButtonRect(int row) const;

    // 0..1; repaints only the overdue cards.
    void setBreath(qreal value);
    qreal breath() const { return m_breath; }

Q_SIGNALS:
    void historyRequested(int row);
    void recordRequested(int row);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    qreal m_breath = 0;
};

class APP_EXPORT MaintenancePage : public QWidget {
    Q_OBJECT
public:
    explicit MaintenancePage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* listView() const { return m_view; }
    MaintenanceBoardView* board() const { return m_board; }
    MaintenanceBoardModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    IconButton* exportButton() const { return m_export; }
    RefreshButton* refreshButton() const { return m_refresh; }
    // The breath's curve, stepped by `breathFrames()` (it is never started itself).
    QVariantAnimation* breath() const { return m_breath; }
    // Wanted while an overdue vehicle is listed; ticking while the page is on screen in the
    // active window. A covered page holds the breath where it is.
    InterfaceTimer* breathFrames() const { return m_breathFrames; }

    void openHistory(int row);
    void openRecordDialog(int row);

private:
    void render();
    void renderUser();
    void syncBreath(const QList<MaintenanceStatus>& statuses);
    QCoro::Task<void> exportRecords();

    PageContext m_ctx;
    AsyncView* m_view;
    QStackedLayout* m_listStack;
    MaintenanceBoardView* m_board;
    MaintenanceBoardModel* m_model;
    EmptyState* m_empty;
    IconButton* m_export;
    RefreshButton* m_refresh;
    QVariantAnimation* m_breath;
    InterfaceTimer* m_breathFrames;
    std::optional<QList<MaintenanceStatus>> m_shown;
};
