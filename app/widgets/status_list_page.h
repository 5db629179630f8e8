#pragma once
// What the status-filtered list pages share: an app bar with refresh (and F5), the status
// chips, and the list of the member of the page's query family that the selected chip names
// (none: every status). Switching back to a chip shows its cached list at once; a reload keeps
// the list on screen until the new answer arrives; a retry after a failure shows progress.
#include "app_export.h"
#include "navigation/router.h"
#include "state/store.h"
#include "widgets/list_query_view.h"
#include "widgets/status_chips.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppBar;
class RefreshButton;

class APP_EXPORT StatusListPage : public QWidget {
    Q_OBJECT
public:
    std::optional<QString> selectedValue() const { return m_selected; }
    // Fetches the shown list again.
    void refresh();

    AppBar* appBar() const { return m_bar; }
    StatusChips* chips() const { return m_chips; }
    AsyncView* listArea() const { return m_list; }
    RefreshButton* refreshButton() const { return m_refresh; }

protected:
    // `list` shows the items under the chips (the page takes it over).
    StatusListPage(const PageContext& ctx, const QString& title, const QList<StatusChip>& chips, QWidget* list,
                   QWidget* parent, ChipOptions chipOptions = {ChipStyle::Filled});

    // Follows the family's member of the selected chip; `showItems` gets each other answer. A
    // failure reads "加载失败: " and the message unless `failureText` makes its own text.
    template<class T>
    void follow(const QueryFamilyDef<std::optional<QString>, QList<T>>& family,
                std::function<void(const QList<T>&)> showItems,
                std::function<QString(const QString& message)> failureText = {});
    // Starts on `value` instead of "全部" (its chip selected; none when no chip has it).
    void startOn(const std::optional<QString>& value);

    void paintEvent(QPaintEvent*) override;

    PageContext m_ctx;

private:
    void select(std::optional<QString> value);

    std::optional<QString> m_selected;
    AppBar* m_bar;
    RefreshButton* m_refresh;
    StatusChips* m_chips;
    AsyncView* m_list;
    // Set by follow(): watching, unwatching and invalidating a member, and showing the
    // selected one.
    std::function<void(const std::optional<QString>&)> m_watch;
    std::function<void(const std::optional<QString>&)> m_unwatch;
    std::function<void(const std::optional<QString>&)> m_invalidate;
    std::function<void()> m_render;
};

template<class T>
void StatusListPage::follow(const QueryFamilyDef<std::optional<QString>, QList<T>>& family,
                            std::function<void(const QList<T>&)> showItems,
                            std::function<QString(const QString& message)> failureText)
{
    const auto* def = &family; // definitions are global constants
    m_watch = [this, def](const std::optional<QString>& value) {
        m_ctx.store->watch((*def)(value), this, [this] { m_render(); });
    };
    m_unwatch = [this, def](const std::optional<QString>& value) { m_ctx.store->unwatch((*def)(value), this); };
    m_invalidate = [this, def](const std::optional<QString>& value) { m_ctx.store->invalidate((*def)(value)); };
    if (!failureText)
        failureText = [](const QString& message) { return prefixedFailure(QStringLiteral("加载失败: "), message); };
    auto view = std::make_shared<ListQueryView<T>>(m_list, std::move(failureText), std::move(showItems));
    m_render = [this, def, view] { view->render(m_ctx.store->read((*def)(m_selected))); };
    m_watch(m_selected);
    m_render();
}
