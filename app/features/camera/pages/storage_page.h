#pragma once
// The camera section's "存储与清理": how much the program's own media library takes (photos,
// videos, collages, thumbnails) and five cleanups, each confirmed with the number of files and
// the bytes it removes. Measuring and deleting are the storage service's.
#include "app_export.h"
#include "features/camera/services/storage_service.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CaptureFlow;
class PageContext;
class QLabel;
class QStackedWidget;
class RefreshButton;
class Store;

// One cleanup: its icon, title and subtitle, a chevron at the right.
class APP_EXPORT StorageActionTile : public QAbstractButton {
    Q_OBJECT
public:
    StorageActionTile(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QString m_subtitle;
};

class APP_EXPORT StoragePage : public QWidget {
    Q_OBJECT
public:
    enum class Cleanup { Thumbs, Older30, Older90, Older180, Collages };

    // The confirmation's text for a plan; `regenerated`: thumbnails come back by themselves
    // (a native side probes the videos again), not so on this desktop.
    static QString confirmText(const CleanupPlan& plan, bool thumbs, bool regenerated);

    // How the page measures (the storage service's usage unless given).
    using Measure = std::function<QCoro::Task<StorageUsage>(CaptureFlow* flow)>;

    explicit StoragePage(const PageContext& context, QWidget* parent = nullptr);
    StoragePage(const PageContext& context, Measure measure, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::optional<StorageUsage>& usage() const { return m_usage; }
    // 0 the ring, 1 the list.
    int bodyIndex() const;
    RefreshButton* refreshButton() const { return m_refresh; }
    // Turns while the page measures, plans or deletes.
    QWidget* busyRing() const { return m_ring; }
    const QList<StorageActionTile*>& tiles() const { return m_tiles; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* countLabel() const { return m_count; }

    QCoro::Task<void> refresh();
    QCoro::Task<void> run(Cleanup cleanup);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setBusy(bool busy);
    void renderUsage();

    Store* m_store;
    Measure m_measure;
    std::optional<StorageUsage> m_usage;
    bool m_busy = false;
    // The control that had the keys when work began, and where they went while it was disabled.
    QPointer<QWidget> m_focusWhileBusy;
    QPointer<QWidget> m_focusPassedTo;
    bool m_thumbsRegenerated;
    RefreshButton* m_refresh;
    QWidget* m_ring;
    QStackedWidget* m_body;
    QLabel* m_total;
    QLabel* m_count;
    struct BucketRow {
        QLabel* label;
        QLabel* count;
        QLabel* size;
    };
    QList<BucketRow> m_rows;
    QList<StorageActionTile*> m_tiles;
};
