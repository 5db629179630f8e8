/*
 * Drives the repair progress page with clicks and typed text against a fake server, in both of its
 * forms: a progress note, and a completion notice chosen by the query. Each test builds its own
 * world, opens the page through the router, and waits on conditions such as the number of running
 * uploads, the message shown or the page on top. Pictures go from a temporary folder through a
 * fake picker to the upload endpoint, and the URLs answered there are what the submitted body must
 * carry. The server's answers are registered before the click that needs them.
 */
#include "ratings/ratings_helpers.h"
#include "support/images.h"

#include "pages/repair/update_progress_page.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QLabel>

using namespace ratingstest;

namespace {

QList<RouteDef> routes()
{
    return {RouteDef::page(QStringLiteral("/repair/update-progress/:orderId"),
                           [](const PageContext& ctx) -> QWidget* { return new UpdateProgressPage(ctx); })};
}

// One small but real picture serves twice: as the bytes of the files to upload and as the answer
// for thumbnails, so that their decoding can succeed.
QByteArray png()
{
    return testsupport::pngOf(Qt::darkCyan, QSize(40, 30));
}

struct ProgressWorld : World {
    // A member of the derived struct is deleted before the World base is destroyed, which is why
    // the destructor calls stop() while this folder still exists.
    QTemporaryDir pictures;

    ProgressWorld() : World(routes(), QStringLiteral("repair_shop"))
    {
        // The wildcard answers whichever /uploads/ URL a thumbnail asks for, so tests can invent
        // names such as /uploads/p1.jpg without registering each one.
        server.on("GET", QStringLiteral("/uploads/*"), FakeResponse::bytes(png(), "image/png"));
    }
    // The pictures stay until the page that reads them is gone.
    ~ProgressWorld() { stop(); }

    // Returns null when another type of page is on top or when the world does not settle, so
    // callers check the pointer before using it.
    UpdateProgressPage* open(const QString& location)
    {
        router->push(location);
        auto* page = qobject_cast<UpdateProgressPage*>(router->currentPage());
        return settle() ? page : nullptr;
    }

    // A picture on disk that the file picker hands out next.
    void pickNext(const QString& name)
    {
        const QString path = pictures.path() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(png());
        // Closed before the size is read, so that the buffered bytes are on disk for file.size()
        // and for the page that opens the path later.
        file.close();
        // Each answer is itself a list of picked files, here with one entry. Appending lets
        // several calls queue up answers for several picks.
        platform.filePicker.answers.append({{path, name, file.size()}});
    }

    static QByteArray uploaded(const QString& url)
    {
        return envelope(Json{{"url", jr::utf8(url)}});
    }
};

// A missing label gives a null string, so a comparison with the expected text fails with a
// readable message instead of crashing on a null pointer.
QString progressLabelText(QWidget* page, const char* name)
{
    auto* l = page->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

} // namespace

// Qt Test calls each slot once per row of the slot of the same name ending in _data, or once when
// there is no such slot.
class UpdateProgressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modes_data();
    void modes();
    void submits_data();
    void submits();
    void refusals_data();
    void refusals();
    void uploadsHoldTheButton();
    void cameraPhoto();
    void render();
};

void UpdateProgressTest::modes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("completion");

    // Only the value 1 selects completion. The row with "true" pins down that the query is not
    // read as a general boolean.
    QTest::newRow("no query") << "" << false;
    QTest::newRow("complete=1") << "?complete=1" << true;
    QTest::newRow("complete=true") << "?complete=true" << false;
    QTest::newRow("complete=0") << "?complete=0" << false;
}

