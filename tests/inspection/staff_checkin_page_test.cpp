/*
 * Drives the staff check-in page inside a running app against a fake server and checks what it
 * shows, what it sends and when it closes. Before each test the clock is fixed and default answers
 * are registered; a test replaces the answers it cares about, starts the app, opens the page
 * through the router and works its widgets by object name. Results are read back from the recorded
 * requests, the list of snack messages, the router's current page and the offline queue. Answers
 * that affect opening must be in place before the app starts, because the page loads today's
 * record and the month's history by itself.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "inspection_page_fixture.h"

#include "theme/app_theme.h"
#include "pages/inspection/staff_checkin_page.h"
#include "services/offline_queue.h"
#include "utils/json_read.h"
#include "widgets/media_section.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/pill.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <nlohmann/json.hpp>

namespace {

// The history is asked for with a month in the query, which lets the fake server give different
// months different answers on this one path.
const QString kCheckinTodayPath = QStringLiteral("/api/inspection/attendance/today");
const QString kCheckinHistoryPath = QStringLiteral("/api/inspection/attendance/report");
const QString kCheckinSubmitPath = QStringLiteral("/api/inspection/attendance/submit");
// Out of date order: a 9-character date, today with vitals and photos, an empty symbol, one
// without a symbol and a high value without a low one.
const QByteArray kCheckinHistory =
    R"({"code":200,"data":[)"
    R"({"id":1,"attendance_date":"2026-3-1","attendance_symbol":"X"},)"
    R"({"id":2,"attendance_date":"2026-03-15","attendance_symbol":"△/Y","blood_pressure_high":120,)"
    R"("blood_pressure_low":80,"blood_oxygen":98,"photos":["/uploads/a.jpg","/uploads/b.jpg"],"videos":["/uploads/v.mp4"]},)"
    R"({"id":3,"attendance_date":"2026-03-10","attendance_symbol":"","blood_oxygen":97},)"
    R"({"id":4,"attendance_date":"2026-03-12","blood_pressure_high":130}]})";

// Parsing and dumping the literal gives it the serialiser's own spacing and number format, so the
// layout used in the test source does not affect the text comparison.
QString checkinBody(const QByteArray& body)
{
    return QString::fromUtf8(jr::dump(jr::parse(body)));
}

} // namespace

class StaffCheckinPageTest : public InspectionPageFixture {
    Q_OBJECT

    void startApp()
    {
        // Only the check-in route is registered, so a test that opens another page needs its route
        // added here.
        InspectionPageFixture::startApp({RouteDef::page(
            QStringLiteral("/inspection/staff-checkin"),
            [](const PageContext& ctx) -> QWidget* { return new StaffCheckinPage(ctx); })});
    }

    // Returns null when the router did not end up on the check-in page or when settle() reports
    // failure. Callers verify the pointer before touching any widget.
    StaffCheckinPage* openPage()
    {
        router->push(QStringLiteral("/inspection/staff-checkin"));
        auto* page = qobject_cast<StaffCheckinPage*>(router->currentPage());
        if (!page)
            return nullptr;
        return settle() ? page : nullptr;
    }

    // Searches all descendants by object name and type and gives null when nothing matches.
    // Renaming a widget's object name in the page therefore breaks the tests that look it up.
    template<class T>
    T* find(QWidget* in, const char* name)
    {
        return in->findChild<T*>(QLatin1String(name));
    }

    void submitNow(StaffCheckinPage* page)
    {
        // A successful submit closes the page, which may destroy it during the wait. The guarded
        // pointer then turns null and ends the wait, where a plain pointer would be read after
        // deletion.
        QPointer<StaffCheckinPage> guard(page);
        QTest::mouseClick(find<FilledActionButton>(page, "submitButton"), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isSubmitting());
        // Delivers events still pending once the submit has ended, so the caller's checks see
        // their effects.
        QCoreApplication::processEvents();
    }

    // Asks the router instead of a page pointer, so it can be called after the page has been
    // destroyed.
    bool pageOpen() { return qobject_cast<StaffCheckinPage*>(router->currentPage()) != nullptr; }

private Q_SLOTS:
    // Runs once, before the first test, so the theme is in place when the pages are built.
    void initTestCase() { applyAppTheme(); }

    // Qt Test calls this before each test function and again before each of its data rows, so
    // answers replaced by one case do not leak into the next.
    void init()
    {
        // The fixed day ties the fixtures together: 2026-03 becomes the month shown, and the
        // record dated 2026-03-15 becomes today's. Changing it means changing the history data and
        // the expected rows too.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        resetServer();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(signedInDriver()));
        server.on("GET", kCheckinTodayPath, FakeResponse::json(R"({"code":200,"data":null})"));
        // The answer without a query serves other months with an empty list, while the one below
        // it gives March 2026 its four records.
        server.on("GET", kCheckinHistoryPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        server.on("GET", kCheckinHistoryPath, FakeResponse::json(kCheckinHistory),
                  {{QStringLiteral("month"), QStringLiteral("2026-03")}});
        server.on("POST", kCheckinSubmitPath, FakeResponse::json(R"({"code":200,"msg":"提交成功","data":{}})"));
    }

    void cleanup() { stopApp(); }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("sent");
        QTest::newRow("whole") << "120" << qint64(120);
        // A fraction is not truncated to 12. Text that is not a whole number gives 0, the same as
        // an empty field.
        QTest::newRow("fraction") << "12.5" << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(0);
        // The sign is kept and nothing is clamped, so -5 goes through as it is.
        QTest::newRow("negative") << "-5" << qint64(-5);
        QTest::newRow("empty") << "" << qint64(0);
    }

    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, sent);
        QCOMPARE(StaffCheckinPage::wholeNumber(text), sent);
    }

    // An untouched form sends the empty symbol, zeros and no media; then "打卡成功" on the
    // success colour, the shown month's history is asked for again (no other month), and the
    // page closes. An answer whose data is no object still counts.
    void untouchedSubmit_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("object") << QByteArray(R"({"code":200,"data":{}})");
        QTest::newRow("list") << QByteArray(R"({"code":200,"data":[]})");
    }

    void untouchedSubmit()
    {
        QFETCH(QByteArray, answer);
        server.on("POST", kCheckinSubmitPath, FakeResponse::json(answer));
        // After the start, February's history is read too, so that the store holds a second month.
        // The last check of this test needs it to show that a submit refreshes March alone.
        startApp();
        (void)store->read(myAttendanceHistoryProvider(QStringLiteral("2026-02")));
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(find<QComboBox>(page, "symbolCombo")->currentText(), QStringLiteral("请选择"));
        // Opening the page already requested the history, so the count is taken here and the
        // submit has to add exactly one to it.
        const int reads = server.count("GET", kCheckinHistoryPath);
        submitNow(page);
        const QList<FakeRequest> posts = server.requests("POST", kCheckinSubmitPath);
        QCOMPARE(posts.size(), 1);
        // The whole body is compared as text, so a missing, extra or renamed key fails the test,
        // and so does a field sent as null instead of an empty value.
        QCOMPARE(QString::fromUtf8(posts[0].body),
                 checkinBody(R"({"attendance_date":"","attendance_symbol":"","overtime_hours":0.0,"overtime_start":"",)"
                             R"("overtime_end":"","overtime_location":"","vehicle_type":"","plate_number":"",)"
                             R"("blood_pressure_high":0,"blood_pressure_low":0,"blood_oxygen":0,"photos":[],"videos":[],"notes":""})"));
        QCOMPARE(snacks, QStringList{QStringLiteral("打卡成功")});
        SnackBar* bar = OverlayHost::of(window.get())->snackBars()->current();
        // The background is checked for presence first, because the next line dereferences it.
        QVERIFY(bar && bar->options().background);
        QCOMPARE(bar->options().background->resolve(), AppColors::success());
        // Closing and reloading finish in the event loop after the submit, hence the retrying
        // checks here and below.
        QTRY_VERIFY(!pageOpen());
        QTRY_COMPARE(server.count("GET", kCheckinHistoryPath), reads + 1);
        QCOMPARE(server.requests("GET", kCheckinHistoryPath).last().queryValue(QStringLiteral("month")),
                 QStringLiteral("2026-03"));
        QVERIFY(!store->read(myAttendanceHistoryProvider(QStringLiteral("2026-02"))).isFetching());
    }

    // What the fields hold is sent as whole numbers, nothing refused; the symbol as chosen.
    void fieldsAreSentAsWholeNumbers()
    {
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        auto* combo = find<QComboBox>(page, "symbolCombo");
        QCOMPARE(combo->count(), 16);
        // The colours are read by position, so adding or moving a symbol shifts these indexes as
        // well as the count above.
        QCOMPARE(combo->itemData(11, Qt::ForegroundRole).value<QColor>(), AppColors::warning());
        QCOMPARE(combo->itemData(1, Qt::ForegroundRole).value<QColor>(), AppColors::gold());
        QCOMPARE(combo->itemData(0, Qt::ForegroundRole).value<QColor>(), AppColors::text2());
        const int index = combo->findText(QStringLiteral("△/X"));
        combo->setCurrentIndex(index);
        // QComboBox emits activated only when a user picks an item, not on setCurrentIndex, so the
        // test emits it by hand to imitate the choice.
        Q_EMIT combo->activated(index);
        // By the rule in wholeNumbers the three texts become 0, 0 and -5. The odd input neither
        // blocks the submit nor shows up as text in the body.
        find<QLineEdit>(page, "highField")->setText(QStringLiteral("12.5"));
        find<QLineEdit>(page, "lowField")->setText(QStringLiteral("abc"));
        find<QLineEdit>(page, "oxygenField")->setText(QStringLiteral("-5"));
        QCOMPARE(find<QLineEdit>(page, "highField")->accessibleName(), QStringLiteral("高压"));
        QCOMPARE(find<QLineEdit>(page, "oxygenField")->placeholderText(), QStringLiteral("血氧%"));
        submitNow(page);
        // value(0) gives an empty request if nothing was posted, so a missing submit fails in the
        // comparisons below instead of reading past the end of the list.
        const Json sent = jr::parse(server.requests("POST", kCheckinSubmitPath).value(0).body);
        QCOMPARE(jr::textOr(sent, "attendance_symbol"), QStringLiteral("△/X"));
        // The fallback 9 differs from the expected values, so a key left out of the body cannot
        // pass for a sent 0.
        QCOMPARE(jr::intOr(sent, "blood_pressure_high", 9), qint64(0));
        QCOMPARE(jr::intOr(sent, "blood_pressure_low", 9), qint64(0));
        QCOMPARE(jr::intOr(sent, "blood_oxygen", 9), qint64(0) - 5);
    }

    // A refusal shows the message alone and keeps the form; a queued submit says so and closes.
    void refusedSubmitKeepsTheForm()
    {
        // The refusal is carried by the code in the JSON body, and its msg is the text the user
        // must see.
        server.on("POST", kCheckinSubmitPath, FakeResponse::json(R"({"code":400,"msg":"今日已锁定"})"));
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        find<QLineEdit>(page, "highField")->setText(QStringLiteral("120"));
        submitNow(page);
        QCOMPARE(snacks, QStringList{QStringLiteral("今日已锁定")});
        QVERIFY(pageOpen());
        QCOMPARE(find<QLineEdit>(page, "highField")->text(), QStringLiteral("120"));
        // The button has to be usable again and back to its normal label, or the user could not
        // send the kept form a second time.
        QVERIFY(find<FilledActionButton>(page, "submitButton")->isEnabled());
        QCOMPARE(find<FilledActionButton>(page, "submitButton")->text(), QStringLiteral("提交打卡"));
    }

    // A photo the server refused stays on the form as failed, with "重试": the check-in is not
    // sent without it, and once the retry is in, it carries the photo.
    void failedPhotoIsRetriedBeforeSending()
    {
        // The handler and the test share this flag, so clearing it later makes the next upload
        // succeed without registering a new handler. Shared ownership keeps it alive for as long
        // as the handler holds it.
        auto refuse = std::make_shared<std::atomic<bool>>(true);
        server.onHandler("POST", QStringLiteral("/api/upload/single"), [refuse](const FakeRequest& r) {
            if (*refuse)
                return FakeResponse::json(R"({"code":500,"msg":"存储已满"})");
            // The address is built from the uploaded file's name, so face.jpg comes back as
            // /uploads/face.jpg, the value expected after the retry.
            return FakeResponse::json(
                QStringLiteral(R"({"code":200,"data":{"url":"/uploads/%1"}})").arg(r.uploadFileName()).toUtf8());
        });
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        // The folder is removed when this object is destroyed at the end of the test, so the
        // picture is still on disk during both upload attempts.
        QTemporaryDir pictures;
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = pictures.filePath(QStringLiteral("face.jpg"));
        QVERIFY(picture.save(path, "JPEG"));
        // The answer is queued before photos are added, so the picker returns this file without a
        // dialog.
        platform.filePicker.answers << QList<FilePicker::Picked>{FilePicker::Picked{path, QStringLiteral("face.jpg"), 0}};
        auto* media = find<MediaSection>(page, "mediaSection");
        // Blocks until the coroutine has finished, so the failed upload is already counted when
        // the next line reads it.
        QCoro::waitFor(media->addPhotosFromDisk());
        QCOMPARE(media->failed(), 1);
        QVERIFY(media->photos().isEmpty());
        // The search can also return hidden tiles, so the visible one is picked; its retry button
        // is the one clicked later.
        QWidget* tile = nullptr;
        for (QWidget* shown : media->findChildren<QWidget*>(QStringLiteral("failedUploadTile")))
            if (shown->isVisible())
                tile = shown;
        QVERIFY(tile);
        QVERIFY(snacks.contains(QStringLiteral("上传失败: 存储已满")));

        submitNow(page);
        // No request at all may go out while a photo is marked as failed. Sending the form without
        // the photo would lose it silently.
        QCOMPARE(server.count("POST", kCheckinSubmitPath), 0);
        QVERIFY(snackReads(FormSubmit::failedText()));
        QVERIFY(pageOpen());

        *refuse = false;
        QTest::mouseClick(find<QPushButton>(tile, "retryUpload"), Qt::LeftButton);
        // The click only starts the upload, so the list is polled until the address arrives.
        QTRY_COMPARE(media->photos(), QStringList{QStringLiteral("/uploads/face.jpg")});
        QCOMPARE(media->failed(), 0);
        submitNow(page);
        const Json sent = jr::parse(server.requests("POST", kCheckinSubmitPath).value(0).body);
        QCOMPARE(jr::textListOr(sent, "photos"), QStringList{QStringLiteral("/uploads/face.jpg")});
    }

    void queuedSubmitCloses()
    {
        // The connection is dropped without an answer, which leads to the offline queue; a refusal
        // with a message, as in refusedSubmitKeepsTheForm, keeps the form open instead.
        server.on("POST", kCheckinSubmitPath, FakeResponse::drop());
        startApp();
        // The queue is given its user before the submit that adds an entry to it.
        app->offlineQueue().setCurrentUserId(7);
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        submitNow(page);
        QCOMPARE(snacks.last(), QStringLiteral("已离线保存，联网后自动补传"));
        QTRY_VERIFY(!pageOpen());
        QCOMPARE(app->offlineQueue().count(), 1);
    }

    // Today's record: values below 1 leave their field empty; its media are counted and
    // appended (a second prefill passes six and hides the tile); an unknown symbol is shown.
    void prefillFromToday()
    {
        server.on("GET", kCheckinTodayPath,
                  FakeResponse::json(R"({"code":200,"data":{"id":9,"attendance_date":"2026-03-15","attendance_symbol":"Q",)"
                                     R"("blood_pressure_high":0,"blood_pressure_low":0,"blood_oxygen":98,)"
                                     R"("photos":["/uploads/a.jpg","/uploads/b.jpg"],"videos":["/uploads/v.mp4"]}})"));
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        // The prefill runs on its own after the page opens, so the first check polls; once the
        // photos are there, the remaining fields are read directly.
        QTRY_COMPARE(page->photos().size(), 2);
        QCOMPARE(page->videos(), QStringList{"/uploads/v.mp4"});
        QCOMPARE(find<QLineEdit>(page, "highField")->text(), QString());
        QCOMPARE(find<QLineEdit>(page, "lowField")->text(), QString());
        QCOMPARE(find<QLineEdit>(page, "oxygenField")->text(), QStringLiteral("98"));
        QCOMPARE(page->selectedSymbol(), QStringLiteral("Q"));
        QCOMPARE(find<QComboBox>(page, "symbolCombo")->currentText(), QStringLiteral("Q"));
        // The caption counts photos and videos together: 2 photos and 1 video give 3.
        QCOMPARE(find<QLabel>(page, "mediaCaption")->text(), QStringLiteral("拍照/相册（自动压缩，最多6个，已选3个）"));
        auto* tile = find<AddPhotoTile>(page, "galleryButton");
        QCOMPARE(tile->size(), QSize(64, 64));
        QCOMPARE(tile->accessibleName(), QStringLiteral("相册"));
        // isVisibleTo asks whether the tile would show if the page did, so the answer depends on
        // the tile being hidden by the page and not on the window's state.
        QVERIFY(tile->isVisibleTo(page));
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/staff_checkin_media.png")));

        // Each further prefill appends the same three media without removing duplicates, so the
        // total goes from 3 to 6 and then to 9. The tile disappears at six and must stay hidden
        // beyond it, so the page cannot test for exactly six.
        QCoro::waitFor(page->prefill());
        QCOMPARE(page->photos().size() + page->videos().size(), 6);
        QVERIFY(!tile->isVisibleTo(page));
        QCoro::waitFor(page->prefill());
        QCOMPARE(page->photos().size() + page->videos().size(), 9);
        QVERIFY(!tile->isVisibleTo(page));
    }

    void prefillFailure()
    {
        // A failed prefill must not block the check-in: one message appears, the fields stay empty
        // and the submit button keeps working.
        server.on("GET", kCheckinTodayPath, FakeResponse::json(R"({"code":500,"msg":"服务异常"})"));
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        QTRY_COMPARE(snacks, QStringList{QStringLiteral("今日考勤预填失败，请手动填写")});
        QCOMPARE(find<QLineEdit>(page, "highField")->text(), QString());
        QVERIFY(find<FilledActionButton>(page, "submitButton")->isEnabled());
    }

    // The month's table: dates compared as text, greatest first ("2026-3-1" sorts first), today tinted with its tag, dates cut only when longer
    // than nine characters, the symbol tag (empty for the empty symbol, "-" for none), the
    // vitals and the photo count.
    void historyTable()
    {
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(find<PickerChip>(page, "historyMonthChip")->text(), QStringLiteral("2026-03"));
        struct Row {
            QString date, symbol, vitals, photos;
            bool today;
        };
        // As text, "2026-3-1" is greater than "2026-03-15" because '3' follows '0' at the first
        // differing character. It is also short enough to be shown whole, while the ten-character
        // dates lose their year. The vitals show which parts are present: "130/-" has no low
        // value, "97%" has oxygen alone, and "-" has none.
        const QList<Row> rows{{"2026-3-1", "X", "-", "-", false},
                              {"03-15", "△/Y", "120/80 98%", "2张", true},
                              {"03-12", "-", "130/-", "-", false},
                              {"03-10", "", "97%", "-", false}};
        for (int i = 0; i < rows.size(); ++i) {
            // Row names carry the position in the sorted table, not the record's id, so the index
            // matches the order of the expected list.
            auto* row = page->findChild<QWidget*>(QStringLiteral("historyRow_%1").arg(i));
            QVERIFY(row);
            QCOMPARE(find<QLabel>(row, "date")->text(), rows[i].date);
            QCOMPARE(find<Pill>(row, "symbol")->text(), rows[i].symbol);
            QCOMPARE(find<QLabel>(row, "vitals")->text(), rows[i].vitals);
            QCOMPARE(find<QLabel>(row, "photos")->text(), rows[i].photos);
            QCOMPARE(row->property("today").toBool(), rows[i].today);
            // The badge exists only on today's row, so a null lookup is the expected result on the
            // others.
            QCOMPARE(find<Pill>(row, "todayBadge") != nullptr, rows[i].today);
        }
    }

    void historyFailure()
    {
        // The error is registered with the same month query as the March list in init, so it takes
        // the place of that list for the month shown.
        server.on("GET", kCheckinHistoryPath, FakeResponse::json(R"({"code":500,"msg":"查询失败"})"),
                  {{QStringLiteral("month"), QStringLiteral("2026-03")}});
        startApp();
        StaffCheckinPage* page = openPage();
        QVERIFY(page);
        // The history view shows its error in place, as a fixed prefix followed by the server's
        // message.
        QCOMPARE(find<AsyncView>(page, "historyView")->errorText(), QStringLiteral("加载失败: 查询失败"));
    }
};

VARDELO_TEST_MAIN(StaffCheckinPageTest)
#include "staff_checkin_page_test.moc"
