/*
 * Gives screen readers a view of the painted charts through Qt's accessibility interfaces. The
 * first ChartWidget constructed installs a factory, and Qt then gets a ChartAccessible from it for
 * a chart. That object creates a ChartItemAccessible when child() first asks for an index, and
 * keeps only its registered id. Labels and values are read from the chart's virtual functions at
 * the time of the query, so new data needs no syncing here.
 */
#include "widgets/charts/chart_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One label of a chart and its value; not a widget of its own.
class ChartItemAccessible : public QAccessibleInterface {
public:
    ChartItemAccessible(ChartWidget* chart, int index) : m_chart(chart), m_index(index) {}

    // An item can outlive the data it was made for: it turns invalid when itemCount() drops to its
    // index or below, and valid again when the count grows back. The index is not tested for being
    // negative, since child() never creates such an item.
    bool isValid() const override { return m_chart && m_index < m_chart->itemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_chart); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_chart->itemLabel(m_index);
        if (t == QAccessible::Value || t == QAccessible::Description)
            return m_chart->itemValue(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_chart)
            return {};
        // ChartWidget offers no geometry per item, so an item reports the whole chart's rectangle
        // in screen coordinates.
        return QRect(m_chart->mapToGlobal(QPoint(0, 0)), m_chart->size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !m_chart || !m_chart->isVisible();
        return s;
    }

private:
    // Becomes null when the chart is destroyed while Qt still holds the item.
    QPointer<ChartWidget> m_chart;
    int m_index;
};

class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(ChartWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    ~ChartAccessible() override
    {
        // The items have no QObject whose destruction could remove them, so the ids registered in
        // child() must be deleted here.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    ChartWidget* chart() const { return static_cast<ChartWidget*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins over the chart's title.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return chart()->chartTitle();
        return QAccessibleWidget::text(t);
    }
    // The items first, then any child widgets (the legend, the plot).
    int childCount() const override { return chart()->itemCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int items = chart()->itemCount();
        if (index < 0)
            return nullptr;
        // Child widgets are numbered after the items: with 3 items, index 4 is child widget 1.
        if (index >= items)
            return QAccessibleWidget::child(index - items);
        // An item is registered once per index and reused, so repeated queries get the same
        // interface. The hash is mutable because child() is const.
        auto it = m_items.constFind(index);
        if (it == m_items.constEnd()) {
            auto* item = new ChartItemAccessible(chart(), index);
            it = m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Finds only items that child() has already handed out; another interface is looked up
        // among the child widgets and shifted by the item count, so with 3 items widget 0 gives 3.
        for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        const int i = QAccessibleWidget::indexOfChild(child);
        return i < 0 ? -1 : i + chart()->itemCount();
    }

private:
    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface* chartAccessibleFactory(const QString& className, QObject* object)
{
    // Qt tries the class names from the object's own class up through its bases, so a derived
    // chart is matched when its ChartWidget base comes up.
    if (className != QLatin1String("ChartWidget"))
        return nullptr;
    auto* chart = qobject_cast<ChartWidget*>(object);
    return chart ? new ChartAccessible(chart) : nullptr;
}

} // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    // A function-local static is initialised once, so later charts do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

#include "moc_chart_widget.cpp"
