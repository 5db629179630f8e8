#pragma once
// 数据备份: starts a database backup on the server and lists the backups it keeps (at most
// seven, the server's rule). Restoring is done on the server itself, so the page offers no
// restore, download or delete.
#include "app_export.h"
#include "navigation/router.h"
#include "models/admin.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

class AsyncView;
class QPushButton;
class QVBoxLayout;
template<class T> class ListQueryView;

class APP_EXPORT BackupPage : public QWidget {
    Q_OBJECT
public:
    explicit BackupPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~BackupPage() override;

    AsyncView* listView() const { return m_view; }
    QPushButton* backupButton() const { return m_backup; }

private:
    void showBackups(const QList<DbBackup>& backups);
    QWidget* buildCard(const DbBackup& backup);
    QCoro::Task<void> backup();

    PageContext m_ctx;
    AsyncView* m_view;
    QPushButton* m_backup;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    std::unique_ptr<ListQueryView<DbBackup>> m_shown;
};
