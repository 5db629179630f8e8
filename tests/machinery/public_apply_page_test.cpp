/*
 * Runs the public vehicle application form against a fake server, from the first request for
 * vehicle types to the dialog after a submit. Each test builds its own world, opens the page
 * through the router, fills the fields by their names and then awaits or holds the coroutine
 * returned by submit. Results are read from what a user or the server would see: snack messages,
 * dialogs, the router's location and the recorded request bodies. Server answers must be in place
 * before the action that asks for them, and a submit that succeeds stays pending until its dialog
 * is closed.
 */
#include "widgets/ui/form_submit.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_form_helpers.h"
#include "settings/cost_centers.h"
#include "core/spawn.h"
#include "pages/machinery/machinery_form_parts.h"
#include "pages/machinery/apply_page.h"
#include "widgets/cost_center_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"

#include <QCheckBox>
#include <QLabel>

using namespace machinerytest;

namespace {

// The server's types in its own order, not sorted.
const QByteArray kPublicTypes = R"({"code":200,"data":["装载机","挖掘机","Alpha",25]})";

// A visitor (nobody signed in unless a test says so) on the public form, routed above
// "/start". "Now" is Monday 2025-03-03 10:00.
struct PublicApplyWorld : MachineryFormWorld {
    // Without a token the world is signed out. The types and their status can be replaced by a
    // test, since the page asks for them as soon as it opens. The answers are registered here,
    // while the page is created later in open(), so no request can come before its answer.
    explicit PublicApplyWorld(std::optional<QString> token = std::nullopt, const QByteArray& types = kPublicTypes,
                              int typesStatus = 200)
        : MachineryFormWorld(token,
                             {RouteDef::page(QStringLiteral("/machinery/public-apply"),
                                             [](const PageContext& ctx) -> QWidget* { return new PublicApplyPage(ctx); })},
                             QSize(640, 1900))
    {
        // The expected dates, 2025-03-05 to 2025-03-06, and the lead-time message depend on this
        // fixed day. With the real clock the outcome would change with the day of the run.
        Clock::setNow(QDateTime(QDate(2025, 3, 3), QTime(10, 0)));
        // One cost centre is enough: typing "2566" finds it, and the posted body then carries
        // number and name joined as "2566000100 运输队".
        CostCenters::setTable({{QStringLiteral("2566000100"), QStringLiteral("运输队")}});
        server.on("GET", route("/machinery/public-vehicle-types"), FakeResponse::json(types, typesStatus));
        server.on("POST", route("/machinery/public-apply"),
                  FakeResponse::json(okEnvelope(R"({"id":31,"application_no":"JX2025030331"})")));
        // A handler and not a fixed answer, because the reply depends on the file sent: a.jpg has
        // to come back as /uploads/a.jpg for the body comparison.
        server.onHandler("POST", route("/upload/single"), [](const FakeRequest& r) { return machineryUploadAnswer(r); });
    }
    // The table is set through a static call and is not held by this object, so it has to be put
    // back here or it would carry over into the next world.
    ~PublicApplyWorld() { CostCenters::reset(); }

    // The form once its type list has been answered.
    PublicApplyPage* open()
    {
        // Returns null when the route gives another page, the type request does not come or the
        // world does not settle. Callers check the result with QVERIFY before using it. A failing
        // type answer still counts as a request, so the page opens in that case too.
        router->push(QStringLiteral("/machinery/public-apply"));
        auto* page = qobject_cast<PublicApplyPage*>(router->currentPage());
        // The cast is tested first, so a wrong page fails at once without waiting. Settling comes
        // last, since a request being counted does not yet mean that the page has handled its
        // answer.
        if (!page || !waitUntil([&] { return count("/machinery/public-vehicle-types") == 1; }) || !settle())
            return nullptr;
        return page;
    }

