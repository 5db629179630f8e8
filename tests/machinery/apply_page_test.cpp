/*
 * Drives the machinery application form through its widgets against a fake server, a set clock and
 * scripted file picks, then checks what the user sees and what is posted. A test that needs the
 * page builds an ApplyWorld, calls open(), fills the form and awaits submit(); the outcome is read
 * from the last snack bar, the recorded requests and the router's current page. Slots ending in
 * _data supply rows for the slot of the same name. Server answers can be replaced in mid-test to
 * play failures, and a gate holds an answer back so that the state in between can be checked.
 */
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_form_helpers.h"
#include "theme/app_theme.h"
#include "settings/cost_centers.h"
#include "navigation/router.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/machinery/apply_page.h"
#include "pages/machinery/machinery_form_parts.h"
#include "providers/repair_provider.h"
#include "widgets/cost_center_picker.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace machinerytest;

namespace {

// Types out of order, repeated and empty: the choice offers each once, in code-unit order.
const QByteArray kApplyVehicles =
    R"({"code":200,"data":[{"id":1,"plate_number":"蒙K1","vehicle_type":"装载机"},)"
    R"({"id":2,"plate_number":"蒙K2","vehicle_type":"挖掘机"},{"id":3,"plate_number":"蒙K3","vehicle_type":""},)"
    R"({"id":4,"plate_number":"蒙K4","vehicle_type":"挖掘机"},{"id":5,"plate_number":"蒙K5","vehicle_type":"Zeta"},)"
    R"({"id":6,"plate_number":"蒙K6","vehicle_type":"alpha"},{"id":7,"plate_number":"蒙K7"}]})";

// The applicant of the fixture (or nobody), the form routed, a one-entry cost-centre table.
// "Now" is Monday 2025-03-03 10:00 unless a test moves it.
struct ApplyWorld : MachineryFormWorld {
    // The answers registered here are defaults. A test replaces one by registering the same route
    // again after construction, and before open() where the page asks for it on opening. Passing
    // std::nullopt as the token gives a world with nobody signed in.
    explicit ApplyWorld(std::optional<QString> token = QStringLiteral("tok"), const QByteArray& vehicles = kApplyVehicles)
        : MachineryFormWorld(token,
                             {RouteDef::page(QStringLiteral("/machinery/apply"),
                                             [](const PageContext& ctx) -> QWidget* { return new ApplyPage(ctx); })},
                             QSize(640, 1900))
    {
        // The pickers' first and last day and the lead-time rules are counted from this clock. A
        // test that wants another moment must set it after building the world, because this line
        // overwrites whatever was set before.
        Clock::setNow(QDateTime(QDate(2025, 3, 3), QTime(10, 0)));
        // The table is static and so outlives the world; the destructor has to reset it, or the
        // next test would start with this entry.
        CostCenters::setTable({{QStringLiteral("2566000100"), QStringLiteral("运输队")}});
        server.on("GET", route("/vehicles"), FakeResponse::json(vehicles));
        // The msg differs on purpose from the page's own success text, so that postsTheFilledForm
        // can tell which of the two is shown.
        server.on("POST", route("/machinery/apply"),
                  FakeResponse::json(R"({"code":200,"msg":"服务器已受理","data":{"id":12}})"));
        // A handler rather than a fixed answer, because the path returned depends on the file
        // sent: a.jpg comes back as /uploads/a.jpg.
        server.onHandler("POST", route("/upload/single"), [](const FakeRequest& r) { return machineryUploadAnswer(r); });
    }
    ~ApplyWorld() { CostCenters::reset(); }

    // The page once its vehicle list has settled and the prefill has run.
    ApplyPage* open()
    {
        // Gives nullptr when the route shows another page or the list does not settle, so callers
        // must QVERIFY the result before using it. A failed list counts as settled too:
        // vehicleTypesWithoutAList opens the page on a 500.
        router->push(QStringLiteral("/machinery/apply"));
        auto* page = qobject_cast<ApplyPage*>(router->currentPage());
        if (!page || !settled(store->read(vehicleListProvider)))
            return nullptr;
        return page;
    }

    // Everything a submit asks for (see fillRequirements), but for what `breaks` names:
    // "applicant" leaves the prefilled fields alone, "department", "name", "phone" are left blank.
    void fillExcept(ApplyPage* page, const QStringList& breaks = {})
    {
        // Names this function does not look for have no effect here. "start", "type" or "partyB"
        // are left to fillRequirements, and "uploading" is set up by submitChecksInOrder itself.
        const auto has = [&](const char* b) { return breaks.contains(QLatin1String(b)); };
        if (!has("applicant")) {
            // The blanks are three spaces, one space and an empty text, so the submit checks must
            // treat a field of spaces like an empty one.
            type(page, "申请部门", has("department") ? "   " : "运输队");
            type(page, "申请人姓名", has("name") ? " " : "测试用户");
            type(page, "申请人电话", has("phone") ? "" : "13800000009");
        }
        fillRequirements(page, "车辆类型", breaks);
    }
    void fill(ApplyPage* page) { fillExcept(page); }

    void addPicture(ApplyPage* page, const QString& name, int width = 400)
    {
        // Each entry in answers serves one pick, and with none queued the pick counts as
        // cancelled. Waiting for the outcome means the upload has ended, well or badly, when this
        // returns; a test that holds the upload behind a gate therefore can't use this helper.
        platform.filePicker.answers << QList<FilePicker::Picked>{{picture(name, width), name}};
        testsupport::outcomeOf(page->sections()->addFromGallery());
    }

    // Holds each POST that reached the fake server, the transport's own retries included, so the
    // count can exceed the number of submits.
    QList<FakeRequest> applications() const { return server.requests("POST", route("/machinery/apply")); }
    // Needs at least one application: last() on an empty list is invalid, so callers compare the
    // count first.
    Json lastBody() const { return jr::parse(applications().last().body); }
};

} // namespace

