// The hazard report form: what it sends, its person and deadline fields, the photo limit, the
// draft (one save per pause, restored only with something worth restoring, per user), and
// what a refused, accepted, queued or late-accepted report does to the form and its draft.
#include "support/test_main.h"

#include "services/app_context.h"
#include "core/clock.h"
#include "pages/hazard/hazard_parts.h"
#include "program/realtime_bridge.h"
#include "program/root_overlays.h"
#include "safety/hazard_pages_helpers.h"
#include "services/api_response.h"
#include "services/form_draft_store.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_section.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/overlay_host.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

using namespace hazardtest;

namespace {

const QByteArray kAccepted = R"({"code":200,"msg":"ok","data":{"id":60}})";

// Builds the url from the name of the uploaded file, so before.jpg comes back as
// /uploads/before.jpg and a test can tell which photo a path stands for.
FakeResponse uploadAnswer(const FakeRequest& request)
{
    return FakeResponse::json(
        QStringLiteral("{\"code\":200,\"msg\":\"ok\",\"data\":{\"url\":\"/uploads/%1\"}}").arg(request.uploadFileName()).toUtf8());
}

} // namespace

// A test starts with begin(), overrides routes and then opens the form, which reads the persons
// and looks for a stored draft. User 7 is the default of both begin() and draft(). Saves are
// driven by the page's draftTimer, which saveNow() runs early, and reports go out through the
// page's submit() coroutine. Pictures written for the picker live in dir, which is removed with
// the test object.
class HazardReportPageTest : public QObject, HazardPages {
    Q_OBJECT

    QTemporaryDir dir;

    // Waits until the persons read has ended, well or badly, so the combo or the failed field is
    // in place. A test that lets this read hang has to open the page itself, as personListStates()
    // does.
    HazardReportPage* openForm()
    {
        auto* page = open<HazardReportPage>(QStringLiteral("/hazard/report"));
        if (!page)
            return nullptr;
        server.waitFor([this] { return !store->read(allUsersProvider).isLoading(); });
        settle();
        return page;
    }

    QLineEdit* location(QWidget* page) { return child<QLineEdit>(page, "locationField"); }
    QPlainTextEdit* description(QWidget* page) { return child<QPlainTextEdit>(page, "descriptionField"); }
    QComboBox* persons(QWidget* page) { return child<QComboBox>(page, "personCombo"); }

    // Changing the index from code does not emit activated(), which QComboBox sends only for a
    // user's choice, so it is emitted by hand to make the page take the choice.
    void choosePerson(QWidget* page, int index)
    {
        persons(page)->setCurrentIndex(index);
        Q_EMIT persons(page)->activated(index);
    }

    // Runs the pending draft save now (the half second itself is one test's to check).
    void saveNow(QWidget* page)
    {
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        // A save has to be pending, which also proves that the change before it was noticed.
        QVERIFY(timer && timer->isActive());
        // start(0) replaces the running wait and also sets the timer's interval to 0, so a test
        // that checks the half second has to read interval() first. The page's own save still does
        // the work.
        timer->start(0);
        QTRY_VERIFY(!timer->isActive());
    }

    // Empty when that user has no draft, which is how the tests see that it was removed;
    // dereference it only where one must exist.
    std::optional<Json> draft(qint64 user = 7) { return app->formDrafts().load(HazardReportPage::draftKey(user)); }