    // Everything a submit asks for (see fillRequirements), but for what `breaks` names:
    // "name", "phone", "department" are left blank.
    void fillExcept(QWidget* page, const QStringList& breaks = {})
    {
        // Looks up one key in the list of things to leave out. An empty list means a form that is
        // ready to send.
        const auto has = [&](const char* b) { return breaks.contains(QLatin1String(b)); };
        // The blank values are partly whitespace, two spaces here and a tab for the department, so
        // a check for an empty string alone would not catch them. The valid name has spaces around
        // it: " 李四 " must be posted as "李四" while the field keeps what was typed.
        type(page, "姓名", has("name") ? "  " : " 李四 ");
        type(page, "手机号", has("phone") ? "" : "13900000001");
        type(page, "所属部门", has("department") ? "\t" : "机电科");
        // The same list is passed on, because keys not tested above, such as "type", "start" or
        // "partyB", have to take effect there.
        fillRequirements(page, "所需车型", breaks);
    }
    void addPicture(PublicApplyPage* page, const QString& name)
    {
        // The picker's answer is queued before the gallery is opened, as the pick takes it from
        // this queue. Calling this once per picture also fixes the order of the paths in
        // briefing_files.
        platform.filePicker.answers << QList<FilePicker::Picked>{{picture(name), name}};
        testsupport::outcomeOf(page->sections()->addFromGallery());
    }

    // Counts what reached the server, so a size of 0 shows that a check stopped the submit before
    // anything was sent.
    QList<FakeRequest> applications() const { return server.requests("POST", route("/machinery/public-apply")); }
    QStringList comboEntries(QWidget* page, const QString& name) const
    {
        // Writes each entry as text=value, so a mismatch between the two shows up: the number 25
        // from the server must become "25=25". A combo box that is not found gives an empty list
        // just like one without entries, so a test expecting no entries has to check separately
        // that the field is there.
        QStringList out;
        auto* combo = named<QComboBox>(page, name);
        for (int i = 0; combo && i < combo->count(); ++i)
            out << combo->itemText(i) + "=" + combo->itemData(i).toString();
        return out;
    }
};

} // namespace

// Qt Test runs each slot once per row of the function with the same name and the suffix _data. A
// new world is built inside the slot, so no row sees the requests, snacks or field values of
// another.
class PublicApplyPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visitorFieldsInOrder_data();
    void visitorFieldsInOrder();
    void typesThatCannotBeOffered_data();
    void typesThatCannotBeOffered();
    void submitChecksInOrder_data();
    void submitChecksInOrder();
    void postsTheExactBody_data();
    void postsTheExactBody();
    void successDialogThenTheFormCloses_data();
    void successDialogThenTheFormCloses();
    void failureKeepsEveryValue_data();
    void failureKeepsEveryValue();
    void runningUploadHoldsTheSubmitBack();
};

void PublicApplyPageTest::visitorFieldsInOrder_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed out") << false;
    // Even a signed-in user types the details: nothing is taken from the sign-in.
    QTest::newRow("signed in") << true;
}