void UpdateProgressTest::modes()
{
    QFETCH(QString, query);
    QFETCH(bool, completion);

    ProgressWorld w;
    UpdateProgressPage* page = w.open("/repair/update-progress/41" + query);
    QVERIFY(page);
    QCOMPARE(page->isCompletion(), completion);
    QCOMPARE(page->findChild<AppBar*>()->title(), completion ? QString("维修完工") : QString("更新进度"));
    QCOMPARE(page->submitButton()->text(), completion ? QString("维修完工") : QString("更新进度"));
    QCOMPARE(progressLabelText(page, "descriptionLabel"), completion ? QString("完工说明") : QString("维修进度描述 *"));
    QCOMPARE(progressLabelText(page, "photoHeading"), completion ? QString("新配件照片") : QString("维修照片（选填）"));
    QCOMPARE(page->descriptionInput()->placeholderText(),
             completion ? QString("简述维修完成情况...") : QString("描述当前维修进度，如已更换的配件等..."));
    auto* notice = page->findChild<NoticeBox*>("completionNotice");
    // Compares presence in both directions: the notice must exist for a completion and must not
    // exist for a progress note.
    QCOMPARE(notice != nullptr, completion);
    if (notice)
        QCOMPARE(notice->text(), QString("确认完工后将通知驾驶员验收"));
}

void UpdateProgressTest::submits_data()
{
    QTest::addColumn<bool>("completion");
    QTest::addColumn<int>("photos");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");

    // The two forms differ in the key that carries the pictures, "images" against "new_photos",
    // and the key is sent with an empty list when there are none. With three uploads the second is
    // removed, so p1 and p3 remain in their order.
    QTest::newRow("progress, no photos")
        << false << 0 << R"({"content":"已更换刹车片","images":[]})" << "进度更新成功";
    QTest::newRow("progress, one photo removed of three")
        << false << 3 << R"({"content":"已更换刹车片","images":["/uploads/p1.jpg","/uploads/p3.jpg"]})" << "进度更新成功";
    QTest::newRow("completion, no photos")
        << true << 0 << R"({"content":"已更换刹车片","new_photos":[]})" << "完工通知已发送";
    QTest::newRow("completion, one photo removed of three")
        << true << 3 << R"({"content":"已更换刹车片","new_photos":["/uploads/p1.jpg","/uploads/p3.jpg"]})" << "完工通知已发送";
}

void UpdateProgressTest::submits()
{
    QFETCH(bool, completion);
    QFETCH(int, photos);
    QFETCH(QString, body);
    QFETCH(QString, message);

    ProgressWorld w;
    const QString path = completion ? "/api/repair/complete/41" : "/api/repair/update-progress/41";
    w.server.on("POST", path, FakeResponse::json(R"({"code":200})"));
    // Answers are handed out in order, one per upload, so the URL tells which pick it came from:
    // the second click yields p2.
    w.server.onSequence("POST", "/api/upload/single",
                        {FakeResponse::json(ProgressWorld::uploaded("/uploads/p1.jpg")),
                         FakeResponse::json(ProgressWorld::uploaded("/uploads/p2.jpg")),
                         FakeResponse::json(ProgressWorld::uploaded("/uploads/p3.jpg"))});
    w.server.on("GET", "/api/repair/detail/41", FakeResponse::json(envelope(detailtest::fixtureDetail("repairing"))));
    // The order's detail is cached before the form opens.
    QCOMPARE(testsupport::outcomeOf(w.store->load(orderDetailProvider(41))).error, std::exception_ptr());

    UpdateProgressPage* page = w.open(completion ? "/repair/update-progress/41?complete=1" : "/repair/update-progress/41");
    QVERIFY(page);
    for (int i = 1; i <= photos; ++i) {
        w.pickNext(QStringLiteral("p%1.png").arg(i));
        QTest::mouseClick(page->galleryTile(), Qt::LeftButton);
        // Waits for the end of this upload before the next pick. Overlapping uploads could take
        // the answers in another order, and the removal below relies on p2 being in the middle.
        QVERIFY(w.waitUntil([&] { return page->photos().size() == i && page->uploadsRunning() == 0; }));
    }
    if (photos) {
        const QList<FakeRequest> uploads = w.server.requests("POST", "/api/upload/single");
        QCOMPARE(uploads.size(), photos);
        QVERIFY(uploads.first().body.contains("p1.png"));
        // The middle thumbnail's remove action drops that photo.
        QList<MediaThumbnail*> thumbs = page->findChildren<MediaThumbnail*>("photoThumb");
        QCOMPARE(thumbs.size(), photos);
        QAbstractButton* remove = thumbs[1]->findChild<QAbstractButton*>();
        QVERIFY(remove);
        remove->click();
        QVERIFY(w.waitUntil([&] { return page->photos().size() == photos - 1; }));
    }
    // The surrounding blanks are typed on purpose: the expected body holds the text without them.
    page->descriptionInput()->insertPlainText("  已更换刹车片  ");
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitForSnack(message));
    // From here on the pointer may dangle, because the page is leaving the stack. It is compared
    // but no longer dereferenced.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() != page; }));
    const QList<FakeRequest> posts = w.server.requests("POST", path);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(repairtest::canonical(posts.first().body), body);
    // The detail was dropped, so the next look at it asks the server again.
    const int detailReads = w.server.count("GET", "/api/repair/detail/41");
    // A detail still in the cache would be returned at once and the server's count would not move.
    // Loading here, followed by exactly one more GET, shows that submitting had discarded it.
    QVERIFY(w.store->read(orderDetailProvider(41)).isLoading());
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", "/api/repair/detail/41") == detailReads + 1; }));
}