    // Writes a real JPEG of 200 by 100 pixels into the temporary folder; a repeated name
    // overwrites the earlier picture.
    QString writeImage(const QString& name)
    {
        QImage image(QSize(200, 100), QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        const QString path = dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    // One pick through the form's "相册" tile and the picker's sheet.
    void pickPhoto(HazardReportPage* page, const QString& name)
    {
        // The picker's answer is queued before the pick starts, so it is there when the sheet's
        // button is pressed.
        platform.filePicker.answers << QList<FilePicker::Picked>{FilePicker::Picked{writeImage(name), name, 0}};
        QCoro::Task<void> task = page->media()->addMedia();
        OverlayEntry* sheet = topEntry();
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<QAbstractButton*>(QStringLiteral("pickVideo"))); // photos only
        sheet->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"))->click();
        // Waits for the whole pick, so the caller can read photos() directly afterwards.
        QCoro::waitFor(std::move(task));
    }

private Q_SLOTS:
    void cleanup()
    {
        stop();
        clearServer();
        // deadlineThroughThePicker() fixes the time; without the reset the later tests would run
        // on that date.
        Clock::reset();
    }

    // Only a description: every other field as the form starts; texts trimmed.
    void bareReportSendsTheDefaults()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted));
        HazardReportPage* page = openForm();
        QVERIFY(page);
        // Spaces alone are sent as an empty location, not as typed.
        location(page)->setText(QStringLiteral("   "));
        description(page)->setPlainText(QStringLiteral("  边坡落石 \n"));
        QCoro::waitFor(page->submit());
        const QList<FakeRequest> sent = posts("/hazards/report");
        QCOMPARE(sent.size(), 1);
        // Fields nobody touched are still in the body: null for the person, an empty text for the
        // deadline and an empty list for the photos.
        QCOMPARE(repairtest::canonical(sent[0].body),
                 repairtest::canonical(R"({"location":"","description":"边坡落石","severity":"一般","responsible_id":null,"deadline":"","photos_before":[]})"));
        QVERIFY(snackReads(QStringLiteral("上报成功")));
        // The form may leave a little after the submit has ended, so its departure is polled; the
        // cast gives null for any other page.
        QTRY_VERIFY(!qobject_cast<HazardReportPage*>(router->currentPage()));
    }

    void emptyDescriptionIsRefused()
    {
        QVERIFY(begin(QStringLiteral("dispatcher")));
        HazardReportPage* page = openForm();
        // The location is filled in so that the description alone can be the reason for the
        // refusal.
        location(page)->setText(QStringLiteral("一号停车场"));
        description(page)->setPlainText(QStringLiteral(" \n "));
        QCoro::waitFor(page->submit());
        QVERIFY(snackReads(QStringLiteral("请填写隐患描述")));
        QCOMPARE(posts("/hazards/report").size(), 0);
        QCOMPARE(qobject_cast<HazardReportPage*>(router->currentPage()), page);
    }

    void personChoices_data()
    {
        QTest::addColumn<QList<int>>("choices"); // combo rows chosen in turn
        QTest::addColumn<QByteArray>("sent");    // "responsible_id" as sent
        // Row numbers and ids are different things: row 3 happens to carry id 3, but row 5 carries
        // 21, so a form that sent the row would fail the last case. Going back to row 0 has to
        // clear an earlier choice to null.
        QTest::newRow("nobody chosen") << QList<int>{} << QByteArray("null");
        QTest::newRow("a person") << QList<int>{3} << QByteArray("3");
        QTest::newRow("a person, then 暂不指定") << QList<int>{3, 0} << QByteArray("null");
        QTest::newRow("one person, then another") << QList<int>{1, 5} << QByteArray("21");
    }

    // "暂不指定" first, then "<name>（<role>）" by the list's order, each with its id.
    void personChoices()
    {
        QFETCH(QList<int>, choices);
        QFETCH(QByteArray, sent);
        QVERIFY(begin(QStringLiteral("leader")));
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted));
        HazardReportPage* page = openForm();
        QComboBox* combo = persons(page);
        QVERIFY(seen(combo));
        QVERIFY(!seen(child(page, "personsLoading")));
        // Five persons plus the row for nobody.
        QCOMPARE(combo->count(), 6);
        QCOMPARE(combo->itemText(0), QStringLiteral("暂不指定"));
        QCOMPARE(combo->itemText(1), QStringLiteral("安全员王（safety_officer）"));
        QCOMPARE(combo->itemText(5), QStringLiteral("李师傅（driver）"));
        for (int index : choices)
            choosePerson(page, index);
        description(page)->setPlainText(QStringLiteral("消防器材过期"));
        QCoro::waitFor(page->submit());
        QCOMPARE(posts("/hazards/report").size(), 1);
        const Json body = jr::parse(posts("/hazards/report")[0].body);
        // dump() keeps the kinds apart: a null gives null, a number gives 21, and a text would
        // come with quotes.
        QCOMPARE(QByteArray::fromStdString(body["responsible_id"].dump()), sent);
    }

    // An id beyond the integer range, a text or a fraction is no person to choose: never
    // listed, never sent as -1.
    void personsWithoutAUsableIdAreNotListed()
    {
        QVERIFY(begin(QStringLiteral("leader")));
        // 18446744073709551615 is 2 to the power of 64 minus 1, which turns into -1 when forced
        // into a qint64; that is the -1 looked for below. The id "9" is a text and 9.5 a fraction,
        // so only 21 is left to list.
        server.on("GET", "/api/inspection/all-users",
                  FakeResponse::json(safetytest::okEnvelope(R"([{"id":18446744073709551615,"name":"溢出","role":"driver"},
                      {"id":"9","name":"文本","role":"driver"},{"id":9.5,"name":"小数","role":"driver"},
                      {"id":21,"name":"李师傅","role":"driver"}])")));
        HazardReportPage* page = openForm();
        QComboBox* combo = persons(page);
        QTRY_VERIFY(seen(combo));
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        QCOMPARE(listed, (QStringList{"暂不指定", "李师傅（driver）"}));
        // The two -1 mean different things: the first is the id searched for, the second is
        // findData()'s answer for not found.
        QCOMPARE(combo->findData(qint64(-1)), -1);
    }

    void personListStates_data()
    {
        QTest::addColumn<int>("state"); // 0 loading, 1 failed
        QTest::newRow("loading") << 0;
        QTest::newRow("failed") << 1;
    }

    // A spinner while the list loads; a disabled "加载失败" field when it fails, and the report
    // can still be sent without a person.
    void personListStates()
    {
        QFETCH(int, state);
        QVERIFY(begin(QStringLiteral("safety_officer")));
        server.on("GET", "/api/inspection/all-users",
                  state == 0 ? FakeResponse::hang() : FakeResponse::json(R"({"code":500,"msg":"服务异常","data":null})", 500));
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted));
        // Opened directly, since openForm() would first wait for the loading to end.
        auto* page = open<HazardReportPage>(QStringLiteral("/hazard/report"));
        if (state == 0) {
            settle();
            QVERIFY(seen(child(page, "personsLoading")));
            QVERIFY(!seen(persons(page)));
        } else {
            auto* failed = child<QLineEdit>(page, "personsFailed");
            QTRY_VERIFY(seen(failed));
            QVERIFY(!seen(child(page, "personsLoading")));
            QVERIFY(!failed->isEnabled());
            QCOMPARE(failed->placeholderText(), QStringLiteral("加载失败"));
        }
        description(page)->setPlainText(QStringLiteral("路面积水"));
        // The report does not depend on the persons: it goes out while they load as well as after
        // they failed.
        QCoro::waitFor(page->submit());
        QCOMPARE(posts("/hazards/report").size(), 1);
    }

    // Today up to a year ahead, three days ahead preselected; the chosen day is sent and can be
    // replaced, not removed.
    void deadlineThroughThePicker()
    {
        // The clock is set before the form opens, because the picker's limits follow from it: 10
        // March 2026 to 10 March 2027.
        Clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        QVERIFY(begin(QStringLiteral("safety_officer")));
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted));
        HazardReportPage* page = openForm();
        auto* field = child<HazardDeadlineField>(page, "deadlineField");
        QCOMPARE(field->text(), QStringLiteral("点击选择日期"));
        for (const QDate& pick : {QDate(2026, 3, 20), QDate(2026, 4, 1)}) {
            QCoro::Task<void> task = field->pick();
            auto* dialog = qobject_cast<DatePickerDialog*>(topEntry());
            QVERIFY(dialog);
            QCOMPARE(dialog->calendar()->minimumDate(), QDate(2026, 3, 10));
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(2027, 3, 10));
            // First round: nothing is chosen, so 10 March plus three days gives the 13th. Second
            // round: the 20th picked before is selected, and 1 April then replaces it.
            QCOMPARE(dialog->calendar()->selectedDate(),
                     field->deadline().isEmpty() ? QDate(2026, 3, 13) : QDate(2026, 3, 20));
            dialog->calendar()->setSelectedDate(pick);
            dialog->confirmButton()->click();
            QCoro::waitFor(std::move(task));
        }
        QCOMPARE(field->text(), QStringLiteral("2026-04-01"));
        QCOMPARE(field->accessibleName(), QStringLiteral("整改期限 2026-04-01"));
        description(page)->setPlainText(QStringLiteral("护栏松动"));
        QCoro::waitFor(page->submit());
        QCOMPARE(jr::textOr(jr::parse(posts("/hazards/report")[0].body), "deadline"), QStringLiteral("2026-04-01"));
    }

    // Six photos: no "相册"; one removed brings it back.
    void sixPhotosHideTheGalleryTile()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        HazardReportPage* page = openForm();
        auto* gallery = child(page, "galleryButton");
        QVERIFY(seen(gallery));
        QStringList six;
        for (int i = 1; i <= 6; ++i)
            six << QStringLiteral("/uploads/h%1.jpg").arg(i);
        page->media()->setMedia(six, {});
        QVERIFY(!gallery->isVisible());
        auto* caption = child<QLabel>(page, "mediaCaption");
        QCOMPARE(caption->text(), QStringLiteral("拍照/相册（自动压缩，最多6个，已选6个）"));
        auto* tile = child(page, "photo_2");
        // Tiles are numbered from 0, so photo_2 is the third one and removing it takes
        // /uploads/h3.jpg away.
        QVERIFY(tile);
        auto* remove = tile->findChild<QAbstractButton*>();
        QVERIFY(remove);
        remove->click();
        QTRY_VERIFY(seen(gallery));
        QCOMPARE(page->photos().size(), 5);
        QVERIFY(!page->photos().contains(QStringLiteral("/uploads/h3.jpg")));
    }

    // A keyboard user picks photos twice in a row: the keys come back to "相册" from the sheet
    // and from the file picker, so Space opens the sheet again.
    void keysComeBackToTheGalleryTile()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        HazardReportPage* page = openForm();
        QVERIFY(page);
        window->show();
        QApplication::setActiveWindow(window.get());
        // A widget has the keyboard focus only in an active window, so the checks below need the
        // window shown and active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* gallery = child<QAbstractButton>(page, "galleryButton");
        location(page)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(location(page), QStringLiteral("Pit 3"));
        for (int round = 1; round <= 2; ++round) {
            platform.filePicker.answers
                << QList<FilePicker::Picked>{FilePicker::Picked{writeImage(QStringLiteral("k%1.jpg").arg(round)),
                                                                QStringLiteral("k%1.jpg").arg(round), 0}};
            // Only the first round puts the focus on the tile; in the second it has to have come
            // back by itself.
            if (round == 1)
                gallery->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY2(gallery->hasFocus(), qPrintable(round == 1 ? QString() : QStringLiteral("after the picker")));
            QTest::keyClick(gallery, Qt::Key_Space);
            QTRY_VERIFY(topEntry());
            auto* photos = topEntry()->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"));
            photos->setFocus(Qt::TabFocusReason);
            QTest::keyClick(photos, Qt::Key_Space);
            QTRY_COMPARE(platform.filePicker.asked.size(), round);
            // The round ends with nothing uploading, so the next one starts from a settled form.
            QTRY_COMPARE(page->media()->uploading(), 0);
        }
        QTRY_VERIFY(gallery->hasFocus());
        // The sheet closed by Esc gives the keys back too.
        QTest::keyClick(gallery, Qt::Key_Space);
        QTRY_VERIFY(topEntry());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!topEntry());
        QTRY_VERIFY(gallery->hasFocus());
    }

    // Keystrokes within half a second give one save, half a second after the last.
    void keystrokesSaveOnce()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        HazardReportPage* page = openForm();
        QSignalSpy saves(page, &HazardReportPage::draftSaved);
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        // Read before saveNow(), which sets the interval to 0.
        QCOMPARE(timer->interval(), 500);
        location(page)->setFocus();
        QTest::keyClicks(location(page), QStringLiteral("Pit 3"));
        QVERIFY(timer->isActive());
        // Five keys have been typed and none has saved by itself; the single save comes from the
        // timer.
        QCOMPARE(saves.count(), 0);
        saveNow(page);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(jr::textOr(*draft(), "location"), QStringLiteral("Pit 3"));
        // Each listed change schedules a save: severity, person, photos.
        child<QAbstractButton>(page, "severity_3")->click();
        // Row 2 carries id 5, the value expected in the draft. Severity and person change before
        // one saveNow(), so together they add a single save.
        choosePerson(page, 2);
        saveNow(page);
        QCOMPARE(saves.count(), 2);
        const Json saved = *draft();
        QCOMPARE(jr::textOr(saved, "severity"), QStringLiteral("紧急"));
        QCOMPARE(saved["responsibleId"], Json(5));
        QCOMPARE(saved["photos"], Json::array());
        QCOMPARE(saved["deadline"], Json(""));
    }

    void restoringDrafts_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("restored");
        QTest::newRow("a location") << QByteArray(R"({"location":" 3号矿坑 ","severity":"高","responsibleId":21,"deadline":"2026-03-20"})") << true;
        // The 7 is no path: it is dropped on restoring and the text beside it stays.
        QTest::newRow("photos alone") << QByteArray(R"({"photos":["/uploads/a.jpg",7]})") << true;
        QTest::newRow("only a severity") << QByteArray(R"({"severity":"紧急"})") << false;
        QTest::newRow("a person and a deadline") << QByteArray(R"({"responsibleId":21,"deadline":"2026-03-20"})") << false;
    }

    // Put back after the first frame, with its notice, without writing back; not when it holds
    // only a severity, a person or a deadline.
    void restoringDrafts()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, restored);
        QVERIFY(begin(QStringLiteral("safety_officer")));
        // Stored before the form opens, since that is when the form looks for a draft.
        app->formDrafts().save(HazardReportPage::draftKey(7), jr::parse(stored));
        HazardReportPage* page = openForm();
        QSignalSpy saves(page, &HazardReportPage::draftSaved);
        settle();
        // Both ways of writing back are ruled out: a save still waiting for its half second, and
        // one already done since the spy was set.
        QVERIFY(!page->isDraftSavePending());
        QCOMPARE(saves.count(), 0);
        if (!restored) {
            // A draft not worth restoring leaves no trace: there is no notice, and the form keeps
            // its starting values even where the draft had others.
            QVERIFY(snacks.isEmpty());
            QCOMPARE(page->severity(), QStringLiteral("一般"));
            QCOMPARE(page->responsibleId(), std::nullopt);
            QCOMPARE(page->deadline(), QString());
            return;
        }
        QVERIFY(snackReads(QStringLiteral("已恢复上次未提交的隐患草稿")));
        // The expected values are read from the stored text itself, so the checks fit both
        // restored rows; a field the row lacks falls back to the form's default.
        const Json draft = jr::parse(stored);
        QCOMPARE(location(page)->text(), jr::textOr(draft, "location")); // untrimmed
        QCOMPARE(page->severity(), jr::textOr(draft, "severity", QStringLiteral("一般")));
        if (draft.contains("responsibleId")) {
            QCOMPARE(page->responsibleId(), std::optional<qint64>(21));
            QCOMPARE(persons(page)->currentText(), QStringLiteral("李师傅（driver）"));
        }
        QCOMPARE(page->deadline(), jr::textOr(draft, "deadline"));
        if (draft.contains("photos"))
            QCOMPARE(page->photos(), QStringList{QStringLiteral("/uploads/a.jpg")});
    }

    // Each user on the computer finds only their own draft.
    void draftsBelongToTheirUser()
    {
        QVERIFY(begin(QStringLiteral("safety_officer"), 8));
        // User 7's draft is there before user 8 opens the form; the checks below show that it was
        // neither restored nor overwritten.
        app->formDrafts().save(HazardReportPage::draftKey(7), Json{{"location", "七号的"}});
        HazardReportPage* page = openForm();
        location(page)->setText(QStringLiteral("八号的"));
        saveNow(page);
        QCOMPARE(jr::textOr(*draft(8), "location"), QStringLiteral("八号的"));
        QCOMPARE(jr::textOr(*draft(7), "location"), QStringLiteral("七号的"));
        QVERIFY(!snacks.contains(QStringLiteral("已恢复上次未提交的隐患草稿")));
    }

    // The server's message alone; the form, its photos and the draft stay for another try.
    void refusalKeepsFormAndDraft()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        server.on("POST", "/api/hazards/report", FakeResponse::json(R"({"code":400,"msg":"地点过长","data":null})"));
        HazardReportPage* page = openForm();
        location(page)->setText(QStringLiteral("北采场"));
        description(page)->setPlainText(QStringLiteral("路面积水"));
        page->media()->setMedia({QStringLiteral("/uploads/a.jpg")}, {});
        QCoro::waitFor(page->submit());
        QVERIFY(snackReads(QStringLiteral("地点过长")));
        QCOMPARE(qobject_cast<HazardReportPage*>(router->currentPage()), page);
        QCOMPARE(location(page)->text(), QStringLiteral("北采场"));
        QCOMPARE(page->photos(), QStringList{QStringLiteral("/uploads/a.jpg")});
        // The draft was not saved by hand here; the submit writes it as the report goes.
        QCOMPARE(jr::textOr(*draft(), "description"), QStringLiteral("路面积水"));
        // Enabled again, or the report could not be sent a second time.
        QVERIFY(child<QPushButton>(page, "submitButton")->isEnabled());
    }

    // While the report is on its way the button is disabled and spins.
    void submitSpinsWhileSending()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        auto gate = FakeGate::create();
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted).heldBy(gate));
        HazardReportPage* page = openForm();
        auto* submit = child<FilledActionButton>(page, "submitButton");
        description(page)->setPlainText(QStringLiteral("路面积水"));
        // The submit is started but not awaited; waiting here would block, because the gate still
        // holds the answer.
        QCoro::Task<void> task = page->submit();
        QTRY_VERIFY(!submit->isEnabled());
        QVERIFY(submit->isSpinning());
        gate->open();
        QCoro::waitFor(std::move(task));
        QVERIFY(snackReads(QStringLiteral("上报成功")));
        // Acceptance removes the draft that the submit had written.
        QVERIFY(!draft());
    }

    void lateAcceptance_data()
    {
        QTest::addColumn<bool>("reopened"); // a form opened again saved a draft meanwhile
        QTest::newRow("page gone") << false;
        QTest::newRow("page gone, form opened again") << true;
    }

    // Accepted after the page went: the draft it was made from goes (it would invite the same
    // report again), but a draft saved anew by a reopened form stays.
    void lateAcceptance()
    {
        QFETCH(bool, reopened);
        QVERIFY(begin(QStringLiteral("safety_officer")));
        auto gate = FakeGate::create();
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted).heldBy(gate));
        HazardReportPage* page = openForm();
        location(page)->setText(QStringLiteral("破碎站"));
        description(page)->setPlainText(QStringLiteral("护栏松动"));
        QCoro::Task<void> task = page->submit();
        // The request has to be with the server before the page goes, so that the acceptance
        // really comes late.
        QVERIFY(server.waitFor([this] { return server.count("POST", "/api/hazards/report") > 0; }));
        QCOMPARE(jr::textOr(*draft(), "description"), QStringLiteral("护栏松动")); // written as it went
        // The task is held by this test and not by the page, so it can go on after the page is
        // gone.
        router->pop();
        settle();
        if (reopened) {
            HazardReportPage* again = openForm();
            QVERIFY(again && again != page);
            settle();
            // The stored draft will now differ from the one the waiting report was made from, so
            // the acceptance must not remove it.
            description(again)->setPlainText(QStringLiteral("另一处隐患"));
            saveNow(again);
        }
        gate->open();
        QCoro::waitFor(std::move(task));
        if (reopened)
            QCOMPARE(jr::textOr(*draft(), "description"), QStringLiteral("另一处隐患"));
        else
            QVERIFY(!draft());
    }

    // Without a network: the queue takes the report (said so, not "上报成功"), the form closes
    // without a draft; back online the program's bridge sends it once, with its first key and
    // the photo kept on the device uploaded.
    void offlineReportIsQueuedThenDelivered()
    {
        QVERIFY(begin(QStringLiteral("safety_officer"), 8));
        // Kept for the whole test: it is what delivers the queue once requests get through again.
        const std::unique_ptr<RealtimeBridge> bridge(createRealtimeBridge(*store));
        OfflineQueue* queue = &app->offlineQueue();
        // The queue may take its user over with a delay, so the test waits for it before anything
        // can be queued for user 8.
        QTRY_COMPARE(queue->currentUserId(), std::optional<qint64>(8));
        server.onHandler("POST", QStringLiteral("/api/upload/single"), uploadAnswer);
        HazardReportPage* page = openForm();
        pickPhoto(page, QStringLiteral("before.jpg"));
        QCOMPARE(page->photos(), QStringList{QStringLiteral("/uploads/before.jpg")});

        // From here both routes drop the connection, which plays the lost network; the first photo
        // is already on the server, the next one cannot get there.
        server.on("POST", QStringLiteral("/api/upload/single"), FakeResponse::drop());
        server.on("POST", QStringLiteral("/api/hazards/report"), FakeResponse::drop());
        pickPhoto(page, QStringLiteral("during.jpg"));
        QCOMPARE(page->photos().size(), 2);
        QVERIFY(page->photos()[1].startsWith(QStringLiteral("local://")));
        description(page)->setPlainText(QStringLiteral("皮带廊护栏缺失"));
        QCoro::waitFor(page->submit());
        QVERIFY(snackReads(ApiResponse::queuedText()));
        QVERIFY(!snacks.contains(QStringLiteral("上报成功")));
        QTRY_VERIFY(!qobject_cast<HazardReportPage*>(router->currentPage()));
        QVERIFY(!draft(8));
        QCOMPARE(queue->count(), 1);
        // The key is remembered to compare it with the requests sent; one key for all attempts is
        // what marks them as the same report.
        const QByteArray key = queue->entries().first().key().toUtf8();
        QVERIFY(!key.isEmpty());

        server.onHandler("POST", QStringLiteral("/api/upload/single"), uploadAnswer);
        server.on("POST", QStringLiteral("/api/hazards/report"), FakeResponse::json(kAccepted));
        // The dropped attempts are counted too, so the delivery has to add exactly one request to
        // this number.
        const int attempts = server.count("POST", QStringLiteral("/api/hazards/report"));
        // A read that gets an answer shows that the network is back; the queue is emptied after
        // it, with no submit from the form.
        QCoro::waitFor(app->http().get(QStringLiteral("/hazards/alerts")));
        QTRY_COMPARE(queue->count(), 0);
        const QList<FakeRequest> sent = posts("/hazards/report");
        QCOMPARE(sent.size(), attempts + 1);
        // The loop covers the dropped attempts as well as the delivered one.
        for (const FakeRequest& r : sent)
            QCOMPARE(r.header("Idempotency-Key"), key);
        const Json body = jr::parse(sent.last().body);
        const QStringList photos = jr::textListOr(body, "photos_before");
        QCOMPARE(photos.size(), 2);
        // The first path is kept as it was; the local one must have become a server path, whose
        // file name is left open.
        QCOMPARE(photos[0], QStringLiteral("/uploads/before.jpg"));
        QVERIFY2(photos[1].startsWith(QStringLiteral("/uploads/")), qPrintable(photos[1]));
        QCOMPARE(jr::textOr(body, "description"), QStringLiteral("皮带廊护栏缺失"));
    }

    // Photos still uploading hold the report back: a tile with a ring each, room taken from
    // the limit, "照片上传中，请稍候" on submit; once in, the report carries every one.
    void aReportWaitsForItsPhotosAndTheirRoom()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        auto gate = FakeGate::create();
        // The lambda holds its own copy of the gate, so each upload, whenever it is asked for,
        // waits for the same open().
        server.onHandler("POST", QStringLiteral("/api/upload/single"),
                         [gate](const FakeRequest& r) { return uploadAnswer(r).heldBy(gate); });
        server.on("POST", "/api/hazards/report", FakeResponse::json(kAccepted));
        HazardReportPage* page = openForm();
        QVERIFY(page);
        MediaSection* media = page->media();
        QList<FilePicker::Picked> four;
        for (int i = 1; i <= 4; ++i)
            four << FilePicker::Picked{writeImage(QStringLiteral("a%1.jpg").arg(i)), QStringLiteral("a%1.jpg").arg(i), 0};
        platform.filePicker.answers << four;
        QCoro::Task<void> first = media->addMedia();
        topEntry()->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"))->click();
        // Four photos are picked but just one request has arrived: the uploads go one after
        // another, and uploading() counts the waiting ones too.
        QVERIFY(server.waitFor([&] { return server.count("POST", QStringLiteral("/api/upload/single")) == 1; }));
        QCOMPARE(media->uploading(), 4);
        QCOMPARE(media->findChildren<QWidget*>(QStringLiteral("uploadingTile")).size(), 4);

        // A second pick during the upload is offered only what is left of six.
        QList<FilePicker::Picked> more;
        for (int i = 1; i <= 4; ++i)
            more << FilePicker::Picked{writeImage(QStringLiteral("b%1.jpg").arg(i)), QStringLiteral("b%1.jpg").arg(i), 0};
        platform.filePicker.answers << more;
        QCoro::Task<void> second = media->addMedia();
        auto* photos = topEntry()->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"));
        // Six allowed minus four on their way leaves two.
        QCOMPARE(photos->accessibleDescription(), QStringLiteral("还可选2张"));
        photos->click();
        // Of the four photos in the second pick two are taken: 4 + 2 = 6, and the rest is left
        // out.
        QTRY_COMPARE(media->uploading(), 6);
        QVERIFY(!child(page, "galleryButton")->isVisible());
        snapshot(QStringLiteral("hazard_report_photos_uploading"));

        description(page)->setPlainText(QStringLiteral("边坡落石"));
        QCoro::waitFor(page->submit());
        QVERIFY(snackReads(QStringLiteral("照片上传中，请稍候")));
        QCOMPARE(posts("/hazards/report").size(), 0);
        QCOMPARE(qobject_cast<HazardReportPage*>(router->currentPage()), page);

        gate->open();
        QCoro::waitFor(std::move(first));
        // Both picks have to end before the photos are counted, since four of the six come from
        // the first and two from the second.
        QCoro::waitFor(std::move(second));
        QCOMPARE(media->uploading(), 0);
        QVERIFY(media->findChildren<QWidget*>(QStringLiteral("uploadingTile")).isEmpty());
        QCOMPARE(page->photos().size(), 6);
        QCoro::waitFor(page->submit());
        const QList<FakeRequest> sent = posts("/hazards/report");
        QCOMPARE(sent.size(), 1);
        // The same six paths in the same order as in the form.
        QCOMPARE(jr::textListOr(jr::parse(sent[0].body), "photos_before"), page->photos());
        QVERIFY(snackReads(QStringLiteral("上报成功")));
    }

    // The form with a draft put back, to look at.
    void grabRestoredDraft()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        // The draft fills every field but the photos, so one picture shows the form with all its
        // restored texts.
        app->formDrafts().save(HazardReportPage::draftKey(7),
                               Json{{"location", "3号矿坑边坡"}, {"description", "边坡上部浮石松动，雨后可能滑落"},
                                    {"severity", "高"}, {"responsibleId", 21}, {"deadline", "2026-12-20"}, {"photos", Json::array()}});
        HazardReportPage* page = openForm();
        QVERIFY(snackReads(QStringLiteral("已恢复上次未提交的隐患草稿")));
        QVERIFY(!snapshot(QStringLiteral("hazard_report_restored")).isEmpty());
        QVERIFY(page);
    }
};

VARDELO_TEST_MAIN(HazardReportPageTest)
#include "hazard_report_page_test.moc"
