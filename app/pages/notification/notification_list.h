#pragma once
// The notification list: one painted tile per notification (type icon, title and age, two
// lines of content, a gold dot while unread), a divider under every tile but the last.
// Wide form: "已读" (unread only) and "删除" buttons at the right of each tile. Narrow form:
// a tile is dragged sideways, right to mark it read, left to delete it. Rows are keyed
// "notif_<id>"; screen readers get each tile's text and the two actions by name, the keyboard
// the same on the current tile (RowButtons).
#include "app_export.h"
#include "models/notification.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>

class APP_EXPORT NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1 };

    explicit NotificationListModel(QObject* parent = nullptr);

    void setItems(const QList<NotificationItem>& items);
    const NotificationItem& item(int row) const { return m_items[row]; }
    const QList<NotificationItem>& items() const { return m_items; }
    // The row keyed "notif_<id>", or -1.
    int rowOfKey(const QString& key) const;
    static QString keyOf(const NotificationItem& item);
    void removeItem(qint64 id);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the title; accessible text: title, content, age and "未读"; KeyRole: the key.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<NotificationItem> m_items;
};

class APP_EXPORT NotificationListView : public QListView {
    Q_OBJECT
public:
    explicit NotificationListView(QWidget* parent = nullptr);

    NotificationListModel* notificationModel() const { return m_model; }
    void setWide(bool wide);
    bool isWide() const { return m_wide; }

    // How far the row is dragged sideways now (0 at rest).
    int swipeOffset(int row) const;
    // Puts a row held open by a left swipe back in place.
    void springBack(qint64 id);

    // The buttons of a wide row, in the view's coordinates (empty when not shown).
    QRect markReadButtonRect(int row) const;
    QRect deleteButtonRect(int row) const;

    // What the accessible actions run: the gesture of the current form.
    void triggerMarkRead(int row);
    void triggerDelete(int row);

Q_SIGNALS:
    void tapped(const NotificationItem& item);
    // Wide form: the "已读" and "删除" buttons.
    void markReadClicked(const NotificationItem& item);
    void deleteClicked(const NotificationItem& item);
    // Narrow form: a drag past the threshold.
    void swipedRight(const NotificationItem& item);
    void swipedLeft(const NotificationItem& item);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    friend class NotificationTileDelegate;

    NotificationListModel* m_model;
    bool m_wide = false;
    // The row under the pointer since the press, and how it is dragged.
    QPersistentModelIndex m_pressed;
    QPoint m_pressPos;
    bool m_dragging = false;
    // The row dragged or held open, and its offset.
    QPersistentModelIndex m_swiped;
    int m_offset = 0;
};