void UpdateProgressTest::refusals_data()
{
    QTest::addColumn<bool>("completion");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("answer"); // empty: nothing may be sent
    QTest::addColumn<QString>("message");

    QTest::newRow("progress blank") << false << "   " << QByteArray() << "请填写进度内容";
    QTest::newRow("completion blank") << true << " \n " << QByteArray() << "请填写完工说明";
    // Without a msg from the server each form falls back to its own fixed text. The last row shows
    // that a msg takes its place.
    QTest::newRow("progress refused without msg") << false << "拆检中" << QByteArray(R"({"code":500})") << "更新进度失败";
    QTest::newRow("completion refused without msg") << true << "已完工" << QByteArray(R"({"code":500})") << "操作失败";
    QTest::newRow("completion refused with msg") << true << "已完工" << QByteArray(R"({"code":403,"msg":"工单状态已变更"})")
                                                 << "工单状态已变更";
}

void UpdateProgressTest::refusals()
{
    QFETCH(bool, completion);
    QFETCH(QString, typed);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    ProgressWorld w;
    const QString path = completion ? "/api/repair/complete/41" : "/api/repair/update-progress/41";
    // For blank input no answer is registered, and the count below must be 0. Otherwise exactly
    // one request is expected.
    if (!answer.isEmpty())
        w.server.on("POST", path, FakeResponse::json(answer));
    UpdateProgressPage* page = w.open(completion ? "/repair/update-progress/41?complete=1" : "/repair/update-progress/41");
    QVERIFY(page);
    page->descriptionInput()->setPlainText(typed);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitForSnack(message));
    // The message alone does not prove that the submission is over, so the checks on the button
    // and the text wait for this flag.
    QVERIFY(w.waitUntil([&] { return !page->isSubmitting(); }));
    QCOMPARE(w.server.count("POST", path), answer.isEmpty() ? 0 : 1);
    QCOMPARE(w.router->currentPage(), page);
    // The text must survive exactly as typed, blanks included, so that the user can correct it and
    // send again.
    QCOMPARE(page->descriptionInput()->toPlainText(), typed);
    QVERIFY(page->submitButton()->isEnabled());
}