// Checks the layout by vertical position on the page, then the initial state of the fields, for a
// visitor and for a signed-in user alike.
void PublicApplyPageTest::visitorFieldsInOrder()
{
    QFETCH(bool, signedIn);
    PublicApplyWorld w(signedIn ? std::optional<QString>("tok") : std::nullopt);
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("用车申请"));
    const QStringList names{"姓名", "手机号", "所属部门", "所需车型", "申请类型", "紧急程度", "费供",
                            "开始日期", "开始时间", "结束日期", "结束时间", "作业用途", "作业地点", "现场监护人",
                            "作业点海拔", "是否涉及危险作业", "是否现场交底", "备注", "拍照", "相册"};
    // Starts below zero so that a first field at the very top still passes. The comparison allows
    // equal heights, since fields such as a date and its time may share a row.
    int lastY = -1;
    for (const QString& name : names) {
        QWidget* field = PublicApplyWorld::named(page, name);
        // isVisibleTo asks whether the field would show if the page were shown, so a hidden
        // section is noticed whatever the state of the window.
        QVERIFY2(field && field->isVisibleTo(page), qPrintable(name));
        const int y = field->mapTo(page, QPoint(0, 0)).y();
        QVERIFY2(y >= lastY, qPrintable(name));
        lastY = y;
    }
    // The cost centre sits between the phone and the department.
    const int costY = page->costCenterPicker()->mapTo(page, QPoint(0, 0)).y();
    // The picker is reached through its accessor and not by a name in the list above, so its place
    // is checked separately against its two neighbours.
    QVERIFY(costY > PublicApplyWorld::named(page, "手机号")->mapTo(page, QPoint(0, 0)).y());
    QVERIFY(costY < PublicApplyWorld::named(page, "所属部门")->mapTo(page, QPoint(0, 0)).y());
    // After the loop lastY holds the position of 相册, the last name in the list, so the button has
    // to be below the whole form.
    QVERIFY(page->submitButton()->mapTo(page, QPoint(0, 0)).y() > lastY);

    // Empty, never prefilled, without icons; only the department has a hint.
    for (const char* name : {"姓名", "手机号", "所属部门"}) {
        auto* field = PublicApplyWorld::named<MachineryTextField>(page, name);
        QVERIFY(field);
        // In the signed-in row this is what shows that the account's details were not copied into
        // the form.
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->iconName(), QString());
    }
    QCOMPARE(PublicApplyWorld::named<QLineEdit>(page, "姓名")->placeholderText(), QString());
    QCOMPARE(PublicApplyWorld::named<QLineEdit>(page, "所属部门")->placeholderText(), QString("如：运输队、机电科"));
    // No banner.
    for (NoticeBox* box : page->findChildren<NoticeBox*>())
        QVERIFY(!box->isVisibleTo(page));

    // The types as received, each its own value; 甲供 from the start.
    QCOMPARE(w.comboEntries(page, "所需车型"), (QStringList{"装载机=装载机", "挖掘机=挖掘机", "Alpha=Alpha", "25=25"}));
    // No entry is selected at first, so the placeholder can show and a submit without a choice can
    // be told apart from one with the first type chosen.
    QCOMPARE(PublicApplyWorld::named<QComboBox>(page, "所需车型")->currentIndex(), -1);
    QCOMPARE(PublicApplyWorld::named<QComboBox>(page, "所需车型")->placeholderText(), QString("请选择车型"));
    QCOMPARE(PublicApplyWorld::named<QComboBox>(page, "费供")->currentText(), QString("甲供"));
    // The label and the code behind it are both checked, as the body posts "party_a" and not the
    // text 甲供.
    QCOMPARE(page->sections()->feeProvider(), QString("party_a"));
}

// Three ways to end up without types: a good answer with an empty list, a refusal inside an HTTP
// 200 envelope, and a 502 whose body is not even JSON. The page has to look the same in each.
void PublicApplyPageTest::typesThatCannotBeOffered_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty list") << 200 << QByteArray(R"({"code":200,"data":[]})");
    QTest::newRow("server refuses") << 200 << QByteArray(R"({"code":500,"msg":"服务器错误"})");
    QTest::newRow("http failure") << 502 << QByteArray("bad gateway");
}

void PublicApplyPageTest::typesThatCannotBeOffered()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    PublicApplyWorld w(std::nullopt, answer, status);
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    // Only the hint; no notice, nothing reported.
    QCOMPARE(w.comboEntries(page, "所需车型"), QStringList());
    // Tells an empty combo box from a missing one, which the empty entry list above cannot do.
    QVERIFY(page->vehicleTypeField()->isVisibleTo(page));
    QCOMPARE(page->vehicleTypeField()->combo()->placeholderText(), QString("请选择车型"));
    for (NoticeBox* box : page->findChildren<NoticeBox*>())
        QVERIFY(!box->isVisibleTo(page));
    QVERIFY(w.snacks.isEmpty());

    // There is no type to choose, so "type" is left out while the rest is filled. The submit then
    // has to get as far as the type check and stop there.
    w.fillExcept(page, {"type"});
    // The coroutine must have ended by itself. Had the submit gone through, it would still be
    // waiting for its dialog.
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.lastSnack(), QString("请选择所需车型"));
    QCOMPARE(w.applications().size(), 0);
}

