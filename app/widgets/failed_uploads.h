#pragma once
// The files of a form whose upload failed. Each keeps a tile marked "上传失败" with "重试" and
// a corner button that drops it, until it is retried or dropped; while any is kept, the form
// it belongs to (FormSubmit, found from the owner) does not send. The owner places the tiles
// in its photo row when it draws the row, and says how a retry uploads.
//
//   m_failed = new FailedUploads(this, [this](FailedUpload f) { return upload(f.bytes, f.name); });
//   connect(m_failed, &FailedUploads::changed, this, [this] { renderPhotos(); });
//   ... on a refused upload: m_failed->add({bytes, name});
//   ... in renderPhotos(): m_failed->placeTiles(m_photoRow, m_photoFlow);
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLayout;
class QWidget;

struct FailedUpload {
    QByteArray bytes;
    QString name;
    bool video = false;
};

class APP_EXPORT FailedUploads : public QObject {
    Q_OBJECT
public:
    using Retry = std::function<QCoro::Task<void>(FailedUpload)>;
    // `owner` is inside the form; `retry` uploads a file again (and add()s it back should that
    // fail). It runs with the form held (runForForm), as a pick does.
    FailedUploads(QWidget* owner, Retry retry);
    ~FailedUploads() override;

    void add(FailedUpload upload);
    int count() const { return int(m_items.size()); }
    const QList<FailedUpload>& items() const { return m_items; }
    // A tile per file in `row`, added to `flow` (after what the row shows so far); the tiles
    // of the last call go.
    void placeTiles(QWidget* row, QLayout* flow);

Q_SIGNALS:
    // A file was added, retried or dropped: the owner draws its row again.
    void changed();

private:
    void report();

    QPointer<QWidget> m_owner;
    QPointer<class FormSubmit> m_reportedTo;
    Retry m_retry;
    QList<FailedUpload> m_items;
    QList<QPointer<QWidget>> m_tiles;
};