void UpdateProgressTest::uploadsHoldTheButton()
{
    ProgressWorld w;
    // This answer does not arrive, so the upload keeps running and the counter stays at 1 for as
    // long as the test needs.
    w.server.on("POST", "/api/upload/single", FakeResponse::hang());
    w.server.on("POST", "/api/repair/update-progress/41", FakeResponse::json(R"({"code":200})"));
    UpdateProgressPage* page = w.open("/repair/update-progress/41");
    QVERIFY(page);
    // A slow upload: the button waits until it ends.
    w.pickNext("slow.png");
    QTest::mouseClick(page->galleryTile(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return page->uploadsRunning() == 1; }));
    QVERIFY(!page->submitButton()->isEnabled());
    page->descriptionInput()->setPlainText("拆检中");
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // Lets events that the click may have queued run first; without this a count of 0 could simply
    // be read too early.
    QApplication::processEvents();
    QCOMPARE(w.server.count("POST", "/api/repair/update-progress/41"), 0);

    // A refused upload: the list stays as it was, the message names the server's reason, and
    // the button is free again.
    ProgressWorld w2;
    // A second world has its own server and picker, so its counts are not mixed with those of the
    // first, whose upload is still hanging.
    w2.server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":500,"msg":"文件过大"})"));
    UpdateProgressPage* page2 = w2.open("/repair/update-progress/42?complete=1");
    QVERIFY(page2);
    w2.pickNext("big.png");
    QTest::mouseClick(page2->galleryTile(), Qt::LeftButton);
    QVERIFY(w2.waitForSnack("上传照片失败: 文件过大"));
    QVERIFY(w2.waitUntil([&] { return page2->uploadsRunning() == 0; }));
    QVERIFY(page2->photos().isEmpty());
    QVERIFY(page2->submitButton()->isEnabled());
    // A cancelled pick does nothing.
    QTest::mouseClick(page2->galleryTile(), Qt::LeftButton);
    // The only queued pick, big.png, has been used, so the picker has nothing to hand out. The
    // upload count of 1 below is the refused attempt from before.
    QApplication::processEvents();
    QCOMPARE(page2->uploadsRunning(), 0);
    QCOMPARE(w2.server.count("POST", "/api/upload/single"), 1);

    // Leaving the page while its upload runs leaves nothing behind.
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() != page; }));
}

void UpdateProgressTest::cameraPhoto()
{
    ProgressWorld w;
    w.server.on("POST", "/api/upload/single", FakeResponse::json(ProgressWorld::uploaded("/uploads/cam.jpg")));
    UpdateProgressPage* page = w.open("/repair/update-progress/43?complete=1");
    QVERIFY(page);
    // No camera: nothing happens.
    QTest::mouseClick(page->cameraTile(), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(page->uploadsRunning(), 0);
    QCOMPARE(w.server.count("POST", "/api/upload/single"), 0);

    w.pickNext("shot.png");
    // pickNext() queues the file for the gallery. Taking it out again and setting it as the
    // camera's picture leaves the gallery queue empty, so the upload can only come from the
    // camera.
    w.platform.filePicker.cameraPhoto = w.platform.filePicker.answers.takeFirst().first();
    QTest::mouseClick(page->cameraTile(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return page->photos() == QStringList{"/uploads/cam.jpg"}; }));
    // The upload carries a name starting with "camera_" and not the file's own shot.png. value(0)
    // gives a default request when the list is empty, so the check fails instead of reading out of
    // range.
    QVERIFY(w.server.requests("POST", "/api/upload/single").value(0).body.contains("filename=\"camera_"));
}

void UpdateProgressTest::render()
{
    for (const bool completion : {false, true}) {
        ProgressWorld w;
        w.server.onSequence("POST", "/api/upload/single",
                            {FakeResponse::json(ProgressWorld::uploaded("/uploads/a.jpg")),
                             FakeResponse::json(ProgressWorld::uploaded("/uploads/b.jpg"))});
        UpdateProgressPage* page = w.open(completion ? "/repair/update-progress/41?complete=1" : "/repair/update-progress/41");
        QVERIFY(page);
        for (int i = 1; i <= 2; ++i) {
            w.pickNext(QStringLiteral("p%1.png").arg(i));
            QTest::mouseClick(page->galleryTile(), Qt::LeftButton);
            QVERIFY(w.waitUntil([&] { return page->photos().size() == i; }));
        }
        page->descriptionInput()->setPlainText("已更换前桥轴承，正在试装");
        // Thumbnails load after the upload is done. Grabbing the window earlier would picture
        // their loading state; a thumbnail that failed would also end the wait.
        QVERIFY(w.waitUntil([&] {
            const auto thumbs = page->findChildren<MediaThumbnail*>("photoThumb");
            return std::all_of(thumbs.begin(), thumbs.end(),
                               [](MediaThumbnail* t) { return t->content() != MediaThumbnail::Content::Loading; });
        }));
        // Passes when the picture could be written. It is not compared with a reference, so the
        // look has to be judged by eye.
        QVERIFY(w.window->grab().save(testsupport::outputDir()
                                      + (completion ? "/update_progress_complete.png" : "/update_progress.png")));
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// here, after the class.
VARDELO_TEST_MAIN(UpdateProgressTest)
#include "update_progress_test.moc"
