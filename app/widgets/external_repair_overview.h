#pragma once
// An external requester's orders at a glance, over all of the user's requests: four counts,
// the two everyday actions, banners for what waits for the user (a quote to approve, a repair
// to accept) and the five latest requests. The requester's own home page and the home page's
// dashboard of the role both show it, from the requests' query the page hands in. A tap hands
// the location to open to the page.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/external_repair.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

template<class T>
class ListQueryView;
template<class T>
class QueryState;

class AsyncView;
class QScrollArea;
class QVBoxLayout;

// The counts, by exact status code.
struct APP_EXPORT ExternalRepairCounts {
    int inProgress = 0; // pending_accept, pending_approval, approved, repairing
    int toApprove = 0;  // pending_approval
    int toAccept = 0;   // completed
    int all = 0;

    static ExternalRepairCounts of(const QList<ExternalRepairOrder>& orders);
    bool operator==(const ExternalRepairCounts&) const = default;
};

class APP_EXPORT ExternalRepairOverview : public QWidget {
    Q_OBJECT
public:
    explicit ExternalRepairOverview(std::function<void(const QString& location)> push, QWidget* parent = nullptr);
    ~ExternalRepairOverview() override;

    // Shows the user's requests as their query holds them now.
    void render(const QueryState<QList<ExternalRepairOrder>>& requests);

    // Progress on the first load, the failure's text in the danger colour, or the overview;
    // a reload keeps the overview on screen.
    AsyncView* view() const { return m_view; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // The pill colour of a latest request's status.
    static PaletteColor recentStatusColor(const QString& code);

private:
    void showOrders(const QList<ExternalRepairOrder>& orders);
    void push(const QString& location);

    std::function<void(const QString& location)> m_push;
    AsyncView* m_view;
    std::unique_ptr<ListQueryView<ExternalRepairOrder>> m_query;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
};