// Qt Test runs the private slots in the order declared here, calls X_data() before X(), and runs
// X() once per row. A slot ending in _data is not run as a test of its own, so renaming one of a
// pair silently parts a test from its rows.
class ApplyPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFieldInOrderByItsName();
    void fieldIcons_data();
    void fieldIcons();
    void prefillFromTheSignedInUser_data();
    void prefillFromTheSignedInUser();
    void vehicleTypesWithoutAList_data();
    void vehicleTypesWithoutAList();
    void pickersOpenOnTheirDays();
    void pickersOpenOnWhatTheyPick();
    void submitChecksInOrder_data();
    void submitChecksInOrder();
    void scheduleRules_data();
    void scheduleRules();
    void postsTheFilledForm();
    void sentValuesFollowTheSwitches_data();
    void sentValuesFollowTheSwitches();
    void failureKeepsEveryValue_data();
    void failureKeepsEveryValue();
    void photosAddRemoveAndFail();
    void runningUploadKeepsSubmitDisabled();
    void resendAfterALostAnswerKeepsTheKey();
    void snapshots();
};

// Checks the form as it stands right after opening: order on screen, the choices with their codes,
// and the preset values. The other tests rely on these defaults, for instance on 18:00 as the end
// time.
void ApplyPageTest::everyFieldInOrderByItsName()
{
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("用车申请"));
    // Top to bottom, each found once by its label without " *".
    const QStringList names{"申请部门", "申请人姓名", "申请人电话", "车辆类型", "申请类型", "紧急程度", "费供",
                            "开始日期", "开始时间", "结束日期", "结束时间", "作业用途", "作业地点", "现场监护人",
                            "作业点海拔", "是否涉及危险作业", "是否现场交底", "备注", "拍照", "相册"};
    // Starts below zero so that a first field at y = 0 passes.
    int lastY = -1;
    for (const QString& name : names) {
        // This w is the widget and hides the world of the same name until the end of the loop
        // body.
        QWidget* w = ApplyWorld::named(page, name);
        QVERIFY2(w && w->isVisibleTo(page), qPrintable(name));
        const int y = w->mapTo(page, QPoint(0, 0)).y();
        // Equal heights pass, so fields may stand side by side in one row; a field that sits
        // higher than the one named before it fails.
        QVERIFY2(y >= lastY, qPrintable(name));
        lastY = y;
    }
    // The unit field exists from the start and is merely hidden, so tests can look it up before 乙供
    // is chosen. isVisibleTo(page) asks whether it would show if the page did, whatever the state
    // of the window.
    QVERIFY(ApplyWorld::named(page, "乙供单位"));
    QVERIFY(!ApplyWorld::named(page, "乙供单位")->isVisibleTo(page));
    QVERIFY(page->costCenterPicker()->isVisibleTo(page));
    QVERIFY(page->submitButton()->mapTo(page, QPoint(0, 0)).y() > lastY);
    QCOMPARE(page->submitButton()->text(), QString("提交申请"));

    // The choices: codes behind labels, the hint while nothing is chosen.
    const auto entries = [&](const QString& name) {
        // Writes each entry as "label=code", so one comparison covers the text shown, the value
        // sent and the order.
        QStringList out;
        auto* combo = ApplyWorld::named<QComboBox>(page, name);
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i) + "=" + combo->itemData(i).toString();
        return out;
    };
    QCOMPARE(entries("申请类型"), (QStringList{"短期用车=short_term", "长期用车=long_term"}));
    QCOMPARE(entries("紧急程度"), (QStringList{"普通=normal", "加急=urgent", "紧急=emergency"}));
    QCOMPARE(entries("费供"), (QStringList{"甲供=party_a", "乙供=party_b"}));
    // Seven vehicles give four entries: the second 挖掘机 is dropped, and the empty and the absent
    // type add nothing. By code unit "Z" (0x5A) comes before "a" (0x61), then 挖 (U+6316), then 装
    // (U+88C5); a comparison that ignores case would put alpha first.
    QCOMPARE(entries("车辆类型"), (QStringList{"Zeta=Zeta", "alpha=alpha", "挖掘机=挖掘机", "装载机=装载机"}));
    for (const QString& name : {"费供", "车辆类型"}) {
        // Index -1 is what makes a combo box show its placeholder. It also means the user has to
        // choose, where 申请类型 and 紧急程度 start on their first entry.
        QCOMPARE(ApplyWorld::named<QComboBox>(page, name)->currentIndex(), -1);
        QCOMPARE(ApplyWorld::named<QComboBox>(page, name)->placeholderText(), QString("请选择"));
    }
    QCOMPARE(ApplyWorld::named<QComboBox>(page, "申请类型")->currentText(), QString("短期用车"));
    QCOMPARE(ApplyWorld::named<QComboBox>(page, "紧急程度")->currentText(), QString("普通"));
    QVERIFY(!page->noVehiclesNotice()->isVisibleTo(page));

    // Dates read their labels, times their first values; 乙供 shows the unit field.
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "开始日期")->text(), QString("开始日期"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束日期")->text(), QString("结束日期"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "开始时间")->text(), QString("08:00"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束时间")->text(), QString("18:00"));
    // A listener hears the value after the caption; a date not chosen yet is the caption alone.
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "开始日期")->accessibleName(), QString("开始日期"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "开始时间")->accessibleName(), QString("开始时间 08:00"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束时间")->accessibleName(), QString("结束时间 18:00"));
    ApplyWorld::choose(page, "费供", "乙供");
    QVERIFY(ApplyWorld::named(page, "乙供单位")->isVisibleTo(page));
    QCOMPARE(ApplyWorld::named<QLineEdit>(page, "乙供单位")->placeholderText(), QString("请输入乙供单位名称"));
}

void ApplyPageTest::fieldIcons_data()
{
    // The labels go in as the form shows them, with " *" on required fields, so the icon must be
    // found by a word inside the label and not by the whole text.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::newRow("部门") << "申请部门 *" << "business";
    QTest::newRow("姓名") << "申请人姓名 *" << "badge";
    QTest::newRow("电话") << "申请人电话 *" << "phone";
    QTest::newRow("用途") << "作业用途 *" << "assignment";
    QTest::newRow("地点") << "作业地点 *" << "location_on";
    QTest::newRow("海拔") << "作业点海拔" << "terrain";
    QTest::newRow("交底") << "交底方式" << "menu_book";
    QTest::newRow("编号") << "内部编号" << "directions_car";
    // A label without a known word falls back to "edit".
    QTest::newRow("no key word") << "现场监护人 *" << "edit";
    QTest::newRow("备注") << "备注" << "edit";
    // The text names 地点 first, yet phone wins: 电话 is tried before 地点. Reordering the list would
    // change the icon of such labels.
    QTest::newRow("two key words: the list's order") << "地点电话" << "phone";
}

