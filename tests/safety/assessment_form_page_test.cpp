// The notice form: the person list's three states, the checks in their order, the exact body
// of an issue, a refused submission keeping every field, the edit mode's single read (its type,
// its target even when the list lacks them, its stored day), the photo tile, the submit's busy
// state, and a resubmission uploading a photo kept only locally.
#include "assessment_page_world.h"
#include "safety_helpers.h"
#include "support/tab_walk.h"

#include "core/spawn.h"
#include "pages/safety/assessment_form_page.h"
#include "services/local_media_store.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_section.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/filled_action_button.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace assessmenttest;

namespace {

// Both paths build the same page class; the one with an assessmentId opens it in edit mode.
QList<RouteDef> formRoutes()
{
    return {testsupport::pageRoute<AssessmentFormPage>(QStringLiteral("/safety/assessment/issue")),
            testsupport::pageRoute<AssessmentFormPage>(QStringLiteral("/safety/assessment/edit/:assessmentId"))};
}

// A world with the form's two routes and a person list. Pages are opened by the tests and not by
// the constructor, so a test can first replace any answer the page will ask for.
struct Form {
    AssessmentWorld w{{.pages = formRoutes()}};

    Form() { w.server.on("GET", "/api/inspection/all-users", FakeResponse::json(ok(safetytest::fixture("persons.json")))); }

    // Opens a page and waits until the person area has left its first widget, the loading
    // placeholder. That happens on success and on failure alike, so callers expecting a list must
    // not take the return as proof of one.
    AssessmentFormPage* open(const QString& path = QStringLiteral("/safety/assessment/issue"))
    {
        auto* page = w.open<AssessmentFormPage>(path);
        if (page)
            w.waitUntil([page] { return page->personArea()->currentWidget() != page->personArea()->widget(0); });
        return page;
    }
    // Waits for the record as well as the person list. Where the record fails or is empty there is
    // no load to wait for, so such tests open the page through the world directly.
    AssessmentFormPage* openEdit(qint64 id)
    {
        AssessmentFormPage* page = open(QStringLiteral("/safety/assessment/edit/%1").arg(id));
        w.waitUntil([page] { return page->isLoaded(); });
        return page;
    }
    // Chooses a person the way a user does. Qt emits activated only for user interaction and not
    // for setCurrentIndex, so the signal is sent by hand. An id missing from the list gives index
    // -1, which selects nobody.
    static void choose(AssessmentFormPage* page, qint64 id)
    {
        const int index = page->personBox()->findData(id);
        page->personBox()->setCurrentIndex(index);
        Q_EMIT page->personBox()->activated(index);
    }
    // The submissions, oldest first: POST for an issue, PUT for a resubmission. Photo uploads go
    // to /api/upload/ and so are not counted, which lets a test say that nothing was submitted.
    QList<FakeRequest> writes() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& r : w.server.requests())
            if ((r.method == "POST" || r.method == "PUT") && r.path.startsWith(QLatin1String("/api/safety/")))
                out << r;
        return out;
    }
};

} // namespace

// Each test, and each data row, builds its own Form, so requests and messages are counted from
// zero. Slots ending in _data supply the rows for the slot of the same name.
class AssessmentFormPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void issueSendsTheBodyAndCloses();
    void checksInOrder_data();
    void checksInOrder();
    void refusedSubmissionKeepsEveryField();
    void personListStates();
    void submitBusyWhileTheActionRuns();
    void storedDay_data();
    void storedDay();
    void editKeepsTypeAndTarget();
    void editLoadFailureOrNothing();
    void photoTileHiddenAtSix();
    void resubmissionUploadsLocalPhoto();
    void waitsForItsPhotosToUpload();
    void personsWithoutAUsableIdAreNotListed();
    void tabStopsAreControls();
};