void PublicApplyPageTest::submitChecksInOrder_data()
{
    QTest::addColumn<QStringList>("breaks");
    QTest::addColumn<QString>("message");
    // Each row breaks its check and the one after it: the earlier message wins.
    const auto row = [](const char* name, QStringList breaks, const char* message) {
        QTest::newRow(name) << breaks << QString(message);
    };
    // "uploading" is not something the form filler can leave blank; the test starts a held upload
    // when it sees this key. The blank name shows that the upload is checked before the fields.
    row("uploading", {"uploading", "name"}, "照片上传中，请稍候");
    row("name blank", {"name", "phone"}, "请填写申请人姓名");
    row("phone blank", {"phone", "department"}, "请填写手机号");
    row("department blank", {"department", "type"}, "请填写所属部门");
    row("no vehicle type", {"type", "start"}, "请选择所需车型");
    row("no start date", {"start", "end"}, "请选择开始日期");
    row("no end date", {"end", "purpose"}, "请选择结束日期");
    row("purpose blank", {"purpose", "location"}, "请填写作业用途");
    row("location blank", {"location", "supervisor"}, "请填写作业地点");
    row("supervisor blank", {"supervisor", "order"}, "请填写现场监护人");
    // This row and the next two are about the same start and end, so they are not combined with
    // each other. Each is paired with "partyB" and so has to win over the missing unit name.
    row("start after end", {"order", "partyB"}, "开始日期不能晚于结束日期");
    row("same day, end before start", {"backwards", "partyB"}, "结束时间必须晚于开始时间");
    row("lead time", {"leadTime", "partyB"}, "普通用车请提前一天申请；当天用车请选择加急/紧急");
    // The last check has nothing after it to be paired with, so this row breaks one thing only.
    row("party-B unit blank", {"partyB"}, "请填写乙供单位名称");
}

void PublicApplyPageTest::submitChecksInOrder()
{
    QFETCH(QStringList, breaks);
    QFETCH(QString, message);
    PublicApplyWorld w;
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    w.fillExcept(page, breaks);
    // Holds back the upload's answer until the end of the test. It is created for every row but
    // matters just in the one that uploads.
    const auto held = FakeGate::create();
    if (breaks.contains("uploading")) {
        // The held handler has to replace the immediate one before the tile is clicked, or the
        // upload could be over before the submit is tried.
        w.server.onHandler("POST", PublicApplyWorld::route("/upload/single"),
                           [held](const FakeRequest& r) { return machineryUploadAnswer(r).heldBy(held); });
        w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("slow.jpg"), "slow.jpg"}};
        page->findChild<QAbstractButton*>(QStringLiteral("galleryTile"))->click(); // as the user adds it
        // The click does not wait for the upload. Submitting before it is counted as running would
        // give the message for the blank name instead.
        QVERIFY(w.waitUntil([&] { return page->sections()->uploadsInProgress() == 1; }));
    }
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.lastSnack(), message);
    QCOMPARE(w.applications().size(), 0);
    // A refused submit must leave the page usable: not busy, still on top, and with nothing sent.
    QVERIFY(!page->isSubmitting());
    QCOMPARE(w.router->currentPage(), page);
    // Lets the held answer go before the world and its server are destroyed.
    held->open();
}

