/*
 * Gives the rows of list and table views accessible items, keyboard actions and a menu, all driven
 * by the caller's hooks. attach() records the view in a process-wide table; the accessibility
 * factory looks there and builds the view's interface, whose rows and buttons are made on request
 * and kept by registered id until the model or its rows change. Those interfaces hold only a row
 * number and a name, and ask RowButtons anew for text and rectangles. Keys come in through an
 * event filter, accessible actions through doAction(), and both reach the hooks by click() and
 * press().
 */
#include "widgets/row_buttons.h"

#include "theme/color_constants.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyleOptionViewItem>
#include <QWindow>

namespace {

// Which row buttons a list view carries, for the accessibility factory Qt calls without any
// context. Process-wide on purpose, like Qt's own accessibility registry it serves; an entry
// goes with its view.
QHash<const QObject*, RowButtons*>& rowButtonsOfViews()
{
    static QHash<const QObject*, RowButtons*> views;
    return views;
}

// Maps through the viewport, not the view, because row and button rectangles are in viewport
// coordinates and a table's header shifts the two apart. With the viewport at global (100, 200), a
// rectangle at (10, 40) lands at (110, 240), its size unchanged.
QRect rowToGlobal(const QAbstractItemView* view, const QRect& r)
{
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// One button drawn in a row.
class RowButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowButtonAccessible(RowButtons* rows, int row, const QString& name) : m_rows(rows), m_row(row), m_name(name) {}

    bool isValid() const override { return m_rows && m_rows->view() && !drawn().isEmpty(); }
    // No QObject stands behind a drawn button, so Qt knows it by the id accessibleButton()
    // registers it under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_rows ? m_rows->view()->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_rows ? m_rows->accessibleRow(m_row) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return m_name;
        // Heard alone, the button says which row it belongs to.
        if (t == QAccessible::Description && isValid())
            return m_rows->rowText(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QRect r = drawn();
        return r.isEmpty() ? QRect() : rowToGlobal(m_rows->view(), r);
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    // Worked out from the rectangle at each request: no rectangle means invisible, one wholly
    // outside the viewport means offscreen, and one partly in sight sets neither.
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QRect r = drawn();
        if (r.isEmpty())
            s.invisible = true;
        else if (!m_rows->view()->viewport()->rect().intersects(r))
            s.offscreen = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is the second base, so its address differs from that of the object;
        // the cast makes the void pointer point at the right base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // isValid() asks the hook again, so an action on a button the row no longer draws does
        // nothing.
        if (name == pressAction() && isValid())
            m_rows->press(m_row, m_name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Where the row draws the button now; empty when it no longer does.
    QRect drawn() const
    {
        if (!m_rows)
            return {};
        for (const RowButton& b : m_rows->buttons(m_row))
            if (b.name == m_name)
                return b.rect;
        return {};
    }

    // Becomes null when the RowButtons goes, while Qt may still hold this interface; hence the
    // checks before each use.
    QPointer<RowButtons> m_rows;
    int m_row;
    // Identifies the button within its row: drawn(), press() and the key in m_buttons all go by
    // it, so a row's button names must differ from each other.
    QString m_name;
};

// One row: what it shows, its drawn buttons as children, its click and all its buttons as
// actions.
class RowItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowItemAccessible(RowButtons* rows, int row) : m_rows(rows), m_row(row) {}

    // The row number is fixed at creation, so it must be compared with the current count before
    // the model is asked about it.
    bool isValid() const override { return m_rows && m_row < m_rows->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_rows ? m_rows->view()->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_rows ? QAccessible::queryAccessibleInterface(m_rows->view()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override
    {
        const QList<RowButton> shown = drawnButtons();
        return index >= 0 && index < shown.size() ? m_rows->accessibleButton(m_row, shown[index].name) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (const RowButton& b : drawnButtons())
            if (rowToGlobal(m_rows->view(), b.rect).contains(x, y))
                return m_rows->accessibleButton(m_row, b.name);
        return nullptr;
    }
    int childCount() const override { return int(drawnButtons().size()); }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // Comparing pointers works because accessibleButton() hands out the same registered object
        // for the same row and name until the interfaces are dropped.
        for (int i = 0, n = childCount(); i < n; ++i)
            if (child(i) == c)
                return i;
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_rows->rowText(m_row);
        if (t == QAccessible::Description) {
            const QAbstractItemView* view = m_rows->view();
            const QString own = view->model()->index(m_row, 0, view->rootIndex()).data(Qt::AccessibleDescriptionRole).toString();
            const QString keys = m_rows->keysText(m_row);
            // The full stop is only for joining two texts; when one is empty the sum is simply the
            // other.
            if (own.isEmpty() || keys.isEmpty())
                return own + keys;
            return own + QStringLiteral("。") + keys;
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? rowToGlobal(m_rows->view(), m_rows->rowRect(m_row)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const QAbstractItemView* view = m_rows->view();
        s.focusable = true;
        // A row counts as focused only while the view itself has the keyboard focus; a current row
        // in an unfocused view stays merely focusable.
        if (view->hasFocus() && view->currentIndex().isValid() && view->currentIndex().row() == m_row)
            s.focused = true;
        if (!view->viewport()->rect().intersects(m_rows->rowRect(m_row)))
            s.offscreen = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    // Offers more than the children show: a clickable row with a drawn "编辑" and a "删除" whose
    // rectangle is empty has one child but three actions, the press action and both names.
    QStringList actionNames() const override
    {
        QStringList names;
        if (!isValid())
            return names;
        if (m_rows->takesClick())
            names << pressAction();
        for (const RowButton& b : m_rows->buttons(m_row))
            names << b.name;
        return names;
    }
    QString localizedActionName(const QString& name) const override
    {
        // Button names are already the text shown to the user, so they pass unchanged; only the
        // standard press action has a translation in Qt.
        return name == pressAction() ? QAccessibleActionInterface::localizedActionName(name) : name;
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return name == pressAction() ? QAccessibleActionInterface::localizedActionDescription(name) : name;
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        // The press action means the row's own click, and any other name is taken as a button;
        // press() ignores a name the row does not offer now.
        if (name == pressAction())
            m_rows->click(m_row);
        else
            m_rows->press(m_row, name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Filters the row's buttons to those with a rectangle. child(), childAt() and childCount() all
    // go through it, so child indexes count drawn buttons only and may differ from positions in
    // buttons().
    QList<RowButton> drawnButtons() const
    {
        QList<RowButton> shown;
        if (isValid())
            for (const RowButton& b : m_rows->buttons(m_row))
                if (!b.rect.isEmpty())
                    shown << b;
        return shown;
    }

    QPointer<RowButtons> m_rows;
    int m_row;
};

// The view: its rows are its children.
class RowButtonsViewAccessible : public QAccessibleWidget {
public:
    RowButtonsViewAccessible(QAbstractItemView* view, RowButtons* rows)
        : QAccessibleWidget(view, QAccessible::List), m_rows(rows)
    {
    }
    // Child indexes are row numbers, so child(), indexOfChild() and focusChild() agree without any
    // translation.
    int childCount() const override { return m_rows ? m_rows->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? m_rows->accessibleRow(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override { return m_rows ? m_rows->rowOf(c) : -1; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!m_rows)
            return nullptr;
        const QAbstractItemView* view = m_rows->view();
        // indexAt() expects viewport coordinates, while Qt asks in global ones; a point below the
        // last row gives an invalid index and so no child.
        const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!m_rows || !m_rows->view()->hasFocus() || !m_rows->view()->currentIndex().isValid())
            return nullptr;
        return child(m_rows->view()->currentIndex().row());
    }

private:
    QPointer<RowButtons> m_rows;
};

// Qt asks this for objects of every kind. Null for a view without an entry lets Qt go on to its
// other factories and its stock interfaces.
QAccessibleInterface* rowButtonsFactory(const QString&, QObject* object)
{
    RowButtons* rows = rowButtonsOfViews().value(object);
    return rows ? new RowButtonsViewAccessible(rows->view(), rows) : nullptr;
}

bool isRowActivationKey(const QKeyEvent* e)
{
    // Enter on the numeric keypad carries KeypadModifier, which is masked out here; Ctrl+Enter or
    // Shift+Space keep their modifier and stay with the view.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
}

bool isRowMenuKey(const QKeyEvent* e)
{
    // F10 needs Shift and nothing else, so Ctrl+Shift+F10 does not match; the menu key counts with
    // any modifiers.
    return e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier);
}

} // namespace

RowButtons* RowButtons::attach(QAbstractItemView* view, Hooks hooks)
{
    // Runs once per process, and before the constructor below, which already asks Qt for the
    // view's interface and may thereby call the factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowButtonsFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    return new RowButtons(view, std::move(hooks));
}

RowButtons* RowButtons::of(const QObject* view)
{
    return rowButtonsOfViews().value(view);
}

RowButtons::RowButtons(QAbstractItemView* view, Hooks hooks) : QObject(view), m_view(view), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("rowButtons"));
    // Must come before the query below: if the view has no interface yet, that query calls the
    // factory, which finds this entry and makes the right kind at once.
    rowButtonsOfViews().insert(view, this);
    view->installEventFilter(this);
    // Qt makes (and keeps) a widget's interface at its first accessibility event, such as the
    // name a view is given in its constructor: a stock one made so goes, and the next request
    // makes the rows'.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
    // The cast tells an interface just made by the factory, which stays, from a stock one made
    // earlier, which has to go.
    if (made && !dynamic_cast<RowButtonsViewAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Usually runs while the view is deleting its children, so the view serves only as a key here and
// none of its methods are called. Removing the entry keeps the factory from finding a dead
// RowButtons under that address.
RowButtons::~RowButtons()
{
    rowButtonsOfViews().remove(m_view);
    dropInterfaces();
}

// Called before each lookup in m_rows and m_buttons, so the signals are connected before the first
// interface is kept. Without the drop, removing row 0 would leave the interface made for row 1
// describing what used to be row 2.
void RowButtons::followModel() const
{
    QAbstractItemModel* model = m_view->model();
    if (model == m_model)
        return;
    dropInterfaces();
    for (const QMetaObject::Connection& link : std::as_const(m_modelLinks))
        disconnect(link);
    m_modelLinks.clear();
    m_model = model;
    if (!model)
        return;
    // Rows that move or go take their interfaces' numbers with them.
    const auto drop = [this] { dropInterfaces(); };
    m_modelLinks << connect(model, &QAbstractItemModel::modelReset, this, drop)
                 << connect(model, &QAbstractItemModel::layoutChanged, this, drop)
                 << connect(model, &QAbstractItemModel::rowsInserted, this, drop)
                 << connect(model, &QAbstractItemModel::rowsRemoved, this, drop)
                 << connect(model, &QAbstractItemModel::rowsMoved, this, drop);
}

void RowButtons::dropInterfaces() const
{
    // Both tables are emptied before the first deletion, so a lookup made meanwhile cannot find an
    // id that is about to go.
    const QHash<QString, unsigned> buttons = std::exchange(m_buttons, {});
    const QHash<int, unsigned> rows = std::exchange(m_rows, {});
    for (const unsigned id : buttons)
        QAccessible::deleteAccessibleInterface(id);
    for (const unsigned id : rows)
        QAccessible::deleteAccessibleInterface(id);
}

int RowButtons::rowCount() const
{
    const QAbstractItemModel* model = m_view->model();
    return model ? model->rowCount(m_view->rootIndex()) : 0;
}

QRect RowButtons::rowRect(int row) const
{
    const QAbstractItemModel* model = m_view->model();
    if (!model || row < 0 || row >= rowCount())
        return {};
    const QModelIndex root = m_view->rootIndex();
    // The first and last cells span the row: cells covering x 0 to 99 and 200 to 299 give 0 to
    // 299. With a single column the first cell is the whole row.
    QRect r = m_view->visualRect(model->index(row, 0, root));
    const int columns = model->columnCount(root);
    if (columns > 1)
        r = r.united(m_view->visualRect(model->index(row, columns - 1, root)));
    return r;
}

// The hook's text wins. Otherwise a single column speaks its accessible text or, failing that, its
// display text, while a table joins its columns and skips an empty cell together with its title:
// "单号" with "A1" and "备注" with nothing give "单号 A1".
QString RowButtons::rowText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (m_hooks.text)
        return m_hooks.text(row);
    const QAbstractItemModel* model = m_view->model();
    const QModelIndex root = m_view->rootIndex();
    const int columns = model->columnCount(root);
    if (columns == 1) {
        const QModelIndex index = model->index(row, 0, root);
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
    }
    QStringList parts;
    for (int column = 0; column < columns; ++column) {
        const QString text = model->index(row, column, root).data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        parts << (title.isEmpty() ? text : title + QLatin1Char(' ') + text);
    }
    return parts.join(QStringLiteral("，"));
}

// Asks the hook anew each time, so two calls may differ in names and rectangles. The range check
// keeps rows that are gone away from the hook.
QList<RowButton> RowButtons::buttons(int row) const
{
    if (row < 0 || row >= rowCount() || !m_hooks.buttons)
        return {};
    return m_hooks.buttons(row);
}

bool RowButtons::click(int row)
{
    if (!m_hooks.click || row < 0 || row >= rowCount())
        return false;
    m_hooks.click(row);
    return true;
}

bool RowButtons::press(int row, const QString& name)
{
    // The name is looked up among the buttons offered now, because it may come from a menu or a
    // screen reader that saw an earlier state of the row.
    for (const RowButton& b : buttons(row)) {
        if (b.name == name) {
            m_hooks.press(row, name);
            return true;
        }
    }
    return false;
}

// Tries the row's click, then its default button, then the menu. An empty default name, or one the
// row does not offer, matches no button in press() and so falls through to the menu.
bool RowButtons::activate(int row)
{
    if (click(row))
        return true;
    if (m_hooks.defaultButton && press(row, m_hooks.defaultButton(row)))
        return true;
    return openMenu(row) != nullptr;
}

QString RowButtons::keysText(int row) const
{
    const QList<RowButton> offered = buttons(row);
    QStringList names;
    for (const RowButton& b : offered)
        names << b.name;
    QStringList keys;
    // Follows the order in activate(), so the text promises only what Enter will do: a default
    // button counts only if the row offers it now. Buttons "编辑" and "删除" with "编辑" as default give
    // "回车或空格键：编辑；菜单键或 Shift+F10：列出本行按钮（编辑、删除）".
    const QString pressed = takesClick() ? QString()
                            : m_hooks.defaultButton && names.contains(m_hooks.defaultButton(row)) ? m_hooks.defaultButton(row)
                                                                                                   : QString();
    if (!pressed.isEmpty())
        keys << QStringLiteral("回车或空格键：%1").arg(pressed);
    else if (!takesClick() && !names.isEmpty())
        keys << QStringLiteral("回车或空格键：列出本行按钮");
    if (!names.isEmpty())
        keys << QStringLiteral("菜单键或 Shift+F10：列出本行按钮（%1）").arg(names.join(QStringLiteral("、")));
    if (m_hooks.moreKeys && !names.isEmpty()) {
        const QString more = m_hooks.moreKeys(row);
        if (!more.isEmpty())
            keys << more;
    }
    return keys.join(QStringLiteral("；"));
}

QMenu* RowButtons::openMenu(int row)
{
    const QList<RowButton> offered = buttons(row);
    // Null tells eventFilter() that nothing was done, so the key goes on to the view.
    if (offered.isEmpty())
        return nullptr;
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("rowButtonsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(rowText(row));
    // The rows may change while the menu is open: it acts on the row it was opened for.
    const QPersistentModelIndex index(m_view->model()->index(row, 0, m_view->rootIndex()));
    for (const RowButton& b : offered) {
        QAction* action = menu->addAction(b.name);
        // The name is captured by value because popup() returns at once and the button list is
        // gone by the time an entry is chosen. press() then checks again that the row still offers
        // it.
        connect(action, &QAction::triggered, this, [this, index, name = b.name] {
            if (index.isValid())
                press(index.row(), name);
        });
    }
    // Below the row's first drawn button in sight, else below the row.
    const QRect seen = m_view->viewport()->rect();
    QRect at = rowRect(row).intersected(seen);
    for (const RowButton& b : offered) {
        if (b.rect.intersects(seen)) {
            at = b.rect;
            break;
        }
    }
    // The row is scrolled out of sight, so the menu opens at the viewport's top left corner
    // instead of somewhere off the view.
    if (at.isEmpty())
        at = QRect(seen.topLeft(), QSize(1, 1));
    menu->popup(m_view->viewport()->mapToGlobal(at.bottomLeft()));
    m_menu = menu;
    return menu;
}

QAccessibleInterface* RowButtons::accessibleRow(int row)
{
    followModel();
    if (const auto it = m_rows.constFind(row); it != m_rows.cend())
        return QAccessible::accessibleInterface(*it);
    // Registering hands the object to Qt, which owns it from then on; only the id is kept, and
    // dropInterfaces() deletes through it. The row is not range-checked here, as the item's
    // isValid() answers for that.
    auto* iface = new RowItemAccessible(this, row);
    m_rows.insert(row, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

QAccessibleInterface* RowButtons::accessibleButton(int row, const QString& name)
{
    followModel();
    // A row number contains no slash, so the first one always ends it, and a name with a slash of
    // its own cannot clash with another row's key.
    const QString key = QString::number(row) + QLatin1Char('/') + name;
    if (const auto it = m_buttons.constFind(key); it != m_buttons.cend())
        return QAccessible::accessibleInterface(*it);
    auto* iface = new RowButtonAccessible(this, row, name);
    m_buttons.insert(key, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

// Searches only the rows made so far, which is enough since row interfaces come from
// accessibleRow() alone. A button's interface gives -1.
int RowButtons::rowOf(const QAccessibleInterface* iface) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == iface)
            return it.key();
    return -1;
}

bool RowButtons::eventFilter(QObject* watched, QEvent* event)
{
    // A view being destroyed still sends its focus-out through here once its own destructor has
    // run; it is no longer a view then, and asking it for its current row would read freed parts.
    if (watched != m_view || !qobject_cast<QAbstractItemView*>(watched))
        return false;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // True stops the event here; when the row has nothing to do, false leaves the key to the
        // view's own handling.
        if (isRowActivationKey(key))
            return activate(current.row());
        if (isRowMenuKey(key))
            return openMenu(current.row()) != nullptr;
    } else if (event->type() == QEvent::ContextMenu) {
        // The menu key arrives as a key and as a context menu on some platforms: one menu.
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // A menu still open from the key press counts as handled, so it is not closed and opened
        // again. A context menu asked for with the mouse passes through.
        if (menuEvent->reason() == QContextMenuEvent::Keyboard)
            return m_menu || openMenu(current.row()) != nullptr;
    }
    return false;
}

void paintCurrentRowRing(QPainter& p, const QStyleOptionViewItem& option, const QRectF& card, qreal radius)
{
    // The style flag marks the current item; the widget is asked as well, so the ring needs the
    // view itself to hold the focus.
    if (!(option.state & QStyle::State_HasFocus) || !option.widget || !option.widget->hasFocus())
        return;
    QColor ring = AppColors::gold();
    ring.setAlphaF(0.6);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1));
    p.setBrush(Qt::NoBrush);
    // An inset of 1.5 puts the one-pixel line between 1 and 2 pixels inside the card's edge: a 100
    // by 40 card gets a 97 by 37 ring, and a radius of 8 becomes 7 to follow the corner.
    p.drawRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    p.restore();
}

#include "moc_row_buttons.cpp"
