#pragma once
// Lists and tables whose rows carry buttons of their own (painted by the delegate, or real
// buttons laid over the rows in sight), made usable without a mouse. Screen readers meet each
// row as one item named by what it shows; its buttons are its children and its actions, by
// name, and its own action does what a click on the row does. On the current row, Enter or
// Space does what a click on the row does; on a row that takes no click it presses the row's
// default button, or else lists the row's buttons in a menu, which the menu key (or Shift+F10)
// opens on any row.
#include "app_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QAccessibleInterface;
class QMenu;
class QPainter;
class QRectF;
class QStyleOptionViewItem;

struct RowButton {
    QString name;
    // In the viewport's coordinates. Empty for a choice the row offers without drawing a button
    // for it (a swipe of a narrow list): then it is an action of the row only.
    QRect rect;
};

class APP_EXPORT RowButtons : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The buttons `row` offers now, in reading order (none: an empty list).
        std::function<QList<RowButton>(int row)> buttons;
        // What a click on the button `name` of `row` does.
        std::function<void(int row, const QString& name)> press;
        // What a click on the row itself does; unset when the row takes no click.
        std::function<void(int row)> click;
        // The button Enter presses on a row that takes no click; unset or empty: none.
        std::function<QString(int row)> defaultButton;
        // What the row says; unset: the model's accessible text of the row (its display text, or
        // for a table each column's title and text).
        std::function<QString(int row)> text;
        // Keys of the view's own that act on `row` beyond those above ("Delete 键：删除"); unset
        // or empty: none.
        std::function<QString(int row)> moreKeys;
    };

    // Makes `view`'s rows usable as above; the view owns what it returns.
    static RowButtons* attach(QAbstractItemView* view, Hooks hooks);
    // What `view` was given, or null.
    static RowButtons* of(const QObject* view);

    QAbstractItemView* view() const { return m_view; }
    int rowCount() const;
    // The whole row, in the viewport's coordinates.
    QRect rowRect(int row) const;
    QString rowText(int row) const;
    QList<RowButton> buttons(int row) const;
    bool takesClick() const { return bool(m_hooks.click); }
    // What the row's click, its button `name` (when the row offers it) and Enter or Space on it
    // do; each tells whether it did anything.
    bool click(int row);
    bool press(int row, const QString& name);
    bool activate(int row);
    // What the keys do on `row`, as its accessible description tells it (Enter or Space, the
    // menu key and Shift+F10, and the view's own keys); empty for a row without any.
    QString keysText(int row) const;
    // The menu of the row's buttons, opened at the row; null when it has none.
    QMenu* openMenu(int row);

    // What screen readers get for a row and for one of its drawn buttons, made on first request.
    QAccessibleInterface* accessibleRow(int row);
    QAccessibleInterface* accessibleButton(int row, const QString& name);
    // The row of `iface` among this view's rows, or -1.
    int rowOf(const QAccessibleInterface* iface) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RowButtons(QAbstractItemView* view, Hooks hooks);
    ~RowButtons() override;
    // Follows the view's model: a changed model or changed rows drop the interfaces made so far.
    void followModel() const;
    void dropInterfaces() const;

    QAbstractItemView* m_view;
    Hooks m_hooks;
    mutable QPointer<QAbstractItemModel> m_model;
    mutable QList<QMetaObject::Connection> m_modelLinks;
    mutable QHash<int, unsigned> m_rows;
    mutable QHash<QString, unsigned> m_buttons; // keyed "<row>/<name>"
    QPointer<QMenu> m_menu;
};

// The ring round a painted row's card while it is the current row of a focused view.
APP_EXPORT void paintCurrentRowRing(QPainter& p, const QStyleOptionViewItem& option, const QRectF& card,
                                    qreal radius);
