#pragma once
// "/inspection/parking-overview": where each vehicle was last parked, as its evening check
// recorded it, in one block per shift. Wide windows put the blocks side by side, narrow ones
// stack them.
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncView;
class EmptyState;
class QBoxLayout;
class QScrollArea;
class RefreshButton;

// One shift and its vehicles (never empty), in the server's order.
struct ParkingGroup {
    QString shift;
    QList<ParkingOverviewItem> items;
    bool operator==(const ParkingGroup&) const = default;
};

// The two crane crews and the ungrouped vehicles lead, each only when present; the other shifts
// follow in the order they first occur.
APP_EXPORT QList<ParkingGroup> groupParkingByShift(const QList<ParkingOverviewItem>& items);

class APP_EXPORT ParkingOverviewPage : public QWidget {
    Q_OBJECT
public:
    // From this width on the groups stand side by side.
    static constexpr int kSideBySideWidth = 900;

    explicit ParkingOverviewPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* listArea() const { return m_view; }
    RefreshButton* refreshButton() const { return m_refresh; }
    bool sideBySide() const;
    // Fetches the list again and waits for it (the refresh button and F5); a failure shows on
    // the page.
    QCoro::Task<void> refresh();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showGroups(const QList<ParkingOverviewItem>& items);
    void applyWidth();

    PageContext m_ctx;
    RefreshButton* m_refresh;
    AsyncView* m_view;
    QScrollArea* m_scroll;
    QBoxLayout* m_groups;
    EmptyState* m_empty;
    std::optional<QList<ParkingOverviewItem>> m_shown;
};