void ApplyPageTest::fieldIcons()
{
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QCOMPARE(machineryFieldIcon(label), icon);
    // The right name is not enough; it must also be one that AppIcons has a glyph for.
    QVERIFY2(AppIcons::hasGlyph(icon), qPrintable(icon));
}

void ApplyPageTest::prefillFromTheSignedInUser_data()
{
    QTest::addColumn<bool>("signedIn");
    // Raw JSON, quotes included, which keeps two cases apart: two quote characters mean a
    // department that is present but empty, while no bytes at all mean the key is left out.
    QTest::addColumn<QByteArray>("deptName"); // JSON value; empty: absent
    QTest::addColumn<QStringList>("fields");  // department, name, phone
    QTest::newRow("with a department") << true << QByteArray(R"("一号车队")")
                                       << QStringList{"一号车队", "测试用户", "13800000009"};
    QTest::newRow("without a department") << true << QByteArray() << QStringList{"", "测试用户", "13800000009"};
    QTest::newRow("empty department") << true << QByteArray(R"("")") << QStringList{"", "测试用户", "13800000009"};
    QTest::newRow("signed out") << false << QByteArray() << QStringList{"", "", ""};
}

// Follows the prefilled values from the signed-in user to the posted body. Rows without a
// department submit twice, first refused and then sent after one is typed; the signed-out row
// stops at the empty fields.
void ApplyPageTest::prefillFromTheSignedInUser()
{
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, deptName);
    QFETCH(QStringList, fields);
    ApplyWorld w(signedIn ? std::optional<QString>("tok") : std::nullopt);
    // Makes sure the row starts from what it claims, since empty fields would otherwise prove
    // little.
    if (!signedIn)
        QVERIFY(!w.store->read(authProvider).state().isLoggedIn);
    // The prefill runs when the page opens, so the user with the department must be in the store
    // by then: replace the answer, invalidate the provider, wait for the new user. The wait asks
    // whether deptName is present, not what it holds, so the "empty department" row gets through
    // as well.
    if (!deptName.isEmpty()) {
        w.server.on("GET", ApplyWorld::route("/auth/userinfo"),
                    FakeResponse::json(okEnvelope(R"({"id":7,"name":"测试用户","phone":"13800000009",)"
                                                  R"("role":"applicant","dept_name":)" + deptName + "}")));
        w.store->invalidate(authProvider);
        QVERIFY(w.waitUntil([&] { return w.store->read(authProvider).state().user
                                         && w.store->read(authProvider).state().user->deptName; }));
    }
    ApplyPage* page = w.open();
    QVERIFY(page);
    const QStringList shown{ApplyWorld::named<QLineEdit>(page, "申请部门")->text(),
                            ApplyWorld::named<QLineEdit>(page, "申请人姓名")->text(),
                            ApplyWorld::named<QLineEdit>(page, "申请人电话")->text()};
    QCOMPARE(shown, fields);
    QCOMPARE(ApplyWorld::named<QLineEdit>(page, "申请部门")->placeholderText(), QString("自动填入所属部门"));
    QCOMPARE(ApplyWorld::named<QLineEdit>(page, "申请人姓名")->placeholderText(), QString("自动填入登录账号"));
    if (!signedIn)
        return;
    // The fields stay editable, and without a department the submit stops there until one is typed.
    w.fillExcept(page, {"applicant"});
    // The spaces around the name must be gone in the body: "  王五 " is sent as "王五".
    ApplyWorld::type(page, "申请人姓名", "  王五 ");
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    // The refused submit must leave the page usable, as the second one goes through the same form
    // with just the department added.
    if (fields[0].isEmpty()) {
        QCOMPARE(w.lastSnack(), QString("请填写申请部门"));
        QCOMPARE(w.applications().size(), 0);
        ApplyWorld::type(page, "申请部门", "运输队");
        QVERIFY(testsupport::outcomeOf(page->submit()).done);
    }
    QCOMPARE(w.applications().size(), 1);
    const Json body = w.lastBody();
    QCOMPARE(jr::qstr(body["applicant_name"].get<std::string>()), QString("王五"));
    // A typed department is expected where none was prefilled; otherwise the prefilled one must
    // arrive unchanged.
    QCOMPARE(jr::qstr(body["applicant_dept"].get<std::string>()), fields[0].isEmpty() ? QString("运输队") : fields[0]);
}

// Three ways to end up with nothing to choose: no vehicles, vehicles without a usable type, and a
// list that could not be loaded. The page treats them alike.
void ApplyPageTest::vehicleTypesWithoutAList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty list") << 200 << QByteArray(R"({"code":200,"data":[]})");
    QTest::newRow("only empty types") << 200 << QByteArray(R"({"code":200,"data":[{"id":1,"vehicle_type":""}]})");
    QTest::newRow("failed") << 500 << QByteArray(R"({"code":500,"msg":"服务器错误"})");
}

void ApplyPageTest::vehicleTypesWithoutAList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    ApplyWorld w;
    // Has to replace the default list before open(), which waits for the vehicle list to settle.
    w.server.on("GET", ApplyWorld::route("/vehicles"), FakeResponse::json(answer, status));
    ApplyPage* page = w.open();
    QVERIFY(page);
    // Waits until no fetch is under way, so that the notice is judged on the final answer.
    QVERIFY(w.waitUntil([&] { return !w.store->read(vehicleListProvider).isFetching(); }));
    QVERIFY(page->noVehiclesNotice()->isVisibleTo(page));
    QCOMPARE(page->noVehiclesNotice()->text(), QString("暂无车辆档案，请先到车辆档案录入"));
    QVERIFY(!page->vehicleTypeField()->isVisibleTo(page));
    // The combo box is hidden here, so the caption is looked for among the visible labels: the
    // notice takes the place of the field but not of its heading.
    QStringList labels;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(page))
            labels << l->text();
    QVERIFY(labels.contains("车辆类型 *"));
    // Everything else filled: the submit stops at the vehicle type.
    w.fillExcept(page, {"type"});
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.lastSnack(), QString("请选择车辆类型"));
    QCOMPARE(w.applications().size(), 0);
}

