/*
 * Gives a combo box's popup a current row when it would open without one. An application-wide
 * event filter watches for Show events, works out which combo box the shown window belongs to, and
 * sets the current index on its view's selection model. The filter returns false on every path, so
 * the event still reaches its widget.
 */
#include "widgets/ui/combo_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

namespace {

QModelIndex firstChoice(const QComboBox* combo)
{
    const QAbstractItemModel* model = combo->model();
    // Rows are counted under the combo's root index, and disabled or unselectable ones are passed
    // over: with row 0 disabled and row 1 usable, row 1 is returned.
    for (int row = 0; model && row < model->rowCount(combo->rootModelIndex()); ++row) {
        const QModelIndex index = model->index(row, combo->modelColumn(), combo->rootModelIndex());
        const Qt::ItemFlags flags = model->flags(index);
        if ((flags & Qt::ItemIsEnabled) && (flags & Qt::ItemIsSelectable))
            return index;
    }
    return {};
}

class ComboListStart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees events of non-widget objects too; this test is what makes the
        // static_cast below valid.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        // The open list lives in a window of its own, a child of its drop-down.
        auto* list = static_cast<QWidget*>(watched);
        auto* combo = list->isWindow() ? qobject_cast<QComboBox*>(list->parentWidget()) : nullptr;
        if (!combo || !combo->view() || !list->isAncestorOf(combo->view()))
            return false;
        QAbstractItemView* view = combo->view();
        if (view->currentIndex().isValid())
            return false;
        const QModelIndex start = combo->currentIndex() >= 0
                                      ? combo->model()->index(combo->currentIndex(), combo->modelColumn(),
                                                              combo->rootModelIndex())
                                      : firstChoice(combo);
        if (start.isValid() && view->selectionModel())
            view->selectionModel()->setCurrentIndex(start, QItemSelectionModel::ClearAndSelect);
        return false;
    }
};

} // namespace

void installComboListStart()
{
    // The filter is a child of qApp, and the QPointer turns null once it is destroyed, so a
    // repeated call adds no second filter while the first lives.
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new ComboListStart(qApp);
    qApp->installEventFilter(installed);
}