// The body is compared as text, so the order of keys, the quoting and the empty values count as
// well as the contents. The raw string pieces are joined without anything between them.
void PublicApplyPageTest::postsTheExactBody_data()
{
    QTest::addColumn<bool>("everything");
    QTest::addColumn<QString>("body");
    QTest::newRow("every field, photos, hazardous") << true
        << QString(R"({"applicant_name":"李四","applicant_phone":"13900000001","applicant_dept":"机电科",)"
                   R"("vehicle_type":"挖掘机","cost_center":"2566000100 运输队","application_type":"long_term",)"
                   R"("work_purpose":"挖掘基坑","work_location":"矿区A区","work_altitude":"3500m",)"
                   R"("site_supervisor":"张建国","scheduled_start":"2025-03-05 07:30",)"
                   R"("scheduled_end":"2025-03-06 18:00","urgency":"urgent","is_hazardous":"1",)"
                   R"("briefing_method":"现场交底","briefing_files":["/uploads/a.jpg","/uploads/b.jpg"],)"
                   R"("fee_provider":"party_a","fee_provider_name":""})");
    // Fields left alone are still sent, with their defaults: "" for text, [] for the photos, "0"
    // for hazardous, "normal" and "short_term" for the choices. The start time is 08:00 where the
    // full row picks 07:30.
    QTest::newRow("the least, fee provider untouched") << false
        << QString(R"({"applicant_name":"李四","applicant_phone":"13900000001","applicant_dept":"机电科",)"
                   R"("vehicle_type":"挖掘机","cost_center":"","application_type":"short_term",)"
                   R"("work_purpose":"挖掘基坑","work_location":"矿区A区","work_altitude":"",)"
                   R"("site_supervisor":"张建国","scheduled_start":"2025-03-05 08:00",)"
                   R"("scheduled_end":"2025-03-06 18:00","urgency":"normal","is_hazardous":"0",)"
                   R"("briefing_method":"","briefing_files":[],"fee_provider":"party_a","fee_provider_name":""})");
}

void PublicApplyPageTest::postsTheExactBody()
{
    QFETCH(bool, everything);
    QFETCH(QString, body);
    PublicApplyWorld w;
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    w.fillExcept(page);
    if (everything) {
        // The typed digits narrow the list, and the first match is taken. Typing alone is not
        // relied on to make a choice.
        QTest::keyClicks(page->costCenterPicker()->field(), "2566");
        page->costCenterPicker()->choose(0);
        PublicApplyWorld::choose(page, "申请类型", "长期用车");
        PublicApplyWorld::choose(page, "紧急程度", "加急");
        // Changes the start time: the expected start becomes 07:30 while the end stays at 18:00.
        w.pickTime(page, true, QTime(7, 30));
        // The spaces around the altitude must be gone in the body, which expects "3500m".
        PublicApplyWorld::type(page, "作业点海拔", " 3500m ");
        PublicApplyWorld::named<QCheckBox>(page, "是否涉及危险作业")->setChecked(true);
        // A remark is typed before the on-site briefing is ticked. The expected briefing_method is
        // "现场交底", so the ticked box wins over the text and 电话交底 appears nowhere in the body.
        PublicApplyWorld::type(page, "备注", "电话交底");
        PublicApplyWorld::named<QCheckBox>(page, "是否现场交底")->setChecked(true);
        w.addPicture(page, "a.jpg");
        w.addPicture(page, "b.jpg");
    }
    const auto apiCalls = [&] {
        int n = 0;
        for (const FakeRequest& r : w.server.requests())
            n += r.path.startsWith("/api/") ? 1 : 0;
        return n;
    };
    // Taken after the photos have been added, since their uploads are requests as well. From here
    // on the submit may add exactly one call, the application itself.
    const int callsBefore = apiCalls();
    // The task is kept and not awaited yet: it ends only after the dialog is closed, and the
    // dialog has to be clicked from here. Waiting for it at this point would never return.
    QCoro::Task<void> task = page->submit();
    QVERIFY(w.waitUntil([&] { return qobject_cast<ModalDialog*>(w.top()) != nullptr; }));
    QCOMPARE(w.applications().size(), 1);
    QCOMPARE(QString::fromUtf8(w.applications().last().body), body);
    // No sign-in is needed and nothing cached is asked for again.
    QVERIFY(w.applications().last().header("Authorization").isEmpty());
    QCOMPARE(apiCalls(), callsBefore + 1);
    qobject_cast<ModalDialog*>(w.top())->findChild<QPushButton*>()->click();
    QCoro::waitFor(task);
}