// Opened with the keys, the date picker starts on its days: the arrows move the day and Enter
// takes it; the time picker starts in its hour, and Enter there takes the time. The keys come
// back to the button that opened each.
void ApplyPageTest::pickersOpenOnWhatTheyPick()
{
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    auto* dateButton = ApplyWorld::named<QAbstractButton>(page, "开始日期");
    // Focus arrives through the event loop, hence the polling check before any key is sent; a key
    // sent too early could be lost.
    dateButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dateButton->hasFocus());
    QTest::keyClick(dateButton, Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return qobject_cast<DatePickerDialog*>(w.top()) != nullptr; }));
    auto* picker = qobject_cast<DatePickerDialog*>(w.top());
    // This is the object name QCalendarWidget gives its inner table of days. The arrow keys work
    // there, so the focus must be on it and not just somewhere in the dialog.
    QWidget* days = picker->calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    // On failure the message names the widget that holds the focus instead.
    QTRY_VERIFY2(days->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                            : QStringLiteral("nothing")));
    // From Monday 3 March, two steps right give the 5th and one step down adds a week: the 12th.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Down);
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 12));
    QTest::keyClick(days, Qt::Key_Return);
    // top() is null once no dialog is open; the chosen date is read after that.
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    QCOMPARE(page->sections()->startDate(), std::optional<QDate>(QDate(2025, 3, 12)));
    QTRY_VERIFY(dateButton->hasFocus());

    auto* timeButton = ApplyWorld::named<QAbstractButton>(page, "结束时间");
    timeButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(timeButton->hasFocus());
    QTest::keyClick(timeButton, Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return qobject_cast<TimePickerDialog*>(w.top()) != nullptr; }));
    auto* time = qobject_cast<TimePickerDialog*>(w.top());
    // The hour box must have the focus by itself, without a click. The end time starts at 18:00,
    // so one step up makes 19:00 and leaves the minutes alone.
    QTRY_VERIFY(time->hourBox()->hasFocus());
    QTest::keyClick(time->hourBox(), Qt::Key_Up);
    QTest::keyClick(time->hourBox(), Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束时间")->text(), QString("19:00"));
    QTRY_VERIFY(timeButton->hasFocus());
}

// Looks at the day, range and time a picker shows on opening, before and after a choice, and at
// cancelling, which must leave the form as it was.
void ApplyPageTest::pickersOpenOnTheirDays()
{
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    const QDate today(2025, 3, 3);
    // Returns the selected, first and last day of the picker, then cancels it. Without a dialog it
    // returns three null dates, so the comparison fails instead of the test crashing.
    const auto opened = [&](const QString& button) {
        auto* dialog = w.openDialog<DatePickerDialog>(page, button);
        if (!dialog)
            return std::make_tuple(QDate(), QDate(), QDate());
        const auto out = std::make_tuple(dialog->calendar()->selectedDate(), dialog->calendar()->minimumDate(),
                                         dialog->calendar()->maximumDate());
        dialog->cancelButton()->click();
        // The dialog must be gone before the next one is opened, or the following lookup could
        // find the old one.
        w.waitUntil([&] { return w.top() == nullptr; });
        return out;
    };
    // The range runs from today to the same day next year, both ends included.
    QCOMPARE(opened("开始日期"), std::make_tuple(today, today, QDate(2026, 3, 3)));
    // In pickDate and pickTime the flag is true for the start and false for the end.
    w.pickDate(page, true, QDate(2025, 4, 10));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "开始日期")->text(), QString("2025-04-10"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "开始日期")->accessibleName(), QString("开始日期 2025-04-10"));
    // The chosen day is selected again, while the range still hangs on today: the first day stays
    // 3 March, not 10 April.
    QCOMPARE(opened("开始日期"), std::make_tuple(QDate(2025, 4, 10), today, QDate(2026, 3, 3)));
    // The end picker opens on today even after a later start; cancelling keeps what was there.
    QCOMPARE(opened("结束日期"), std::make_tuple(today, today, QDate(2026, 3, 3)));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束日期")->text(), QString("结束日期"));
    QCOMPARE(page->sections()->startDate(), std::optional<QDate>(QDate(2025, 4, 10)));
    QCOMPARE(page->sections()->endDate(), std::optional<QDate>());

    // Times open on the stored value, 24-hour; a cancelled picker keeps it.
    auto* time = w.openDialog<TimePickerDialog>(page, "结束时间");
    QVERIFY(time);
    QCOMPARE(time->time(), QTime(18, 0));
    // Changes the dialog's value and then cancels, to prove that nothing is written back before
    // the choice is confirmed.
    time->hourBox()->setValue(6);
    time->cancelButton()->click();
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束时间")->text(), QString("18:00"));
    // The single-digit minute checks the padding: 21:05, not 21:5.
    w.pickTime(page, false, QTime(21, 5));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束时间")->text(), QString("21:05"));
    QCOMPARE(ApplyWorld::named<QAbstractButton>(page, "结束时间")->accessibleName(), QString("结束时间 21:05"));
    time = w.openDialog<TimePickerDialog>(page, "结束时间");
    QVERIFY(time);
    QCOMPARE(time->time(), QTime(21, 5));
    time->cancelButton()->click();
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
}

// The rows form a chain: the second fault of one row is mostly the first of the next, so together
// they fix the order of the checks in submit(). A new check needs a row of its own and a change to
// the row before it.
void ApplyPageTest::submitChecksInOrder_data()
{
    QTest::addColumn<QStringList>("breaks");
    QTest::addColumn<QString>("message");
    // Each row breaks its check and the one after it: the earlier message wins.
    const auto row = [](const char* name, QStringList breaks, const char* message) {
        QTest::newRow(name) << breaks << QString(message);
    };
    row("uploading", {"uploading", "department"}, "照片上传中，请稍候");
    row("department blank", {"department", "name"}, "请填写申请部门");
    row("name blank", {"name", "phone"}, "请填写申请人姓名");
    row("phone blank", {"phone", "start"}, "请填写申请人电话");
    row("no start date", {"start", "end"}, "请选择开始日期");
    row("no end date", {"end", "type"}, "请选择结束日期");
    row("no vehicle type", {"type", "purpose"}, "请选择车辆类型");
    row("purpose blank", {"purpose", "location"}, "请填写作业用途");
    row("location blank", {"location", "supervisor"}, "请填写作业地点");
    row("supervisor blank", {"supervisor", "order"}, "请填写现场监护人");
    // Paired with partyB and not with backwards, because a start date after the end date already
    // puts the end before the start. The date message must win there, which scheduleRules covers
    // as well.
    row("start after end", {"order", "partyB"}, "开始日期不能晚于结束日期");
    row("end not after start", {"backwards", "leadTime"}, "结束时间必须晚于开始时间");
    row("lead time", {"leadTime", "partyB"}, "普通用车请提前一天申请；当天用车请选择加急/紧急");
    // The last check has nothing after it to pair with, so it is broken alone.
    row("party-B unit blank", {"partyB"}, "请填写乙供单位名称");
}

