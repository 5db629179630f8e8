#pragma once
// A device album for tests: scripted items, count and permission answers; steps that fail or
// never answer; the calls it received.
#include "platform/device_album.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

class FakeDeviceAlbum : public DeviceAlbum {
public:
    // How a step answers.
    enum class Mode { Answer, Fail, Hang };

    QList<Entry> entries;                // the all-media collection, newest first
    QStringList collectionIds{QStringLiteral("all")};
    std::optional<int> itemCount;        // nullopt: entries.size()
    Mode countMode = Mode::Answer;
    Mode watchMode = Mode::Answer;
    Mode permissionMode = Mode::Answer;
    QList<Permission> permissions;       // each request takes the first; empty: Authorized
    QSet<QString> failingThumbs;         // ids whose thumbnail fails
    QSet<QString> emptyThumbs;           // ids without thumbnail bytes
    QHash<QString, QString> fullFiles;   // id → full-size file
    bool slowThumbs = false;             // each thumbnail answers after a turn of the event loop

    int permissionCalls = 0;
    int pageCalls = 0;
    int countCalls = 0;
    int watchCalls = 0;
    QStringList thumbCalls;              // ids, in the order asked
    int thumbsInFlight = 0;
    int maxThumbsInFlight = 0;
    std::function<void()> onChange;

    // Lets every step held by Mode::Hang go on (as if it answered late); call it before the
    // fake goes, so no waiting coroutine is left behind.
    void release();

    // Image or video entry `i` of a collection created one minute apart, newest first.
    static Entry entry(int i, Kind kind = Kind::Image);
    static QByteArray thumbBytes(const QString& id);

    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<QStringList> collections() override;
    QCoro::Task<int> count(QString collection) override;
    QCoro::Task<QList<Entry>> page(QString collection, int index, int pageSize) override;
    QCoro::Task<QByteArray> thumbnail(QString id, int width, int height) override;
    QCoro::Task<std::optional<Entry>> find(QString id) override;
    QCoro::Task<std::optional<QString>> fullSizeFile(QString id) override;
    QCoro::Task<void> watch(std::function<void()> onChange) override;

private:
    QCoro::Task<void> hang();
    QTimer m_gate;
};
