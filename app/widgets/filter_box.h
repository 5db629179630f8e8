#pragma once
// A drop-down filter's place in a filter bar: a small spinner while its choices load,
// "加载失败" when they could not be loaded (the rest of the bar stays usable), else the box
// with its "all" item first. An item's value is a QVariant (an id, or a text); the "all"
// item has none. A bar that can ask again for a list offers "重试" beside "加载失败".
#include "app_export.h"
#include "state/query_state.h"

#include <QList>
#include <QStackedWidget>
#include <QVariant>
#include <optional>

class QComboBox;
class QPushButton;

class APP_EXPORT FilterBox : public QStackedWidget {
    Q_OBJECT
public:
    struct Item {
        QString text;
        QVariant value;
    };

    // Object names: `<name>Filter` for the place, `<name>Box` and `<name>Failed` inside it.
    // `accessibleName` names the box ("驾驶员").
    FilterBox(const QString& name, const QString& accessibleName, QWidget* parent = nullptr);

    void showLoading();
    void showFailed();
    // Puts "重试" beside "加载失败"; it emits retryRequested().
    void enableRetry();
    // The "all" item (in text2 unless `allMuted` is off), then `items` in their order; shows
    // the item whose value equals `chosen`, or the "all" item when none does.
    void setItems(const QString& allText, const QList<Item>& items, const QVariant& chosen, bool allMuted = true);

    // Shows the spinner while `query` loads (also while it asks again after a failure) and
    // "加载失败" when it failed; true when it holds its list.
    template<class T>
    bool followState(const QueryState<T>& query)
    {
        if (query.isLoading() || (query.hasError() && query.isFetching())) {
            showLoading();
            return false;
        }
        if (query.hasError()) {
            showFailed();
            return false;
        }
        return true;
    }

    // Follows a choice list's query; `toItem(element)` gives an element's item.
    template<class T, class ToItem>
    void follow(const QueryState<QList<T>>& query, const QString& allText, const QVariant& chosen,
                ToItem toItem)
    {
        if (!followState(query))
            return;
        QList<Item> items;
        items.reserve(query.value().size());
        for (const T& element : query.value())
            items << toItem(element);
        setItems(allText, items, chosen);
    }

    QComboBox* box() const { return m_box; }
    // Named `<name>Retry`; null until enableRetry().
    QPushButton* retryButton() const { return m_retry; }
    bool isLoadingShown() const;
    bool isFailedShown() const;

    // An optional id as an item value and back (none for the "all" item).
    static QVariant idValue(std::optional<qint64> id) { return id ? QVariant::fromValue(*id) : QVariant(); }
    static std::optional<qint64> idOf(const QVariant& value)
    {
        return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    }

Q_SIGNALS:
    // The user picked an item: its value, invalid for the "all" item.
    void chosen(const QVariant& value);
    void retryRequested();

private:
    QWidget* m_busy;
    QWidget* m_failed;
    QComboBox* m_box;
    QPushButton* m_retry = nullptr;
    QString m_name;
    QString m_accessibleName;
};