void ApplyPageTest::submitChecksInOrder()
{
    QFETCH(QStringList, breaks);
    QFETCH(QString, message);
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fillExcept(page, breaks);
    // Made for all rows but used just by "uploading", where it keeps the upload's answer back so
    // that the upload is still running at the submit.
    const auto upload = FakeGate::create();
    if (breaks.contains("uploading")) {
        w.server.onHandler("POST", ApplyWorld::route("/upload/single"),
                           [upload](const FakeRequest& r) { return machineryUploadAnswer(r).heldBy(upload); });
        w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("slow.jpg"), "slow.jpg"}};
        // Clicking starts the upload without waiting for it. addPicture() would wait for an answer
        // that the gate holds until the end of the test.
        page->findChild<QAbstractButton*>(QStringLiteral("galleryTile"))->click(); // as the user adds it
        QVERIFY(w.waitUntil([&] { return page->sections()->uploadsInProgress() == 1; }));
    }
    // Calls submit() directly, past the button, which is disabled during an upload. The check
    // inside submit() is therefore tested on its own.
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.lastSnack(), message);
    QCOMPARE(w.applications().size(), 0);
    QVERIFY(!page->isSubmitting());
    QCOMPARE(w.router->currentPage(), page);
    // Lets the held upload finish before the world is torn down.
    upload->open();
}

// The rules behind the rows: the end must be later than the start, and a 普通 application must start
// tomorrow at the earliest, or the day after tomorrow once it is 20:00. 加急 and 紧急 skip the lead
// time but not the order of start and end.
void ApplyPageTest::scheduleRules_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("urgency");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("message"); // empty: sent
    const QDate d(2025, 3, 3);
    const auto at = [](QDate day, int h, int m = 0) { return QDateTime(day, QTime(h, m)); };
    const QString early = "普通用车请提前一天申请；当天用车请选择加急/紧急";
    const QString cutOff = "普通用车申请截止前一天 20:00，请改约后天或选择加急";
    const QString backwards = "结束时间必须晚于开始时间";
    // Lead time goes by calendar day and not by hours: this start is four hours and one minute
    // away and passes, while "today later at 10:00" is thirteen hours away and is refused.
    QTest::newRow("tomorrow 00:00 at 19:59") << at(d, 19, 59) << "普通" << at(d.addDays(1), 0) << at(d.addDays(1), 8) << "";
    // One minute later than the row above, and refused: the cut-off includes 20:00 itself.
    QTest::newRow("tomorrow 00:00 at 20:00") << at(d, 20, 0) << "普通" << at(d.addDays(1), 0) << at(d.addDays(1), 8) << cutOff;
    // The hour of the start does not help: 23:00 tomorrow is refused just like 00:00.
    QTest::newRow("tomorrow 23:00 at 23:59") << at(d, 23, 59) << "普通" << at(d.addDays(1), 23) << at(d.addDays(2), 8) << cutOff;
    QTest::newRow("day after 00:00 at 20:00") << at(d, 20, 0) << "普通" << at(d.addDays(2), 0) << at(d.addDays(2), 8) << "";
    QTest::newRow("day after 00:00 at 23:59") << at(d, 23, 59) << "普通" << at(d.addDays(2), 0) << at(d.addDays(2), 8) << "";
    QTest::newRow("day after 00:00 at 00:00") << at(d, 0, 0) << "普通" << at(d.addDays(2), 0) << at(d.addDays(2), 8) << "";
    QTest::newRow("today later at 10:00") << at(d, 10, 0) << "普通" << at(d, 23) << at(d.addDays(1), 8) << early;
    QTest::newRow("today 00:00 at 00:00") << at(d, 0, 0) << "普通" << at(d, 0) << at(d, 8) << early;
    // A start that has already passed today is accepted for 加急: 08:00 is sent at 15:00.
    QTest::newRow("urgent today, hour past") << at(d, 15, 0) << "加急" << at(d, 8) << at(d, 18) << "";
    QTest::newRow("emergency today after 20:00") << at(d, 21, 0) << "紧急" << at(d, 9) << at(d, 22) << "";
    QTest::newRow("same day, end earlier") << at(d, 10, 0) << "加急" << at(d.addDays(2), 10) << at(d.addDays(2), 9, 59) << backwards;
    // Equal times are refused, so the end must be strictly later.
    QTest::newRow("same day, end equal") << at(d, 10, 0) << "普通" << at(d.addDays(2), 10) << at(d.addDays(2), 10) << backwards;
    // Breaks two rules at once, same-day 普通 and an end before the start; the message about the
    // times comes first.
    QTest::newRow("backwards before the lead time") << at(d, 10, 0) << "普通" << at(d, 10) << at(d, 9) << backwards;
    QTest::newRow("start date after end date") << at(d, 10, 0) << "加急" << at(d.addDays(3), 8) << at(d.addDays(2), 18)
                                               << "开始日期不能晚于结束日期";
    // 365 days from 2025-03-03 is 2026-03-03, the last day the picker offers. The clock stands
    // past the cut-off, which matters just for a start tomorrow.
    QTest::newRow("a year ahead") << at(d, 21, 0) << "普通" << at(d.addDays(365), 8) << at(d.addDays(365), 18) << "";
}

void ApplyPageTest::scheduleRules()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, urgency);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, message);
    ApplyWorld w;
    // After the world, whose constructor sets its own time, and before open(), so that the page
    // sees this moment from the start.
    Clock::setNow(now);
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fill(page);
    ApplyWorld::choose(page, "紧急程度", urgency);
    // Replaces the dates and times that fill() chose, going through the same dialogs as the user.
    w.pickDate(page, true, start.date());
    w.pickDate(page, false, end.date());
    w.pickTime(page, true, start.time());
    w.pickTime(page, false, end.time());
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    if (!message.isEmpty()) {
        QCOMPARE(w.lastSnack(), message);
        QCOMPARE(w.applications().size(), 0);
        return;
    }
    QCOMPARE(w.applications().size(), 1);
    const Json body = w.lastBody();
    // Date and time are joined to the minute, without seconds or zone: a start tomorrow at
    // midnight is sent as "2025-03-04 00:00".
    QCOMPARE(jr::qstr(body["scheduled_start"].get<std::string>()), start.toString("yyyy-MM-dd HH:mm"));
    QCOMPARE(jr::qstr(body["scheduled_end"].get<std::string>()), end.toString("yyyy-MM-dd HH:mm"));
}