// Just an object with a non-empty application_no gives a number to show, and a numeric one is
// turned into text, 4711 into "4711". A list, a plain text, null and an empty number still count
// as success, with the number lines left out.
void PublicApplyPageTest::successDialogThenTheFormCloses_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("number"); // empty: no number lines
    QTest::addColumn<bool>("beside");    // closed by a click beside it, not by "知道了"
    QTest::newRow("number, 知道了") << QByteArray(R"({"application_no":"JX2025030331"})") << "JX2025030331" << false;
    QTest::newRow("number, beside") << QByteArray(R"({"application_no":"JX2025030331"})") << "JX2025030331" << true;
    QTest::newRow("numeric number") << QByteArray(R"({"application_no":4711})") << "4711" << false;
    QTest::newRow("data a list") << QByteArray(R"(["JX1"])") << "" << false;
    QTest::newRow("data a text, beside") << QByteArray(R"("JX1")") << "" << true;
    QTest::newRow("no data") << QByteArray("null") << "" << false;
    QTest::newRow("empty number") << QByteArray(R"({"application_no":""})") << "" << false;
}

void PublicApplyPageTest::successDialogThenTheFormCloses()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, number);
    QFETCH(bool, beside);
    PublicApplyWorld w;
    // Takes the place of the answer set by the world's constructor, so each row decides what the
    // successful submit returns.
    w.server.on("POST", PublicApplyWorld::route("/machinery/public-apply"), FakeResponse::json(okEnvelope(data)));
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    w.fillExcept(page);
    QCoro::Task<void> task = page->submit();
    QVERIFY(w.waitUntil([&] { return qobject_cast<ModalDialog*>(w.top()) != nullptr; }));
    auto* dialog = qobject_cast<ModalDialog*>(w.top());
    QCOMPARE(dialog->title(), QString("申请已提交"));
    // Collects the visible, non-empty labels other than the title. Comparing the whole list also
    // shows that nothing extra appears: without a number the single line "调度室将尽快处理。" must remain.
    QStringList lines;
    for (QLabel* l : dialog->panel()->findChildren<QLabel*>())
        if (l->isVisibleTo(dialog) && !l->text().isEmpty() && l->text() != dialog->title())
            lines << l->text();
    QStringList expected{"调度室将尽快处理。"};
    if (!number.isEmpty())
        expected << "申请编号：" + number << "请截图保存，便于后续查询。";
    QCOMPARE(lines, expected);
    const QList<QPushButton*> buttons = dialog->panel()->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->text(), QString("知道了"));
    // The form waits for the dialog.
    QCOMPARE(w.router->currentPage(), page);
    // The point is in the dialog's own coordinates, close to its top left corner and so outside
    // the panel. Closing it this way must lead to the same end as the button.
    if (beside)
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(buttons[0], Qt::LeftButton);
    // Waits for the submit to end after the dialog has closed. The form was pushed above "/start",
    // so leaving it brings that location back.
    QCoro::waitFor(task);
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/start"; }));
    QVERIFY(w.snacks.isEmpty());
}

// Both rows are refusals inside an HTTP 200 answer. A message from the server is put after the
// prefix, giving "提交失败: 车型已停用"; without one the prefix stands alone.
void PublicApplyPageTest::failureKeepsEveryValue_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("server's message") << 200 << QByteArray(R"({"code":400,"msg":"车型已停用"})") << "提交失败: 车型已停用";
    // The service's own fallback already says it: not twice.
    QTest::newRow("no message") << 200 << QByteArray(R"({"code":500})") << "提交失败";
}

