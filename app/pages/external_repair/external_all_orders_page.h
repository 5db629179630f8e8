#pragma once
// "/external-repair/all-orders": every external order, a page at a time as the server serves
// them, with a keyword search and a status filter. The status, the keyword and the page number
// pick the watched page; a page read before shows at once.
#include "app_export.h"
#include "navigation/router.h"
#include "providers/external_repair_provider.h"

#include <QWidget>

class AsyncView;
class ExternalCardList;
class IconButton;
class QLabel;
class QLineEdit;
class QPushButton;
class StatusChips;

class APP_EXPORT ExternalAllOrdersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 20; // what the page asks for

    explicit ExternalAllOrdersPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The key of the page shown now.
    ExternalAllOrdersParams key() const { return m_key; }
    // Pages of `total` orders at `pageSize` a page, rounded up; an answered size below 1
    // counts as the size asked for.
    static qint64 pageCount(qint64 total, qint64 pageSize);

    QLineEdit* searchField() const { return m_search; }
    QPushButton* searchButton() const { return m_searchButton; }
    StatusChips* chips() const { return m_chips; }
    AsyncView* view() const { return m_view; }
    ExternalCardList* cardList() const { return m_cards; }
    QWidget* pager() const { return m_pager; }
    IconButton* previousButton() const { return m_previous; }
    IconButton* nextButton() const { return m_next; }
    QLabel* pageText() const { return m_pageText; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showKey(const ExternalAllOrdersParams& key);
    void render();
    void search();

    PageContext m_ctx;
    ExternalAllOrdersParams m_key;
    QLineEdit* m_search;
    QPushButton* m_searchButton;
    StatusChips* m_chips;
    AsyncView* m_view;
    ExternalCardList* m_cards;
    QWidget* m_pager;
    IconButton* m_previous;
    IconButton* m_next;
    QLabel* m_pageText;
    // The answer whose cards are shown, so a reload of the same page keeps them.
    std::optional<ExternalAllOrdersParams> m_shownKey;
    QList<ExternalRepairOrder> m_shownList;
};
