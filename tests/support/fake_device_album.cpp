/*
 * Answers album queries from public fields that a test fills in, and counts or lists what was
 * asked. Steps set to hang wait on one shared timer gate, which release() fires early. The mode
 * checks run after that wait, so a hung step can still be switched to fail before it is let go.
 */
#include "support/fake_device_album.h"

#include "core/app_error.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <QCoreApplication>

QCoro::Task<void> FakeDeviceAlbum::hang()
{
    // The first hung step starts the gate and later ones join it, so one firing resumes them
    // together.
    if (!m_gate.isActive()) {
        m_gate.setSingleShot(true);
        m_gate.start(3600 * 1000); // longer than any test runs
    }
    co_await &m_gate;
}

void FakeDeviceAlbum::release()
{
    if (!m_gate.isActive())
        return;
    // Restarting at zero makes the gate time out on an upcoming pass of the event loop, which is
    // pumped here until that has happened.
    m_gate.start(0);
    while (m_gate.isActive())
        QCoreApplication::processEvents();
    // One more pass serves events the resumed coroutines have posted.
    QCoreApplication::processEvents();
}

DeviceAlbum::Entry FakeDeviceAlbum::entry(int i, Kind kind)
{
    Entry e;
    e.id = QStringLiteral("item/%1").arg(i);
    e.kind = kind;
    e.title = QStringLiteral("IMG_%1.jpg").arg(i);
    // A higher number is older: entry 0 is from 12:00 and entry 3 from 11:57.
    e.created = QDateTime(QDate(2026, 3, 4), QTime(12, 0)).addSecs(-60 * i);
    e.modified = e.created;
    if (kind == Kind::Video) {
        e.durationSeconds = 7;
        e.width = 1920;
        e.height = 1080;
    }
    return e;
}

QByteArray FakeDeviceAlbum::thumbBytes(const QString& id)
{
    return "thumb:" + id.toUtf8();
}

QCoro::Task<DeviceAlbum::Permission> FakeDeviceAlbum::requestPermission()
{
    ++permissionCalls;
    if (permissionMode == Mode::Hang)
        co_await hang();
    if (permissionMode == Mode::Fail)
        throw AppError(QStringLiteral("permission failed"));
    co_return permissions.isEmpty() ? Permission::Authorized : permissions.takeFirst();
}

QCoro::Task<QStringList> FakeDeviceAlbum::collections()
{
    co_return collectionIds;
}

QCoro::Task<int> FakeDeviceAlbum::count(QString)
{
    ++countCalls;
    if (countMode == Mode::Hang)
        co_await hang();
    if (countMode == Mode::Fail)
        throw AppError(QStringLiteral("count failed"));
    co_return itemCount.value_or(int(entries.size()));
}

QCoro::Task<QList<DeviceAlbum::Entry>> FakeDeviceAlbum::page(QString, int index, int pageSize)
{
    ++pageCalls;
    // With 120 entries and a page size of 50, index 2 starts at 100 and gives the last 20; index 3
    // gives an empty list.
    co_return entries.mid(qsizetype(index) * pageSize, pageSize);
}

QCoro::Task<QByteArray> FakeDeviceAlbum::thumbnail(QString id, int, int)
{
    thumbCalls << id;
    if (slowThumbs) {
        // Counted before the wait, so overlapping requests see each other: two at once raise the
        // maximum to 2.
        maxThumbsInFlight = std::max(maxThumbsInFlight, ++thumbsInFlight);
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await &turn;
        --thumbsInFlight;
    }
    if (failingThumbs.contains(id))
        throw AppError(QStringLiteral("thumbnail failed"));
    co_return emptyThumbs.contains(id) ? QByteArray() : thumbBytes(id);
}

QCoro::Task<std::optional<DeviceAlbum::Entry>> FakeDeviceAlbum::find(QString id)
{
    for (const Entry& e : entries) {
        if (e.id == id)
            co_return e;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> FakeDeviceAlbum::fullSizeFile(QString id)
{
    if (!fullFiles.contains(id))
        co_return std::nullopt;
    co_return fullFiles.value(id);
}

QCoro::Task<void> FakeDeviceAlbum::watch(std::function<void()> callback)
{
    ++watchCalls;
    if (watchMode == Mode::Hang)
        co_await hang();
    if (watchMode == Mode::Fail)
        throw AppError(QStringLiteral("watch failed"));
    // Reached only when watching succeeds; a failed watch leaves the earlier callback in place.
    onChange = std::move(callback);
}
