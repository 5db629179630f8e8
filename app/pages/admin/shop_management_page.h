#pragma once
// 修理厂管理: the repair shops orders are sent to, with their contacts; users who manage repair
// shops add, edit and delete them. The list is repairShopsProvider; after a change the page
// refreshes it.
#include "app_export.h"
#include "navigation/router.h"
#include "models/admin.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class AsyncView;
class QVBoxLayout;
class IconButton;
template<class T> class ListQueryView;

class APP_EXPORT ShopManagementPage : public QWidget {
    Q_OBJECT
public:
    explicit ShopManagementPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ShopManagementPage() override;

    AsyncView* listView() const { return m_view; }
    // Shown only to users who manage repair shops.
    IconButton* addButton() const { return m_add; }

private:
    void render();
    void showShops(const QList<RepairShop>& shops);
    QWidget* buildCard(const RepairShop& shop, bool manage);
    bool canManage() const;
    // Add (no shop) or edit.
    QCoro::Task<void> openForm(std::optional<RepairShop> shop);
    QCoro::Task<void> confirmDelete(RepairShop shop);

    PageContext m_ctx;
    AsyncView* m_view;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    IconButton* m_add;
    std::unique_ptr<ListQueryView<RepairShop>> m_shown;
};