// Fills each kind of field once, optional ones included, and compares the whole posted body.
void ApplyPageTest::postsTheFilledForm()
{
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fill(page);
    ApplyWorld::type(page, "申请部门", "  运输队 ");
    // Typing the first digits narrows the list, and choose(0) takes the first match. What is sent
    // is code and name joined by a space, not the typed digits.
    QTest::keyClicks(page->costCenterPicker()->field(), "2566");
    page->costCenterPicker()->choose(0);
    ApplyWorld::choose(page, "申请类型", "长期用车");
    ApplyWorld::choose(page, "紧急程度", "加急");
    ApplyWorld::choose(page, "费供", "乙供");
    ApplyWorld::type(page, "乙供单位", " 某某机械公司 ");
    // Moves the start alone; the end keeps its preset 18:00, which shows up in scheduled_end
    // below.
    w.pickTime(page, true, QTime(7, 30));
    ApplyWorld::type(page, "作业点海拔", " 3500m ");
    ApplyWorld::named<QCheckBox>(page, "是否涉及危险作业")->setChecked(true);
    ApplyWorld::type(page, "备注", " 电话交底 ");
    w.addPicture(page, "a.jpg");
    w.addPicture(page, "b.jpg");
    QCOMPARE(page->sections()->photos(), (QStringList{"/uploads/a.jpg", "/uploads/b.jpg"}));

    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.applications().size(), 1);
    // Compared as text and not as parsed JSON, so the order of the keys, the absence of extra ones
    // and the trimming all count: " 3500m " becomes "3500m". Photos go as one comma-separated
    // string in the order added, and the remark goes as briefing_method. A new field in the body
    // has to be added here too.
    QCOMPARE(QString::fromUtf8(w.applications().last().body),
             QString(R"({"applicant_dept":"运输队","applicant_name":"测试用户","applicant_phone":"13800000009",)"
                     R"("vehicle_type":"挖掘机","application_type":"long_term","scheduled_start":"2025-03-05 07:30",)"
                     R"("scheduled_end":"2025-03-06 18:00","work_location":"矿区A区","work_altitude":"3500m",)"
                     R"("work_purpose":"挖掘基坑","site_supervisor":"张建国","is_hazardous":true,"urgency":"urgent",)"
                     R"("briefing_method":"电话交底","briefing_files":"/uploads/a.jpg,/uploads/b.jpg",)"
                     R"("cost_center":"2566000100 运输队","fee_provider":"party_b","fee_provider_name":"某某机械公司"})"));
    // Our own text, not the server's, and back to the page before.
    QCOMPARE(w.lastSnack(), QString("申请已提交"));
    // The pointer is just compared here; the page should not be used once the router has left it.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() != page; }));
}

// Each row is a list of steps replayed in order on a filled form, with the four values that must
// then be sent. Steps can repeat, which is how a switch is turned off again.
void ApplyPageTest::sentValuesFollowTheSwitches_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("sent"); // fee_provider, fee_provider_name, briefing_method, is_hazardous
    QTest::newRow("untouched") << QStringList{} << QStringList{"", "", "", "false"};
    // Going back to 甲供 hides the unit field but does not clear it, so the typed name is still sent
    // beside party_a.
    QTest::newRow("甲供 after typing a unit") << QStringList{"乙供", "unit", "甲供"}
                                              << QStringList{"party_a", "某某公司", "", "false"};
    QTest::newRow("unit typed, 乙供") << QStringList{"乙供", "unit"} << QStringList{"party_b", "某某公司", "", "false"};
    // The switch outranks the text: with on-site briefing ticked, 现场交底 is sent in place of the
    // remark.
    QTest::newRow("on-site over the remark") << QStringList{"remark", "onSite", "hazard"}
                                             << QStringList{"", "", "现场交底", "true"};
    QTest::newRow("remark alone") << QStringList{"remark"} << QStringList{"", "", "视频交底", "false"};
    // Unticking brings the remark back, so ticking must not erase what was typed.
    QTest::newRow("on-site switched off again") << QStringList{"remark", "onSite", "onSite"}
                                                << QStringList{"", "", "视频交底", "false"};
}

void ApplyPageTest::sentValuesFollowTheSwitches()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sent);
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fill(page);
    // The fee steps choose an entry and the text steps replace the text, while the two check boxes
    // are clicked and so toggled: "onSite" twice ends up off.
    for (const QString& step : steps) {
        if (step == "乙供" || step == "甲供")
            ApplyWorld::choose(page, "费供", step);
        else if (step == "unit")
            ApplyWorld::type(page, "乙供单位", "某某公司");
        else if (step == "remark")
            ApplyWorld::type(page, "备注", "视频交底");
        else if (step == "onSite")
            ApplyWorld::named<QCheckBox>(page, "是否现场交底")->click();
        else if (step == "hazard")
            ApplyWorld::named<QCheckBox>(page, "是否涉及危险作业")->click();
    }
    // The unit field shows for 乙供 and stays hidden both for 甲供 and while nothing is chosen.
    QCOMPARE(ApplyWorld::named(page, "乙供单位")->isVisibleTo(page), sent[0] == "party_b");
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.applications().size(), 1);
    const Json body = w.lastBody();
    const QStringList got{jr::qstr(body["fee_provider"].get<std::string>()),
                          jr::qstr(body["fee_provider_name"].get<std::string>()),
                          jr::qstr(body["briefing_method"].get<std::string>()),
                          body["is_hazardous"].get<bool>() ? "true" : "false"};
    QCOMPARE(got, sent);
    // Optional values left untouched are sent as empty strings rather than left out;
    // get<std::string>() would throw on a missing or null value.
    QCOMPARE(jr::qstr(body["cost_center"].get<std::string>()), QString());
    QCOMPARE(jr::qstr(body["briefing_files"].get<std::string>()), QString());
}

