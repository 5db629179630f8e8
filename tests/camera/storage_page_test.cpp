// The camera's storage page: the usage card over the four groups, the five cleanups with their
// confirmations (no claim of a copy elsewhere), ages of whole 24-hour days from the clock,
// busy taps ignored, cancelling, and files that vanished before the deletion.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "navigation/router.h"
#include "core/spawn.h"
#include "features/camera/pages/storage_page.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/shell/camera_shell_host.h"
#include "support/fake_camera_channel.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/refresh_control.h"

#include <QApplication>
#include <QFile>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <memory>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace storagetest {

const QDateTime kNow(QDate(2026, 5, 20), QTime(10, 0));

struct StorageWorld : testsupport::PageWorld {
    FakeCameraChannel channel;

    // withCamera: a native side that probes videos (so it draws removed covers again).
    explicit StorageWorld(bool withCamera = false)
    {
        if (withCamera)
            platform.platform.camera = &channel;
        start({.role = u"driver"_s, .routes = cameraTestRoutes(), .now = kNow});
    }
    ~StorageWorld() { stop(); } // before the channel goes
    CaptureFlow& flow() const { return CameraServices::of(*app).captureFlow(); }
    static QString put(const QString& folder, const QString& name, qint64 secondsAgo, int bytes)
    {
        return seed(folder + u'/' + name, kNow.addSecs(-secondsAgo), QByteArray(bytes, 'x'));
    }
    // The page as it opens, before its first measurement is in.
    StoragePage* push()
    {
        router->push(u"/camera/storage"_s);
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        auto* page = frame ? qobject_cast<StoragePage*>(frame->child()) : nullptr;
        return settle() ? page : nullptr;
    }
    StoragePage* open()
    {
        StoragePage* page = push();
        return page && waitUntil([page] { return page->bodyIndex() == 1 && !page->isBusy(); }) ? page : nullptr;
    }
    void tap(StoragePage* page, StoragePage::Cleanup cleanup)
    {
        QTest::mouseClick(page->tiles().at(int(cleanup)), Qt::LeftButton);
    }
    ConfirmDialog* confirm()
    {
        return waitUntil([this] { return qobject_cast<ConfirmDialog*>(topEntry()) != nullptr; })
            ? qobject_cast<ConfirmDialog*>(topEntry())
            : nullptr;
    }
};

constexpr qint64 kDay = 24 * 3600;

// Measurements that wait until the test lets them go, then measure.
struct HeldMeasure {
    QList<std::shared_ptr<QPromise<void>>> pending;

    static QCoro::Task<StorageUsage> after(QFuture<void> gate, CaptureFlow* flow)
    {
        co_await gate;
        const StorageUsage usage = co_await StorageService::usage(flow);
        co_return usage;
    }
    StoragePage::Measure measure()
    {
        return [this](CaptureFlow* flow) {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            pending << promise;
            return after(promise->future(), flow);
        };
    }
    void letGo()
    {
        for (const auto& promise : std::exchange(pending, {}))
            promise->finish();
    }
    ~HeldMeasure() { letGo(); }
};

} // namespace storagetest

using storagetest::StorageWorld;

class StoragePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The total adds all four groups, thumbnails included; empty groups are dimmed.
    void usageCard()
    {
        StorageWorld w;
        StorageWorld::put(w.flow().libraryDir(), u"IMG_a.jpg"_s, 60, 100);
        StorageWorld::put(w.flow().libraryDir(), u"IMG_b.mp4"_s, 60, 200);
        StorageWorld::put(w.flow().thumbsDir(), u"IMG_b.mp4.jpg"_s, 60, 400);
        StoragePage* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->totalLabel()->text(), u"700 B"_s);
        QCOMPARE(page->countLabel()->text(), u"3 个文件"_s);
        QCOMPARE(page->usage()->thumbs.bytes, 400);
        QCOMPARE(page->refreshButton()->toolTip(), u"重新统计"_s);
        w.snapshot(u"storage_page"_s);

        // "重新统计" measures again.
        StorageWorld::put(w.flow().collageDir(), u"IMG_c.jpg"_s, 60, 300);
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->totalLabel()->text() == u"1000 B"_s && !page->isBusy(); }));
        QCOMPARE(page->countLabel()->text(), u"4 个文件"_s);
    }

    // While a measurement runs (the first one, from the moment the page is made, and a later
    // one): the ring turns, the refresh and the tiles are disabled and taps do nothing.
    void busyTapsDoNothing()
    {
        StorageWorld w;
        StorageWorld::put(w.flow().libraryDir(), u"IMG_a.jpg"_s, 200 * storagetest::kDay, 100);
        storagetest::HeldMeasure held;
        PageContext ctx;
        ctx.store = w.store.get();
        ctx.router = w.router;
        auto* page = new StoragePage(ctx, held.measure(), w.window.get());
        page->resize(w.window->size());
        page->show();
        w.settle();
        QVERIFY(page->isBusy());
        QCOMPARE(page->bodyIndex(), 0);
        QVERIFY(!page->refreshButton()->isEnabled());
        QVERIFY(!page->tiles().at(1)->isEnabled());
        QVERIFY(page->busyRing()->isVisible());
        QTest::mouseClick(page->tiles().at(1), Qt::LeftButton);
        held.letGo();
        QVERIFY(w.waitUntil([&] { return !page->isBusy(); }));
        QCOMPARE(page->bodyIndex(), 1);
        QVERIFY(page->refreshButton()->isEnabled());
        QVERIFY(page->tiles().at(1)->isEnabled());
        QVERIFY(!page->busyRing()->isVisible());

        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        QVERIFY(page->isBusy());
        QTest::mouseClick(page->tiles().at(1), Qt::LeftButton);
        spawn(page, page->run(StoragePage::Cleanup::Older180));
        w.settle();
        QVERIFY(!w.topEntry());
        held.letGo();
        QVERIFY(w.waitUntil([&] { return !page->isBusy(); }));
        w.settle();
        QVERIFY(!w.topEntry());
        QVERIFY(w.snacks.isEmpty());
        delete page;
    }

    void nothingToClean()
    {
        StorageWorld w;
        StorageWorld::put(w.flow().libraryDir(), u"IMG_a.jpg"_s, 60, 100);
        StoragePage* page = w.open();
        QVERIFY(page);
        w.tap(page, StoragePage::Cleanup::Thumbs);
        QVERIFY(w.snackReads(u"没有可清理的文件"_s));
        QVERIFY(!w.topEntry());
    }

    // An age is whole days of 24 hours before the clock's now: a file a second older is planned,
    // one a second younger is not.
    void agesAreExact_data()
    {
        QTest::addColumn<StoragePage::Cleanup>("cleanup");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("planned");
        for (auto [cleanup, days] : {std::pair{StoragePage::Cleanup::Older30, 30}, {StoragePage::Cleanup::Older90, 90},
                                     {StoragePage::Cleanup::Older180, 180}}) {
            QTest::addRow("%d days and a second", days) << cleanup << days * storagetest::kDay + 1 << true;
            QTest::addRow("%d days less a second", days) << cleanup << days * storagetest::kDay - 1 << false;
        }
    }
    void agesAreExact()
    {
        QFETCH(StoragePage::Cleanup, cleanup);
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, planned);
        StorageWorld w;
        StorageWorld::put(w.flow().libraryDir(), u"IMG_a.jpg"_s, secondsAgo, 2048);
        StoragePage* page = w.open();
        QVERIFY(page);
        w.tap(page, cleanup);
        if (planned) {
            ConfirmDialog* dialog = w.confirm();
            QVERIFY(dialog);
            QCOMPARE(dialog->messageLabel()->accessibleName(), u"将删除 1 个文件，释放 2.0 KB。\n\n⚠️ 删除后无法恢复。"_s);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else {
            QVERIFY(w.snackReads(u"没有可清理的文件"_s));
        }
    }

    // Only new files and one thumbnail whose video is gone: the 30-day cleanup plans that one
    // thumbnail; its confirmation warns that nothing comes back.
    void orphanThumbnailInTheAgeCleanup()
    {
        StorageWorld w;
        StorageWorld::put(w.flow().libraryDir(), u"IMG_a.jpg"_s, 60, 100);
        const QString orphan = StorageWorld::put(w.flow().thumbsDir(), u"IMG_gone.mp4.jpg"_s, 60, 900);
        StoragePage* page = w.open();
        QVERIFY(page);
        w.tap(page, StoragePage::Cleanup::Older30);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<QLabel*>().first()->text(), u"清理 30 天前的文件"_s);
        QCOMPARE(dialog->messageLabel()->accessibleName(), u"将删除 1 个文件，释放 900 B。\n\n⚠️ 删除后无法恢复。"_s);
        QVERIFY(!dialog->messageLabel()->accessibleName().contains(u"相册"_s));
        QCOMPARE(dialog->confirmButton()->text(), u"删除"_s);
        QCOMPARE(dialog->cancelButton()->text(), u"取消"_s);
        w.snapshot(u"storage_confirm"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已释放 900 B"_s));
        QVERIFY(!QFile::exists(orphan));
        // Measured again before the message.
        QCOMPARE(page->totalLabel()->text(), u"100 B"_s);
    }

    // The thumbnails' cleanup says that covers come back by themselves only where a native side
    // probes the videos again; this desktop says they will not.
    void thumbnailsCleanup_data()
    {
        QTest::addColumn<bool>("withCamera");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("consequence");
        QTest::newRow("native camera") << true << u"视频封面，可自动重生 · 最安全的一档"_s
                                       << u"删掉的是视频封面，下次打开相册会自动重新生成，照片和视频本身不受影响。"_s;
        QTest::newRow("desktop") << false << u"视频封面，删后不会重新生成"_s
                                 << u"删掉的是视频封面，这台电脑不能重新生成，视频将没有封面；照片和视频本身不受影响。"_s;
    }
    void thumbnailsCleanup()
    {
        QFETCH(bool, withCamera);
        QFETCH(QString, subtitle);
        QFETCH(QString, consequence);
        StorageWorld w(withCamera);
        StorageWorld::put(w.flow().libraryDir(), u"IMG_b.mp4"_s, 60, 100);
        StorageWorld::put(w.flow().thumbsDir(), u"IMG_b.mp4.jpg"_s, 60, 300);
        StoragePage* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->tiles().at(int(StoragePage::Cleanup::Thumbs))->accessibleDescription(), subtitle);
        QStringList tags;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == u"可再生")
                tags << label->text();
        QCOMPARE(tags.size(), withCamera ? 1 : 0);
        w.tap(page, StoragePage::Cleanup::Thumbs);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<QLabel*>().first()->text(), u"清理缩略图"_s);
        QCOMPARE(dialog->messageLabel()->accessibleName(), u"将删除 1 个文件，释放 300 B。\n\n"_s + consequence);
    }

    // "取消" deletes nothing and does not measure again.
    void cancelling()
    {
        StorageWorld w;
        const QString collage = StorageWorld::put(w.flow().collageDir(), u"IMG_c.jpg"_s, 60, 300);
        StoragePage* page = w.open();
        QVERIFY(page);
        // From the keys: the tile pressed, the question answered "取消", the keys back on the tile.
        QWidget* tile = page->tiles().at(int(StoragePage::Cleanup::Collages));
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Space);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<QLabel*>().first()->text(), u"清空拼图库"_s);
        StorageWorld::put(w.flow().libraryDir(), u"IMG_new.jpg"_s, 0, 50);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        w.settle();
        QVERIFY(QFile::exists(collage));
        QCOMPARE(page->totalLabel()->text(), u"300 B"_s);
        QVERIFY(w.snacks.isEmpty());
        QCOMPARE(QApplication::focusWidget(), tile);
    }

    // Everything planned vanished before "删除": 0 B freed.
    void vanishedFiles()
    {
        StorageWorld w;
        const QString collage = StorageWorld::put(w.flow().collageDir(), u"IMG_c.jpg"_s, 60, 300);
        StoragePage* page = w.open();
        QVERIFY(page);
        w.tap(page, StoragePage::Cleanup::Collages);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QVERIFY(QFile::remove(collage));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已释放 0 B"_s));
        QCOMPARE(page->totalLabel()->text(), u"0 B"_s);
    }
};

VARDELO_TEST_MAIN(StoragePageTest)
#include "storage_page_test.moc"