void AssessmentFormPageTest::issueSendsTheBodyAndCloses()
{
    Form f;
    AssessmentFormPage* page = f.open();
    QVERIFY(page);
    QVERIFY(!page->isEdit());
    // A new notice has nothing to load, so the form is shown at once instead of the progress
    // indicator.
    QCOMPARE(page->body()->currentWidget(), page->form());
    // An entry reads "name（role）" and carries the person's id as its data; that id, and not the
    // text, becomes target_id.
    QCOMPARE(page->personBox()->itemText(page->personBox()->findData(21)), QString("李师傅（driver）"));
    QCOMPARE(page->personBox()->currentIndex(), -1);
    // In this world today is 2025-03-03. It is the preset day here and the picker's upper limit
    // below.
    QCOMPARE(page->dateBox()->text(), QString("2025-03-03"));
    QCOMPARE(page->titleField()->accessibleName(), QString("标题"));
    QCOMPARE(page->personBox()->accessibleName(), QString("被考核人"));
    QCOMPARE(page->contentField()->accessibleName(), QString("内容"));
    // The accessible name includes the chosen day, since the label alone would not tell a screen
    // reader user the value.
    QCOMPARE(page->dateBox()->accessibleName(), QString("考核日期 2025-03-03"));
    QCOMPARE(page->submitButton()->text(), QString("下发通报"));

    Form::choose(page, 21);
    // The blanks around the title and the line breaks around the content are there to be trimmed;
    // the body below has neither.
    page->titleField()->setText(QStringLiteral("  雨季行车安全通报 "));
    page->contentField()->setPlainText(QStringLiteral("\n 路面湿滑 \n"));
    // pickDate finishes only after the dialog is answered, so it is started without waiting.
    // Waiting for it here would never reach the lines that answer the dialog.
    spawn(page, page->pickDate());
    QVERIFY(f.w.waitUntil([&] { return qobject_cast<DatePickerDialog*>(f.w.topEntry()); }));
    auto* picker = qobject_cast<DatePickerDialog*>(f.w.topEntry());
    // From 2020-01-01 to today.
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2025, 3, 3));
    picker->calendar()->setSelectedDate(QDate(2024, 3, 5));
    picker->confirmButton()->click();
    QVERIFY(f.w.waitUntil([&] { return page->dateBox()->text() == u"2024-03-05"; }));

    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("已提交，待处室领导审批")));
    const QList<FakeRequest> sent = f.writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    QCOMPARE(sent.first().path, QString("/api/safety/assessment"));
    // Compared byte by byte, so the order of the keys, the numeric target_id and the empty photos
    // array are all fixed. The day shown as 2024-03-05 is sent as 20240305, and the type is "通报"
    // without being chosen.
    QCOMPARE(sent.first().body,
             QByteArray(R"({"target_id":21,"title":"雨季行车安全通报","content":"路面湿滑","assess_type":"通报","photos":[],"assess_date":"20240305"})"));
    // Success closes the form and returns to the page beneath it.
    QVERIFY(f.w.waitUntil([&] { return f.w.echoed() == u"/start"; }));
}

void AssessmentFormPageTest::checksInOrder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("person");
    QTest::addColumn<QString>("snack");
    // With both missing only the title is complained about, which shows that it is checked first.
    // Blanks alone count as no title.
    QTest::newRow("blank title, nobody") << "   " << false << "请填写标题";
    QTest::newRow("blank title, somebody") << " " << true << "请填写标题";
    QTest::newRow("title, nobody") << "通报" << false << "请选择被考核人";
}

void AssessmentFormPageTest::checksInOrder()
{
    QFETCH(QString, title);
    QFETCH(bool, person);
    QFETCH(QString, snack);
    Form f;
    AssessmentFormPage* page = f.open();
    if (person)
        Form::choose(page, 5);
    page->titleField()->setText(title);
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(snack));
    // A failed check stops before any request, and the form stays open for correction.
    QVERIFY(f.writes().isEmpty());
    QCOMPARE(f.w.router->currentPage(), page);
}