// These answers use the same default HTTP status as the successes, so it is the code in the body
// that marks them as refused.
void ApplyPageTest::failureKeepsEveryValue_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("server's message") << QByteArray(R"({"code":400,"msg":"该时段车辆已满"})") << "该时段车辆已满";
    // Without a msg from the server the page falls back to its own text.
    QTest::newRow("no message") << QByteArray(R"({"code":500})") << "提交失败";
}

void ApplyPageTest::failureKeepsEveryValue()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    ApplyWorld w;
    w.server.on("POST", ApplyWorld::route("/machinery/apply"), FakeResponse::json(answer));
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fill(page);
    ApplyWorld::choose(page, "紧急程度", "紧急");
    w.addPicture(page, "a.jpg");
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    // One request: a refusal the server has answered is not sent again by itself.
    QCOMPARE(w.applications().size(), 1);
    QCOMPARE(w.lastSnack(), message);
    QCOMPARE(w.router->currentPage(), page);
    QVERIFY(!page->isSubmitting());
    QVERIFY(page->submitButton()->isEnabled());
    // Both the disabled state and the spinner must be undone after a failure, or the user could
    // not try again.
    QVERIFY(!page->submitButton()->isSpinning());
    QCOMPARE(ApplyWorld::named<QLineEdit>(page, "作业地点")->text(), QString("矿区A区"));
    QCOMPARE(ApplyWorld::named<QComboBox>(page, "紧急程度")->currentText(), QString("紧急"));
    QCOMPARE(page->sections()->photos(), QStringList{"/uploads/a.jpg"});
    // Corrected and sent again: the same values go.
    w.server.on("POST", ApplyWorld::route("/machinery/apply"), FakeResponse::json(R"({"code":200})"));
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    QCOMPARE(w.applications().size(), 2);
    // Equal byte for byte, so the failed attempt has changed no value, and the photo already
    // uploaded keeps its path.
    QCOMPARE(w.applications()[0].body, w.applications()[1].body);
}

// Covers the photo list from the gallery to the tiles: shrinking, equal paths, removal, a failed
// upload, and picks that bring nothing.
void ApplyPageTest::photosAddRemoveAndFail()
{
    ApplyWorld w;
    // Both uploads answer the same path: two entries all the same.
    w.server.onHandler("POST", ApplyWorld::route("/upload/single"),
                       [](const FakeRequest& r) { return machineryUploadAnswer(r, "/uploads/same.jpg"); });
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.addPicture(page, "wide.jpg", 3000);
    w.addPicture(page, "b.jpg");
    QCOMPARE(page->sections()->photos(), (QStringList{"/uploads/same.jpg", "/uploads/same.jpg"}));
    const QList<FakeRequest> uploads = w.server.requests("POST", ApplyWorld::route("/upload/single"));
    QCOMPARE(uploads.size(), 2);
    // The 3000-pixel picture is shrunk to 1920 before it is uploaded, and what is sent decodes as
    // JPEG.
    QCOMPARE(QImage::fromData(uploads[0].uploadFileBytes(), "JPEG").width(), 1920);
    QCOMPARE(w.platform.filePicker.asked, (QList<FilePicker::Kind>{FilePicker::Kind::Image, FilePicker::Kind::Image}));

    // Tiles first, then 拍照 and 相册; "×" on the second tile leaves one entry.
    QList<MediaThumbnail*> tiles;
    // The comma expression searches again on each retry and leaves the last result in tiles for
    // the checks that follow. The tiles may appear later than the entry in photos().
    QTRY_COMPARE((tiles = page->findChildren<MediaThumbnail*>("photoTile"), tiles.size()), 2);
    for (MediaThumbnail* t : tiles)
        QCOMPARE(t->size(), QSize(80, 80));
    QWidget* camera = ApplyWorld::named(page, "拍照");
    // Left of the camera button or higher up, so the tiles may wrap onto rows of their own.
    QVERIFY(tiles[1]->mapTo(page, QPoint()).x() < camera->mapTo(page, QPoint()).x()
            || tiles[1]->mapTo(page, QPoint()).y() < camera->mapTo(page, QPoint()).y());
    auto* remove = tiles[1]->findChild<QAbstractButton*>("removeButton");
    QVERIFY(remove);
    remove->click();
    // Both entries hold the same path, so removal has to go by position; removing by value could
    // take both.
    QCOMPARE(page->sections()->photos(), QStringList{"/uploads/same.jpg"});
    QTRY_COMPARE(page->findChildren<MediaThumbnail*>("photoTile").size(), 1);

    // A failed upload adds nothing and says why; the camera gives nothing on this desktop.
    w.server.on("POST", ApplyWorld::route("/upload/single"),
                FakeResponse::json(R"({"code":500,"msg":"文件过大"})", 500));
    w.addPicture(page, "c.jpg");
    QCOMPARE(w.lastSnack(), QString("上传失败: 文件过大"));
    QCOMPARE(page->sections()->photos(), QStringList{"/uploads/same.jpg"});
    // The counter must come down after a failure as well, since the submit button stays disabled
    // while it is above zero.
    QCOMPARE(page->sections()->uploadsInProgress(), 0);
    QVERIFY(testsupport::outcomeOf(page->sections()->addFromCamera()).done);
    QCOMPARE(w.server.requests("POST", ApplyWorld::route("/upload/single")).size(), 3);
    // A cancelled pick neither.
    QVERIFY(testsupport::outcomeOf(page->sections()->addFromGallery()).done);
    QCOMPARE(w.server.requests("POST", ApplyWorld::route("/upload/single")).size(), 3);
    QCOMPARE(page->sections()->photos(), QStringList{"/uploads/same.jpg"});
}

