#pragma once
// 人员管理: the system's users as a table, filtered by role and by a keyword applied on Enter;
// a user is deleted after a confirmation (never an administrator), a user is added through
// AddUserDialog. The table is model/view: rows are painted, the delete control is a painted
// icon in the row's last column (also the Delete key on the current row).
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/admin.h"
#include "services/admin_service.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QPointer>
#include <QWidget>
#include <memory>

class AsyncView;
template<class T> class ListQueryView;
class IconButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class APP_EXPORT UserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        DeptRole,      // the first column's text
        PhoneRole,     // "-" for none
        RoleLabelRole, // the role's label
        CanDeleteRole, // bool
    };
    using QAbstractListModel::QAbstractListModel;

    void setUsers(const QList<AdminUser>& users);
    const AdminUser& user(int row) const { return m_users[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AdminUser> m_users;
};

class APP_EXPORT UserListView : public QListView {
    Q_OBJECT
public:
    explicit UserListView(QWidget* parent = nullptr);
    // Where a row's delete icon sits, for a row drawn in `rowRect`.
    static QRect actionRect(const QRect& rowRect);

Q_SIGNALS:
    void deleteRequested(int row);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class APP_EXPORT UserManagementPage : public QWidget {
    Q_OBJECT
public:
    explicit UserManagementPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~UserManagementPage() override;

    // A role's badge colour (exact codes; text2 for any other).
    static PaletteColor roleColor(const QString& role);
    // Every user but one whose role is exactly "admin".
    static bool canDelete(const AdminUser& user);
    // The first column: department, else shop, else "-"; an empty text counts as present.
    static QString unitText(const AdminUser& user);

    UserFilter filter() const;
    AsyncView* listView() const { return m_view; }
    UserListView* table() const { return m_table; }
    UserListModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* clearButton() const;
    QComboBox* roleBox() const { return m_roleBox; }
    IconButton* addButton() const { return m_add; }

private:
    void followFilter();
    void render();
    void openAddDialog();
    QCoro::Task<void> confirmDelete(AdminUser user);

    PageContext m_ctx;
    std::optional<QString> m_role;
    QString m_keyword;
    QObject* m_watch = nullptr; // the watches of the filter shown now
    QLineEdit* m_search;
    IconButton* m_clear;
    QComboBox* m_roleBox;
    IconButton* m_add;
    AsyncView* m_view;
    QWidget* m_listPage;
    QLabel* m_empty;
    UserListModel* m_model;
    UserListView* m_table;
    std::unique_ptr<ListQueryView<AdminUser>> m_shown;
};