void AssessmentFormPageTest::refusedSubmissionKeepsEveryField()
{
    Form f;
    // The refusal is carried by the code in the body; its message is what the user gets to read.
    f.w.server.on("POST", "/api/safety/assessment", FakeResponse::json(R"({"code":403,"msg":"无权下发"})"));
    AssessmentFormPage* page = f.open();
    Form::choose(page, 8);
    page->titleField()->setText(QStringLiteral("标题一"));
    page->contentField()->setPlainText(QStringLiteral("内容一"));
    // Every field gets a value other than its preset, except the day, so a form that was reset
    // after the refusal would be noticed.
    page->mediaSection()->setMedia({QStringLiteral("/uploads/p1.jpg")}, {});
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("无权下发")));
    QCOMPARE(f.w.router->currentPage(), page);
    QCOMPARE(page->titleField()->text(), QString("标题一"));
    QCOMPARE(page->contentField()->toPlainText(), QString("内容一"));
    QCOMPARE(page->targetId(), std::optional<qint64>(8));
    QCOMPARE(page->personBox()->currentText(), QString("安全员王（safety_officer）"));
    QCOMPARE(page->photos(), QStringList{"/uploads/p1.jpg"});
    QCOMPARE(page->dateBox()->text(), QString("2025-03-03"));
    // Waited for because the message may appear before the button is released; without the release
    // the user could not try again.
    QVERIFY(f.w.waitUntil([&] { return page->submitButton()->isEnabled(); }));
}

void AssessmentFormPageTest::personListStates()
{
    Form f;
    auto gate = FakeGate::create();
    // The gate holds the list in its loading state until the first widget has been checked; only
    // then does it fail.
    f.w.server.on("GET", "/api/inspection/all-users", FakeResponse::json(R"({"code":500,"msg":"x"})", 500).heldBy(gate));
    // Form::open would wait for the loading state to end, which the closed gate prevents, so the
    // page is opened through the world.
    auto* page = f.w.open<AssessmentFormPage>(QStringLiteral("/safety/assessment/issue"));
    QCOMPARE(page->personArea()->currentIndex(), 0);
    QCOMPARE(page->personArea()->currentWidget()->height(), 42);
    gate->open();
    QVERIFY(f.w.waitUntil([&] { return page->personArea()->currentWidget() == page->personFailed(); }));
    QVERIFY(!page->personFailed()->isEnabled());
    QCOMPARE(page->personFailed()->placeholderText(), QString("加载失败"));
    page->titleField()->setText(QStringLiteral("标题"));
    // Without a list nobody can be chosen, and the usual check refuses the notice instead of
    // sending one without a target.
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("请选择被考核人")));

    // Editing with a failed list still sends the loaded target.
    AssessmentFormPage* edit = f.openEdit(33);
    QCOMPARE(edit->personArea()->currentWidget(), edit->personFailed());
    edit->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("已重新提交，待处室领导审批")));
    // 22 is the target stored in notice 33. It comes from the record, as the person box has no
    // entries to take it from.
    QCOMPARE(jr::parse(f.writes().last().body)["target_id"].get<qint64>(), 22);
}

void AssessmentFormPageTest::submitBusyWhileTheActionRuns()
{
    Form f;
    // Holds the answer so that the spinning button can be seen before the submission is over.
    auto gate = FakeGate::create();
    f.w.server.on("POST", "/api/safety/assessment", FakeResponse::json(R"({"code":200,"data":{"id":50}})").heldBy(gate));
    AssessmentFormPage* page = f.open();
    Form::choose(page, 21);
    page->titleField()->setText(QStringLiteral("标题"));
    page->submitButton()->click();
    QVERIFY(f.w.waitUntil([&] { return page->submitButton()->isSpinning(); }));
    // Disabled while it spins, so a second click cannot issue the same notice twice.
    QVERIFY(!page->submitButton()->isEnabled());
    gate->open();
    QVERIFY(f.w.snackReads(QStringLiteral("已提交，待处室领导审批")));
}