// Runs two uploads side by side and ends them one at a time, then holds the submit itself, looking
// at the button in each state.
void ApplyPageTest::runningUploadKeepsSubmitDisabled()
{
    ApplyWorld w;
    // The second upload ends after the first.
    const auto uploadA = FakeGate::create();
    const auto uploadB = FakeGate::create();
    // The file name decides which gate holds the answer, so the test can end either upload on its
    // own.
    w.server.onHandler("POST", ApplyWorld::route("/upload/single"), [uploadA, uploadB](const FakeRequest& r) {
        return machineryUploadAnswer(r).heldBy(r.uploadFileName() == "a.jpg" ? uploadA : uploadB);
    });
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fill(page);
    QVERIFY(page->submitButton()->isEnabled());
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("a.jpg"), "a.jpg"}};
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("b.jpg"), "b.jpg"}};
    // Both start as soon as they are called; the results are kept and awaited further down, after
    // the gates are open. Waiting here would block on the first gate.
    auto first = page->sections()->addFromGallery();
    auto second = page->sections()->addFromGallery();
    QVERIFY(w.waitUntil([&] { return page->sections()->uploadsInProgress() == 2; }));
    QVERIFY(!page->submitButton()->isEnabled());
    // A real click and not submit(), since the point is that the disabled button lets nothing
    // through.
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QCOMPARE(w.applications().size(), 0);
    uploadA->open();
    // With two uploads running, the first to end must not enable the button: 2 becomes 1, and it
    // takes 0. A plain flag cleared by the first would fail here.
    QVERIFY(w.waitUntil([&] { return page->sections()->uploadsInProgress() == 1; }));
    QVERIFY(!page->submitButton()->isEnabled());
    uploadB->open();
    QVERIFY(testsupport::outcomeOf(std::move(first)).done);
    QVERIFY(testsupport::outcomeOf(std::move(second)).done);
    QCOMPARE(page->sections()->uploadsInProgress(), 0);
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->sections()->photos().size(), 2);

    // While the submit runs: disabled, spinning with "提交中...".
    const auto sent = FakeGate::create();
    w.server.on("POST", ApplyWorld::route("/machinery/apply"), FakeResponse::json(R"({"code":200})").heldBy(sent));
    // Spawned and not awaited, as the answer stays behind the gate while the button is looked at.
    spawn(page, page->submit());
    QVERIFY(w.waitUntil([&] { return page->isSubmitting(); }));
    QVERIFY(!page->submitButton()->isEnabled());
    QVERIFY(page->submitButton()->isSpinning());
    sent->open();
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() != page; }));
    // Exactly one application, so neither the earlier click nor the held submit led to another.
    QCOMPARE(w.applications().size(), 1);
}

// A photo kept on disk while offline is uploaded when the application is sent, under a name the
// server gives anew each time. The server records the application and its answer is lost; the
// user's resend carries the first attempt's key, so the server sees one application, though
// the bodies differ.
void ApplyPageTest::resendAfterALostAnswerKeepsTheKey()
{
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    w.fill(page);
    w.server.on("POST", ApplyWorld::route("/upload/single"), FakeResponse::drop());
    w.addPicture(page, "offline.jpg");
    QCOMPARE(page->sections()->photos().size(), 1);
    QVERIFY2(page->sections()->photos()[0].startsWith(QStringLiteral("local://")), qPrintable(page->sections()->photos()[0]));

    // Shared between the handler and the test: the handler counts its calls and names the files
    // stored-1, stored-2, and the test reads the count at the end.
    auto named = std::make_shared<int>(0);
    w.server.onHandler("POST", ApplyWorld::route("/upload/single"), [named](const FakeRequest& r) {
        return machineryUploadAnswer(r, QStringLiteral("/uploads/stored-%1.jpg").arg(++*named));
    });
    // The request is recorded by the fake server, but the page gets no answer and can't know
    // whether it arrived.
    w.server.on("POST", ApplyWorld::route("/machinery/apply"), FakeResponse::drop());
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    // Taken as a number and not fixed at one, so the test does not depend on how often the
    // transport retries.
    const qsizetype lost = w.applications().size(); // the transport's own retries included
    QVERIFY(lost >= 1);
    QCOMPARE(w.router->currentPage(), page);

    w.server.on("POST", ApplyWorld::route("/machinery/apply"),
                FakeResponse::json(R"({"code":200,"msg":"服务器已受理","data":{"id":12}})"));
    QVERIFY(testsupport::outcomeOf(page->submit()).done);
    const QList<FakeRequest> sent = w.applications();
    QCOMPARE(sent.size(), lost + 1);
    // One upload per submit: the photo stays local after the failed attempt and is uploaded again
    // by the resend. That is why the two bodies name different files.
    QCOMPARE(*named, 2);
    QVERIFY(sent.first().body.contains("/uploads/stored-1.jpg") && sent.last().body.contains("/uploads/stored-2.jpg"));
    // The key can't be derived from the body, which differs between the attempts; it has to be
    // kept with the form until a submit succeeds. All requests must carry it, the retries of the
    // first submit as well as the resend.
    const QByteArray key = sent.first().header("Idempotency-Key");
    QVERIFY(!key.isEmpty());
    for (const FakeRequest& r : sent)
        QCOMPARE(r.header("Idempotency-Key"), key);
    QVERIFY(w.waitUntil([&] { return w.lastSnack() == u"申请已提交"; }));
}

// Saves the empty and the filled form as pictures for a person to look at. Nothing is compared
// with a stored image; the test fails just when a picture can't be made or saved.
void ApplyPageTest::snapshots()
{
    ApplyWorld w;
    ApplyPage* page = w.open();
    QVERIFY(page);
    const QString dir = testsupport::outputDir();
    QVERIFY(w.window->grab().save(dir + "/machinery_apply_empty.png"));
    w.fill(page);
    ApplyWorld::choose(page, "费供", "乙供");
    ApplyWorld::type(page, "乙供单位", "某某机械公司");
    // The tiles load what was uploaded.
    for (const QString name : {"a.jpg", "b.jpg"}) {
        QFile f(w.picture(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Registered before the photo is added, because the tile asks for the image as soon as it
        // appears. The path is the one the upload answers with, such as /uploads/a.jpg.
        w.server.on("GET", "/uploads/" + name, FakeResponse::bytes(f.readAll(), "image/jpeg"));
        w.addPicture(page, name);
    }
    QTRY_VERIFY(page->findChildren<MediaThumbnail*>("photoTile").size() == 2);
    // Waits until each tile shows its image, or the picture could be taken while one is still
    // loading.
    for (MediaThumbnail* t : page->findChildren<MediaThumbnail*>("photoTile"))
        QTRY_COMPARE(t->content(), MediaThumbnail::Content::Image);
    QVERIFY(w.window->grab().save(dir + "/machinery_apply_filled.png"));
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, at the end of the file.
VARDELO_TEST_MAIN(ApplyPageTest)
#include "apply_page_test.moc"
