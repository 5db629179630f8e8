/*
 * Steers a suggestion list from the keyboard while the text field keeps the focus. An event filter
 * on the field looks at each event and takes over Down, Up, Enter and Esc while the list is
 * visible and has rows; other keys go on to the field. The position is not stored here but read
 * back from the list's own current index, so currentRow, moveTo and the filter share that one
 * state. Picking and closing are left to the two hooks.
 */
#include "widgets/ui/suggestion_keys.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>

SuggestionKeys* SuggestionKeys::attach(QLineEdit* field, QAbstractItemView* list, Hooks hooks)
{
    return new SuggestionKeys(field, list, std::move(hooks));
}

SuggestionKeys::SuggestionKeys(QLineEdit* field, QAbstractItemView* list, Hooks hooks)
    : QObject(field), m_field(field), m_list(list), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("suggestionKeys"));
    // The current suggestion is the selected one, as the delegates draw it.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    field->installEventFilter(this);
    // New text, new suggestions: the keys start again from the field.
    connect(field, &QLineEdit::textEdited, this, [this] { moveTo(-1); });
}

int SuggestionKeys::currentRow() const
{
    // A hidden or empty list counts as -1 even if its current index is still valid.
    const QModelIndex current = m_list->currentIndex();
    return listShown() && current.isValid() ? current.row() : -1;
}

bool SuggestionKeys::listShown() const
{
    return m_list->isVisible() && m_list->model() && m_list->model()->rowCount(m_list->rootIndex()) > 0;
}

void SuggestionKeys::moveTo(int row)
{
    QAbstractItemModel* model = m_list->model();
    // A view that was never given a model has no selection model either, so the calls below need
    // this check.
    if (!model)
        return;
    if (row < 0) {
        // This drops the current index along with the selection; clearing the selection alone
        // would leave currentRow reporting the old row.
        m_list->selectionModel()->clear();
        return;
    }
    const QModelIndex index = model->index(row, 0, m_list->rootIndex());
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
    // The list never has the focus: a screen reader is told where the keys are now.
    if (QAccessibleInterface* listIface = QAccessible::queryAccessibleInterface(m_list)) {
        if (QAccessibleInterface* item = listIface->child(row)) {
            QAccessibleEvent focus(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

bool SuggestionKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || !listShown())
        return QObject::eventFilter(watched, event);
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Esc closes the list before it goes back a page or closes a dialog.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            event->accept();
        // Accepting the override makes Qt send Esc as an ordinary key press instead of firing a
        // shortcut; that press comes back through this filter and closes the list below.
        return false;
    }
    // The keypad's Enter carries KeypadModifier, so that one is let through; Shift+Down or
    // Ctrl+Enter stays with the field.
    if (event->type() != QEvent::KeyPress || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    const int rows = m_list->model()->rowCount(m_list->rootIndex());
    const int current = currentRow();
    switch (key->key()) {
    case Qt::Key_Down:
        // With 3 rows, -1 goes to 0, and 2 stays at min(2, 3) = 2: no wrapping round.
        moveTo(std::min(rows - 1, current + 1));
        return true;
    case Qt::Key_Up:
        // From row 0 this gives -1, back to the field; from the field it gives -2, which moveTo
        // treats the same way.
        moveTo(current - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no suggestion chosen, Enter stays the field's own key.
        if (current < 0)
            return false;
        if (m_hooks.pick)
            m_hooks.pick(current);
        return true;
    case Qt::Key_Escape:
        moveTo(-1);
        if (m_hooks.close)
            m_hooks.close();
        return true;
    default:
        return false;
    }
}

#include "moc_suggestion_keys.cpp"