void AssessmentFormPageTest::storedDay_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sent"); // "<absent>": no key
    // A stored text that can be read as a day is shown with hyphens and sent as eight digits, so
    // the first three rows end up alike.
    QTest::newRow("eight digits") << "20240305" << "2024-03-05" << "20240305";
    QTest::newRow("with hyphens") << "2024-03-05" << "2024-03-05" << "20240305";
    QTest::newRow("with a time") << "2024-03-05 08:00:00" << "2024-03-05" << "20240305";
    // Eight digits, but month 13 and day 35 do not exist. What cannot be read as a day is shown
    // and sent back exactly as stored, so editing other fields does not change or lose it.
    QTest::newRow("no such day") << "20241335" << "20241335" << "20241335";
    QTest::newRow("other text") << "3月5日" << "3月5日" << "3月5日";
    // Only an empty value is replaced, by the world's today.
    QTest::newRow("empty: today") << "" << "2025-03-03" << "20250303";
}

void AssessmentFormPageTest::storedDay()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    Form f;
    Json record = jr::parse(noticeJson(33));
    record["assess_date"] = jr::utf8(stored);
    // The changed record has to be served before the page opens, as the edit mode reads it just
    // once.
    f.w.serveDetail(33, jr::dump(record));
    AssessmentFormPage* page = f.openEdit(33);
    QCOMPARE(page->dateBox()->text(), shown);
    // Submitted without touching the day, so what is sent shows how the stored value survives
    // loading and saving.
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("已重新提交，待处室领导审批")));
    QCOMPARE(QString::fromStdString(jr::parse(f.writes().last().body)["assess_date"].get<std::string>()), sent);
}

void AssessmentFormPageTest::editKeepsTypeAndTarget()
{
    Form f;
    auto gate = FakeGate::create();
    // The target 99 is not in the person list and the type differs from the "通报" of a new notice.
    // If the page fell back to its presets for either, the body below would show it.
    f.w.server.on("GET", "/api/safety/assessment/36",
                  FakeResponse::json(ok(R"({"id":36,"title":"旧标题","content":"旧内容","target_id":99,"target_name":"离职人员","assess_type":"表扬","photos":["/uploads/x.jpg"],"status":"rejected","assess_date":"20250301"})"))
                      .heldBy(gate));
    auto* page = f.w.open<AssessmentFormPage>(QStringLiteral("/safety/assessment/edit/36"));
    QVERIFY(page->isEdit());
    // The progress indicator until the record is in.
    QCOMPARE(page->body()->currentIndex(), 0);
    gate->open();
    QVERIFY(f.w.waitUntil([&] { return page->isLoaded(); }));
    QCOMPARE(page->body()->currentWidget(), page->form());
    QCOMPARE(page->submitButton()->text(), QString("重新提交"));
    QCOMPARE(page->titleField()->text(), QString("旧标题"));
    QCOMPARE(page->contentField()->toPlainText(), QString("旧内容"));
    QCOMPARE(page->assessType(), QString("表扬"));
    QCOMPARE(page->photos(), QStringList{"/uploads/x.jpg"});
    // A target the list lacks is shown by the record's name, chosen and sent.
    QVERIFY(f.w.waitUntil([&] { return page->personArea()->currentWidget() == page->personBox(); }));
    QCOMPARE(page->personBox()->currentText(), QString("离职人员"));
    page->titleField()->setText(QStringLiteral("新标题"));
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("已重新提交，待处室领导审批")));
    const QList<FakeRequest> sent = f.writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("PUT"));
    QCOMPARE(sent.first().path, QString("/api/safety/assessment/36"));
    // Only the title differs from the record; target, content, type, photos and day go back as
    // they were read.
    QCOMPARE(sent.first().body,
             QByteArray(R"({"target_id":99,"title":"新标题","content":"旧内容","assess_type":"表扬","photos":["/uploads/x.jpg"],"assess_date":"20250301"})"));
    // One read for the whole edit. A second one could put the stored values back over what the
    // user has typed.
    QCOMPARE(f.w.count("GET", "/safety/assessment/36"), 1);
}

