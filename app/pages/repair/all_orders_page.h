#pragma once
// "/repair/all-orders": every internal repair order for the supervising roles, searched by
// keyword and filtered by status group, twenty at a time from the server with "加载更多".
// The page reads the cached pages and does not follow them: an invalidation elsewhere
// changes the cache, not the orders on screen.
#include "app_export.h"
#include "navigation/router.h"
#include "models/repair_order.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AppBar;
class OrderTable;
class QLabel;
class QLineEdit;
class QPushButton;
class RefreshButton;
class StatusChips;

class APP_EXPORT AllOrdersPage : public QWidget {
    Q_OBJECT
public:
    explicit AllOrdersPage(const PageContext& ctx, QWidget* parent = nullptr);

    // Starts again at page 1 with the list emptied (refresh button, F5, chips, search).
    void reload();
    // The next page, unless one is loading or the last one is shown.
    void loadMore();

    std::optional<QString> keyword() const { return m_keyword; }
    qint64 total() const { return m_total; }
    int loadedCount() const;
    bool isLoading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }

    AppBar* appBar() const { return m_bar; }
    RefreshButton* refreshButton() const { return m_refresh; }
    QLineEdit* searchField() const { return m_search; }
    StatusChips* chips() const { return m_chips; }
    QLabel* countLine() const { return m_count; }
    OrderTable* table() const { return m_table; }
    QPushButton* loadMoreButton() const { return m_more; }
    QLabel* endLine() const { return m_end; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> loadData(bool refresh);
    void redraw();

    PageContext m_ctx;
    std::optional<QString> m_status;
    std::optional<QString> m_keyword;
    qint64 m_nextPage = 1;
    qint64 m_total = 0;
    bool m_loading = false;
    bool m_hasMore = true;
    // Bumped by every load; an answer of an older load has been superseded.
    quint64 m_generation = 0;

    AppBar* m_bar;
    RefreshButton* m_refresh;
    QLineEdit* m_search;
    StatusChips* m_chips;
    QLabel* m_count;
    OrderTable* m_table;
    QWidget* m_footer;
    QPushButton* m_more;
    QLabel* m_end;
};
