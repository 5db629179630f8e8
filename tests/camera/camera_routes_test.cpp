// The camera section's routes as the app builds them: what "/capture" and "/camera" hand the
// capture page from the query, the table page's two flags, and "/capture" answering its caller
// with the photo taken, or nothing when the user cancels or goes back.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "camera/capture_world_helpers.h"
#include "core/spawn.h"
#include "features/camera/pages/capture/capture_controls.h"
#include "features/camera/pages/capture/capture_views.h"
#include "features/camera/pages/scan/table_extract_page.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/shell/camera_shell_host.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include <QFile>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using Phase = CameraCapturePage::Phase;

namespace cameraroutes {

// Used both to register the fake answer and to count requests, so the stub and the count always
// mean the same path.
const QString kOcr = u"/api/scan/table"_s;

// The camera routes over a scan session of three pages; recognition waits at the gate.
struct TableWorld : testsupport::PageWorld {
    // Shared with the fake answer. While it is closed a request is recorded but stays unanswered,
    // so a test can count it without the page moving on to a result.
    std::shared_ptr<FakeGate> gate = FakeGate::create();

    TableWorld()
    {
        // Registered before the world starts, so no request from a page can come ahead of its
        // answer.
        server.on("POST", kOcr, FakeResponse::json(R"({"code":200,"data":{"rows":[["a"]]}})").heldBy(gate));
        QList<RouteDef> routes = cameraTestRoutes();
        routes << RouteDef::page(u"/start"_s, [](const PageContext&) { return new QWidget; });
        start({.role = u"driver"_s, .routes = routes, .size = QSize(420, 820)});
        // Set through the started app, and before a test pushes the table page.
        CameraServices::of(*app).captureTuning().brandHoldMs = 0;
        CaptureFlow& flow = CameraServices::of(*app).captureFlow();
        // Three pages put the last at index 2, which sets "focus=last" apart from the default
        // index 0.
        for (int i = 0; i < 3; ++i) {
            // The reserved path is filled with a real 300 by 400 image before the page is added.
            // The same path then serves as the first and third arguments and as the key that marks
            // its processing finished.
            const QString raw = writeFile(flow.reserveScanPage().path, encodedImage(QSize(300, 400)));
            flow.addScanPage(raw, std::nullopt, raw);
            flow.finishScanPageProcessing(raw);
        }
    }
    // The gate opens before the world stops, so no held answer is still waiting during the
    // shutdown.
    ~TableWorld() { gate->open(); stop(); }

    int ocrRequests() const { return int(server.requests("POST", kOcr).size()); }
};

// "/capture" pushed for its result from the start page; `result` and `done` follow it.
struct CaptureCall {
    // Empty both before the answer and after an answer of nothing, so tests wait on `done` and
    // only then look here.
    std::optional<QVariant> result;
    bool done = false;

    // The callback writes through `this`, so the object must stay in place until the answer comes;
    // it is built as a local and never copied.
    CaptureCall(CaptureWorld& w, const QString& location)
    {
        spawn(nullptr, w.router->pushForResult(location), [this](std::optional<QVariant> r) {
            result = std::move(r);
            done = true;
        });
    }
};

} // namespace cameraroutes

using namespace cameraroutes;