void AssessmentFormPageTest::editLoadFailureOrNothing()
{
    Form f;
    f.w.server.on("GET", "/api/safety/assessment/40", FakeResponse::json(R"({"code":500,"msg":"数据库异常"})", 500));
    // Notice 41 answers successfully but with null as its data, in contrast to the server error of
    // notice 40.
    f.w.serveDetail(41, "null");
    // Announced before the page opens, since loading starts with it. The log carries the server's
    // reason, while the user sees only the short message.
    QTest::ignoreMessage(QtDebugMsg, "[AssessmentForm] 加载考核内容失败: 数据库异常");
    auto* page = f.w.open<AssessmentFormPage>(QStringLiteral("/safety/assessment/edit/40"));
    QVERIFY(f.w.snackReads(QStringLiteral("加载考核内容失败")));
    // The progress indicator stays and the form is not shown, so an unloaded notice cannot be
    // overwritten with empty fields.
    QCOMPARE(page->body()->currentIndex(), 0);
    // Clears the message of notice 40, so the empty list checked at the end speaks for notice 41
    // alone.
    f.w.dropSnacks();
    page = f.w.open<AssessmentFormPage>(QStringLiteral("/safety/assessment/edit/41"));
    QVERIFY(f.w.waitUntil([&] { return f.w.count("GET", "/safety/assessment/41") == 1; }));
    // The wait above ends when the request has been sent; this gives the answer time to be handled
    // before the page is checked for having done nothing.
    f.w.settle();
    QCOMPARE(page->body()->currentIndex(), 0);
    QVERIFY(f.w.snacks.isEmpty());
}

void AssessmentFormPageTest::photoTileHiddenAtSix()
{
    Form f;
    AssessmentFormPage* page = f.open();
    // Six is the limit: with p0 to p4 the tile is still offered, and with p5 added it goes.
    QStringList six;
    for (int i = 0; i < 6; ++i)
        six << QStringLiteral("/uploads/p%1.jpg").arg(i);
    auto* gallery = page->mediaSection()->findChild<QWidget*>(QStringLiteral("galleryButton"));
    QVERIFY(gallery && gallery->isVisibleTo(page));
    QCOMPARE(gallery->accessibleName(), QString("相册"));
    page->mediaSection()->setMedia(six.mid(0, 5), {});
    QVERIFY(gallery->isVisibleTo(page));
    page->mediaSection()->setMedia(six, {});
    QVERIFY(!gallery->isVisibleTo(page));
    auto* first = page->mediaSection()->findChild<MediaThumbnail*>(QStringLiteral("photo_0"));
    // The thumbnail's button removes its photo. Six become five, and the tile has to come back.
    QTest::mouseClick(first->findChild<QAbstractButton*>(), Qt::LeftButton);
    f.w.settle();
    QCOMPARE(page->photos().size(), 5);
    QVERIFY(gallery->isVisibleTo(page));
}

void AssessmentFormPageTest::resubmissionUploadsLocalPhoto()
{
    Form f;
    f.w.server.on("POST", "/api/upload/single", FakeResponse::json(ok(R"({"url":"/uploads/up1.jpg"})")));
    AssessmentFormPage* page = f.openEdit(33);
    // Saving is a coroutine; waitFor runs the event loop until it is done and returns its result,
    // a reference to the locally kept file.
    const auto local = QCoro::waitFor(f.w.app->localMedia().save("JPEGBYTES", "offline.jpg"));
    QVERIFY(local);
    page->mediaSection()->setMedia({*local}, {});
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("已重新提交，待处室领导审批")));
    // The upload happens as part of submitting, once for the one local photo, before the notice
    // itself is sent.
    QCOMPARE(f.w.count("POST", "/upload/single"), 1);
    const QList<FakeRequest> puts = f.w.server.requests("PUT", "/api/safety/assessment/33");
    QCOMPARE(puts.size(), 1);
    // The local reference is replaced by the address the upload returned; the server could do
    // nothing with a path on this device.
    QCOMPARE(jr::parse(puts.first().body)["photos"], Json::array({"/uploads/up1.jpg"}));
}

