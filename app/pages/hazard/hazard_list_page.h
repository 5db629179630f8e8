#pragma once
// "隐患管理": the hazards in three tabs, "处理中" (every hazard not closed), "已闭环" (asked
// from the server by status) and "全部"; a card opens the hazard, the "+" reports a new one.
#include "app_export.h"
#include "navigation/router.h"
#include "models/hazard.h"
#include "widgets/list_query_view.h"

#include <QList>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class AsyncView;
class CardList;
class FloatingAddButton;
class QPainter;
class QStackedWidget;
class Store;
class TabRow;

class APP_EXPORT HazardListPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { Open, Closed, All };
    static constexpr int kTabCount = 3;

    explicit HazardListPage(const PageContext& ctx, QWidget* parent = nullptr);

    TabRow* tabs() const { return m_tabs; }
    AsyncView* tabView(int tab) const { return m_views[tab]; }
    CardList* tabList(int tab) const { return m_lists[tab]; }
    // The hazards a tab shows now.
    const QList<Hazard>& shown(int tab) const { return m_shown[tab]; }
    // The list member a tab watches: none for "处理中" and "全部", "verified" for "已闭环".
    static std::optional<QString> statusOf(int tab);
    // Invalidates the current tab's list (F5, the refresh button).
    void refresh();

    // What a card says to a screen reader.
    static QString spokenText(const Hazard& hazard);
    static void paintCard(QPainter& p, const QRect& content, const Hazard& hazard);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void render();
    void show(int tab, const QList<Hazard>& hazards);

    PageContext m_ctx;
    Store& m_store;
    TabRow* m_tabs;
    QStackedWidget* m_pages;
    std::array<AsyncView*, kTabCount> m_views{};
    std::array<CardList*, kTabCount> m_lists{};
    std::array<QList<Hazard>, kTabCount> m_shown;
    std::array<std::shared_ptr<ListQueryView<Hazard>>, kTabCount> m_queries;
    FloatingAddButton* m_add;
};