// Each test builds its own world, so no route, scan page or setting carries over from one row to
// the next.
class CameraRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captureParameters_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("captureOnly");
        QTest::addColumn<bool>("allowVideo");
        QTest::addColumn<int>("maxSeconds");
        QTest::addColumn<std::optional<QString>>("title");
        // Typed in full because a row's value must have exactly the type its column was declared
        // with; a bare nullopt would not match.
        const std::optional<QString> none;
        QTest::newRow("camera branch") << u"/camera"_s << false << true << 0 << none;
        QTest::newRow("branch reads no query") << u"/camera?allowVideo=0&maxSeconds=9&title=x"_s << false << true
                                               << 0 << none;
        QTest::newRow("capture alone") << u"/capture"_s << true << false << 60 << none;
        // The value is compared with "1": "true" leaves video off, just as a missing parameter
        // does.
        QTest::newRow("video on 1 only") << u"/capture?allowVideo=true"_s << true << false << 60 << none;
        // The title arrives percent-encoded as UTF-8: E5 B7 A1 is 巡 and E6 A3 80 is 检, so the page
        // must receive the decoded text.
        QTest::newRow("every parameter") << u"/capture?allowVideo=1&maxSeconds=15&title=%E5%B7%A1%E6%A3%80"_s << true
                                         << true << 15 << std::optional<QString>(u"巡检"_s);
        // Text that is no number, like the empty value in the next row, falls back to 60, the
        // limit of a plain "/capture".
        QTest::newRow("limit not a number") << u"/capture?maxSeconds=abc"_s << true << false << 60 << none;
        QTest::newRow("limit empty") << u"/capture?maxSeconds="_s << true << false << 60 << none;
        QTest::newRow("no limit") << u"/capture?maxSeconds=0"_s << true << false << 0 << none;
        // The number is passed on as it was given: -5 stays -5 and is not raised to 0.
        QTest::newRow("negative: no limit") << u"/capture?maxSeconds=-5"_s << true << false << -5 << none;
    }
    void captureParameters()
    {
        QFETCH(QString, location);
        QFETCH(bool, captureOnly);
        QFETCH(bool, allowVideo);
        QFETCH(int, maxSeconds);
        QFETCH(std::optional<QString>, title);
        // Without a camera, as in the desktop test below; the parameters can be read from the page
        // all the same.
        CaptureWorld w(false);
        w.tuning().brandHoldMs = 0;
        w.router->go(location);
        CameraCapturePage* page = w.page();
        QVERIFY(page);
        QCOMPARE(page->params().captureOnly, captureOnly);
        QCOMPARE(page->params().allowVideo, allowVideo);
        QCOMPARE(page->params().maxSeconds, maxSeconds);
        QCOMPARE(page->params().title, title);
        // "/capture" is full screen, in a frame of its own; "/camera" lies in the shell.
        QCOMPARE(qobject_cast<CameraPageFrame*>(w.router->currentPage()) != nullptr, captureOnly);
        // `captureOnly` doubles as the expected host: exactly one of the two casts may succeed in
        // each row.
        QCOMPARE(qobject_cast<CameraShellHost*>(w.router->currentPage()) != nullptr, !captureOnly);
    }

    void tableFlags_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("recognizes");
        QTest::newRow("none") << QString() << 0 << false;
        QTest::newRow("from the capture page") << u"?focus=last&ocr=1"_s << 2 << true;
        QTest::newRow("last page only") << u"?focus=last"_s << 2 << false;
        QTest::newRow("recognition only") << u"?ocr=1"_s << 0 << true;
        // Only the exact values "last" and "1" count, so the page stays at index 0 and asks for
        // nothing.
        QTest::newRow("other values") << u"?focus=first&ocr=true"_s << 0 << false;
    }
    void tableFlags()
    {
        QFETCH(QString, query);
        QFETCH(int, index);
        QFETCH(bool, recognizes);
        TableWorld w;
        w.router->push(u"/camera/scan/table"_s + query);
        auto* frame = qobject_cast<CameraPageFrame*>(w.router->currentPage());
        QVERIFY(frame);
        auto* page = qobject_cast<TableExtractPage*>(frame->child());
        QVERIFY(page);
        QCOMPARE(page->currentIndex(), index);
        if (recognizes) {
            QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == 1; }));
        } else {
            // A request that must not happen cannot be waited for, so pending work is run out
            // first and the count is read afterwards.
            w.settle();
            QCOMPARE(w.ocrRequests(), 0);
            QVERIFY(page->view() != TableExtractPage::View::Busy);
        }
    }

    // ---- the answer of "/capture" -------------------------------------------------------------

    void captureAnswersThePhoto()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        CaptureCall call(w, u"/capture?title=%E5%B7%A1%E6%A3%80"_s);
        QVERIFY(w.reaches(Phase::ready));
        // A guarded pointer, as the page is deleted once it has answered and `gone` checks for
        // that below.
        QPointer<CameraCapturePage> page = w.page();
        // Read before the shot, so that a photo added to the library would show up as a changed
        // revision.
        const int revision = w.flow().libraryRevision();
        QVERIFY(w.shoot(page->bottomBar()->shutter(), encodedImage(QSize(64, 48))));
        QVERIFY(w.waitUntil([&] { return call.done; }));
        QVERIFY(call.result);
        const QString path = call.result->toString();
        QVERIFY2(path.startsWith(w.flow().captureDir()), qPrintable(path));
        QVERIFY(QFile::exists(path));
        QVERIFY(w.gone(page));
        QCOMPARE(w.router->location(), u"/start"_s);
        // Handed back, not kept in the library.
        QCOMPARE(w.flow().libraryRevision(), revision);
    }

    void captureCancelledAnswersNothing()
    {
        CaptureWorld w;
        w.tuning().brandHoldMs = 0;
        CaptureCall call(w, u"/capture"_s);
        QVERIFY(w.reaches(Phase::ready));
        QCOMPARE(w.page()->firstButton()->accessibleName(), u"取消"_s);
        // Cancel answers the caller as well: `done` turns true while the result stays empty.
        w.page()->firstButton()->click();
        QVERIFY(w.waitUntil([&] { return call.done; }));
        QVERIFY(!call.result);
        QCOMPARE(w.router->location(), u"/start"_s);
    }

    // The desktop: the page stops in its error view, whose drawer button does nothing here;
    // back leaves it with nothing.
    void captureWithoutACameraLeavesByBack()
    {
        CaptureWorld w(false);
        w.tuning().brandHoldMs = 0;
        CaptureCall call(w, u"/capture?allowVideo=1&maxSeconds=15"_s);
        QVERIFY(w.reaches(Phase::error));
        QCOMPARE(w.page()->errorText(), std::optional<QString>(u"相机启动失败：当前环境没有相机"_s));
        w.page()->errorView()->drawerButton()->click();
        w.settle();
        // No overlay on top means that the click opened no drawer. The location, query included,
        // and the unanswered call show that the page did not leave either.
        QVERIFY(!w.topEntry());
        QCOMPARE(w.router->location(), u"/capture?allowVideo=1&maxSeconds=15"_s);
        QVERIFY(!call.done);
        QVERIFY(w.router->back());
        QVERIFY(w.waitUntil([&] { return call.done; }));
        QVERIFY(!call.result);
        QCOMPARE(w.router->location(), u"/start"_s);
    }
};

VARDELO_TEST_MAIN(CameraRoutesTest)
#include "camera_routes_test.moc"