// A notice sent while its photo uploads would go without it: refused until the upload is in.
void AssessmentFormPageTest::waitsForItsPhotosToUpload()
{
    Form f;
    QTemporaryDir dir;
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    QVERIFY(image.save(path, "JPEG"));
    // Keeps the upload unfinished for as long as the first submission is being tried.
    auto gate = FakeGate::create();
    f.w.server.on("POST", "/api/upload/single", FakeResponse::json(ok(R"({"url":"/uploads/up1.jpg"})")).heldBy(gate));
    f.w.server.on("POST", "/api/safety/assessment", FakeResponse::json(ok("{}")));
    AssessmentFormPage* page = f.open();
    Form::choose(page, 8);
    page->titleField()->setText(QStringLiteral("标题一"));
    // The picker's answer is queued beforehand, because the click on "pickPhotos" asks for it.
    f.w.platform.filePicker.answers << QList<FilePicker::Picked>{FilePicker::Picked{path, QStringLiteral("p.jpg"), 0}};
    // A QCoro task starts running at once and goes on until it first has to wait, so the choice of
    // source is already open on the next line. The task is kept, as it ends only with the upload.
    QCoro::Task<void> pick = page->mediaSection()->addMedia();
    f.w.topEntry()->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"))->click();
    QVERIFY(f.w.waitUntil([&] { return f.w.count("POST", "/upload/single") == 1; }));
    // The request is out but unanswered: the section counts one upload under way, which is what
    // makes the submission wait.
    QCOMPARE(page->mediaSection()->uploading(), 1);
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("照片上传中，请稍候")));
    QVERIFY(f.writes().isEmpty());

    gate->open();
    // Returns when the picking and its upload are over, so the photo is in the list from here on.
    QCoro::waitFor(std::move(pick));
    QCOMPARE(page->photos(), QStringList{"/uploads/up1.jpg"});
    // The same click now goes through, with nothing to enter again, and the body carries the
    // uploaded address.
    page->submitButton()->click();
    QVERIFY(f.w.snackReads(QStringLiteral("已提交，待处室领导审批")));
    QCOMPARE(jr::parse(f.writes().first().body)["photos"], Json::array({"/uploads/up1.jpg"}));
}

// An id beyond the integer range, a text or a fraction is no person to choose: never listed,
// never sent as -1.
void AssessmentFormPageTest::personsWithoutAUsableIdAreNotListed()
{
    Form f;
    // 18446744073709551615 is 2^64 - 1 and would turn into -1 if forced into a signed 64-bit id.
    // "9" is a text and 9.5 a fraction; neither is converted to 9. Only 21 is usable.
    f.w.server.on("GET", "/api/inspection/all-users",
                  FakeResponse::json(ok(R"([{"id":18446744073709551615,"name":"溢出","role":"driver"},
                      {"id":"9","name":"文本","role":"driver"},{"id":9.5,"name":"小数","role":"driver"},
                      {"id":21,"name":"李师傅","role":"driver"}])")));
    AssessmentFormPage* page = f.open();
    QVERIFY(page);
    QStringList listed;
    for (int i = 0; i < page->personBox()->count(); ++i)
        listed << page->personBox()->itemText(i);
    QCOMPARE(listed, QStringList{"李师傅（driver）"});
    // The first -1 is the id looked for, the second is findData's answer for "not found".
    QCOMPARE(page->personBox()->findData(qint64(-1)), -1);
}

// Tab walks the form's controls, 被考核人 among them, and never stops on the page's frame.
void AssessmentFormPageTest::tabStopsAreControls()
{
    Form f;
    AssessmentFormPage* page = f.open();
    QVERIFY(page);
    // Keyboard focus moves only within an active window, so the window is activated and waited for
    // before the walk.
    QApplication::setActiveWindow(f.w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.w.window.get()));
    const QList<QWidget*> stops = testsupport::tabWalk(f.w.window.get());
    // Checked on its own, since the loop below would also pass if the walk missed the person box
    // or found no stops.
    QVERIFY(stops.contains(page->personBox()));
    for (QWidget* stop : stops)
        QVERIFY2(!testsupport::isFrameStop(stop), qPrintable(testsupport::describeWidget(stop)));
}

VARDELO_TEST_MAIN(AssessmentFormPageTest)
#include "assessment_form_page_test.moc"