void PublicApplyPageTest::failureKeepsEveryValue()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    PublicApplyWorld w;
    w.server.on("POST", PublicApplyWorld::route("/machinery/public-apply"), FakeResponse::json(answer, status));
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    w.fillExcept(page);
    // A failed submit opens no dialog, so the coroutine can be run to its end here without a
    // click.
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.lastSnack(), message);
    QCOMPARE(w.router->currentPage(), page);
    QVERIFY(!page->isSubmitting());
    QVERIFY(page->submitButton()->isEnabled());
    // The spaces are still there: trimming applies to the body that is sent and must not rewrite
    // what the user typed.
    QCOMPARE(PublicApplyWorld::named<QLineEdit>(page, "姓名")->text(), QString(" 李四 "));
    QCOMPARE(page->vehicleTypeField()->code(), QString("挖掘机"));
    QCOMPARE(page->sections()->startDate(), std::optional<QDate>(QDate(2025, 3, 5)));
    // Resent as it was.
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    const QList<FakeRequest> sent = w.applications();
    // Two requests with identical bodies show that the first failure neither blocked the second
    // submit nor changed a value.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].body, sent[0].body);
}

void PublicApplyPageTest::runningUploadHoldsTheSubmitBack()
{
    PublicApplyWorld w;
    PublicApplyPage* page = w.open();
    QVERIFY(page);
    // Everything is filled, so the running upload is the one thing left that can stop the submit.
    w.fillExcept(page);
    const auto held = FakeGate::create();
    w.server.onHandler("POST", PublicApplyWorld::route("/upload/single"),
                       [held](const FakeRequest& r) { return machineryUploadAnswer(r).heldBy(held); });
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("slow.jpg"), "slow.jpg"}};
    // Picked as the 相册 tile picks, through the form's kit.
    UploadSource* gallery = nullptr;
    // The page may have several upload sources, so the right one is found by the name of the
    // control it belongs to. Calling it directly gives a task that can be awaited later, which a
    // click on the tile would not.
    for (UploadSource* source : page->findChildren<UploadSource*>())
        if (source->control()->objectName() == u"galleryTile")
            gallery = source;
    QVERIFY(gallery);
    QCoro::Task<void> upload = gallery->pickFromDisk();
    QVERIFY(w.waitUntil([&] { return page->sections()->uploadsInProgress() == 1; }));
    // The photo would otherwise go missing from the application without a word.
    QVERIFY(!page->submitButton()->isEnabled());
    // Submit is called directly although the button is disabled, to show that the method checks
    // for uploads itself and does not depend on the button.
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.lastSnack(), QString("照片上传中，请稍候"));
    QCOMPARE(w.applications().size(), 0);

    // The gate has to be opened before the upload is awaited, or the wait would never end.
    held->open();
    QCoro::waitFor(upload);
    QVERIFY(page->submitButton()->isEnabled());
    QCoro::Task<void> task = page->submit();
    QVERIFY(w.waitUntil([&] { return w.applications().size() == 1; }));
    const Json body = jr::parse(w.applications().last().body);
    // The finished photo is in the body exactly once, under the path the server gave it.
    QCOMPARE(QString::fromStdString(body["briefing_files"].dump()), QString(R"(["/uploads/slow.jpg"])"));
    QVERIFY(w.waitUntil([&] { return qobject_cast<ModalDialog*>(w.top()) != nullptr; }));
    // Closes the success dialog so that the pending submit can finish before the world is
    // destroyed.
    qobject_cast<ModalDialog*>(w.top())->findChild<QPushButton*>()->click();
    QCoro::waitFor(task);
}

VARDELO_TEST_MAIN(PublicApplyPageTest)
#include "public_apply_page_test.moc"
