/*
 * Drives the admin user list and its add dialog with mouse, keyboard and widget calls against a
 * fake server, and checks what is shown, which requests go out and when the list is fetched again.
 * UserPageFixture registers the default answers, opens the page and waits for the list to settle;
 * a test that needs another answer registers it on the same server before the step that fetches.
 * The server's request log is the main evidence: queries() turns it into one string per list
 * fetch, which tells a cached list from a fresh one. Tests that open the page build their own
 * fixture.
 */
#include "support/test_main.h"

#include "admin/admin_page_helpers.h"
#include "pages/admin/add_user_dialog.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/icon_button.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace admintest;

namespace {

// Covers the unit and phone cases: 1 has a department, 2 a null department with a shop and an
// empty phone, 3 neither unit and a role without a label, 4 an empty department beside a shop.
// Several tests rely on these ids and names.
const QByteArray kUserPageUsers = R"([
    {"id":1,"name":"管理员","phone":"13800000006","role":"admin","dept_name":"信息中心"},
    {"id":2,"name":"运维甲","phone":"","role":"ops","dept_name":null,"shop_name":"甲修理厂"},
    {"id":3,"name":"无名","phone":"139","role":"visitor"},
    {"id":4,"name":"空部门","phone":"137","role":"driver","dept_name":"","shop_name":"乙修理厂"}])";

// Ids differ from combo positions, so a body carrying an index instead of an id would not match:
// the second shop sits at index 2 but has id 8.
const QByteArray kUserPageDepartments = R"([{"id":4,"name":"运输处"},{"id":5,"name":"机修车间"}])";
const QByteArray kUserPageShops = R"([{"id":7,"name":"甲修理厂"},{"id":8,"name":"乙修理厂"}])";

// page stays null until open() has run, and the helpers below dereference it, so open() comes
// first.
struct UserPageFixture {
    AdminPageWorld w{QStringLiteral("admin")};
    UserManagementPage* page = nullptr;

    // Answers are registered before the page opens, because opening it already fetches the list. A
    // later on() for the same method and path takes over, which is how tests switch to a failure
    // or back.
    explicit UserPageFixture(const QByteArray& users = kUserPageUsers)
    {
        w.server.on("GET", "/api/admin/users", FakeResponse::json(ok(users)));
        w.server.on("GET", "/api/admin/departments", FakeResponse::json(ok(kUserPageDepartments)));
        w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kUserPageShops)));
    }

    bool open()
    {
        // Can be called again after the page was popped; page then points to the new instance.
        page = w.open<UserManagementPage>("/admin/users");
        // The null check comes first because shown() dereferences page.
        return page && shown();
    }

    bool shown()
    {
        // Waits for both the store and the view, since a finished fetch may not have reached the
        // view yet. The filter is read on each poll, so the wait follows a filter that was just
        // changed. A failed list also counts as shown: only Loading is waited out.
        return w.waitUntil([this] {
            const auto& q = w.store->read(adminUsersProvider(page->filter()));
            return !q.isFetching() && page->listView()->state() != AsyncView::State::Loading;
        });
    }

    QStringList queries() const
    {
        QStringList out;
        for (const FakeRequest& r : w.server.requests("GET", "/api/admin/users"))
            out << (r.target.contains('?') ? r.query.toString(QUrl::FullyDecoded) : QStringLiteral("<none>"));
        return out;
    }

    int rowOf(qint64 id) const
    {
        for (int r = 0; r < page->model()->rowCount(); ++r)
            if (page->model()->user(r).id == id)
                return r;
        // An id that is not listed gives -1, from which no valid index can be made, so callers
        // pass ids that are in the current list.
        return -1;
    }

    void clickAction(qint64 id)
    {
        const QModelIndex index = page->model()->index(rowOf(id));
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the table. actionRect() narrows the row to its action area.
        const QRect rect = UserListView::actionRect(page->table()->visualRect(index));
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    AddUserDialog* openDialog()
    {
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        // The click may not bring up the dialog at once, so this polls the top entry; on a timeout
        // the caller gets null.
        if (!w.waitUntil([this] { return qobject_cast<AddUserDialog*>(w.topEntry()) != nullptr; }))
            return nullptr;
        auto* dialog = qobject_cast<AddUserDialog*>(w.topEntry());
        // The department and shop boxes depend on these two lists. A fetch that failed is over as
        // well, so this also works when neither list can load; settle() then lets the dialog take
        // in the results.
        w.waitUntil([&] { return !w.store->read(departmentsProvider).isFetching() && !w.store->read(repairShopsProvider).isFetching(); });
        w.settle();
        return dialog;
    }

    void chooseRole(AddUserDialog* dialog, const char* code)
    {
        // Selects by the role code stored as item data, not by the label. A code that is not in
        // the box gives -1, which leaves the box without a selection.
        dialog->roleBox()->setCurrentIndex(dialog->roleBox()->findData(QString::fromLatin1(code)));
    }
};

QStringList comboItems(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class UserManagementPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roleColours_data();
    void roleColours();
    void rowsShowUnitPhoneRoleAndAction();
    void emptyAndFailureViews();
    void failedListFetchedAgainOnReturn();
    void filtersBuildTheQuery();
    void deleteAdminNeverOffered();
    void deleteRefetchesTheListOnScreen();
    void deleteFailureOnDangerSnack();
    void dialogRolesAndChoices();
    void addValidatesAndSendsTrimmed_data();
    void addValidatesAndSendsTrimmed();
    void addOnceWhileSavingAndRefreshesFilteredList();
    void addFailureKeepsEntries();
    void keyboardAloneAddsAUser();
    void listsThatCannotLoad();
    void rendersStatesAndDialog();
};

void UserManagementPageTest::roleColours_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("colour"); // a fixed hex or a palette role name
    QTest::newRow("admin") << "admin" << "danger";
    QTest::newRow("ops") << "ops" << "danger";
    QTest::newRow("dept_leader") << "dept_leader" << "#e07b3c";
    QTest::newRow("driver") << "driver" << "success";
    QTest::newRow("leader") << "leader" << "gold";
    QTest::newRow("safety_officer") << "safety_officer" << "warning";
    QTest::newRow("dispatcher") << "dispatcher" << "info";
    QTest::newRow("applicant") << "applicant" << "#9b7fd4";
    QTest::newRow("repair_shop") << "repair_shop" << "#4ea5d9";
    QTest::newRow("external_repair") << "external_repair" << "#e8943a";
    // The last two rows fix the fallback: an unknown role gets text2, and so does "Admin", because
    // codes are matched with their case.
    QTest::newRow("unknown") << "visitor" << "text2";
    QTest::newRow("case differs") << "Admin" << "text2";
}

void UserManagementPageTest::roleColours()
{
    QFETCH(QString, role);
    QFETCH(QString, colour);
    const PaletteColor c = UserManagementPage::roleColor(role);
    // Fixed colours are compared by value. name() returns lower-case "#rrggbb", so hex values in
    // the table must be lower case too.
    if (colour.startsWith('#')) {
        QCOMPARE(c.resolve().name(), colour);
        return;
    }
    // Palette colours are compared by role, which keeps the test independent of the shades in the
    // palette. A new role name in the table needs an entry here, since value() returns a default
    // ColorRole for a missing key.
    const QHash<QString, ColorRole> roles{{"danger", ColorRole::Danger}, {"success", ColorRole::Success},
                                          {"gold", ColorRole::Gold},     {"warning", ColorRole::Warning},
                                          {"info", ColorRole::Info},     {"text2", ColorRole::Text2}};
    QVERIFY(c.isRole(roles.value(colour)));
}

void UserManagementPageTest::rowsShowUnitPhoneRoleAndAction()
{
    UserPageFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.page->model()->rowCount(), 4);
    // Looks rows up by id, so the cell checks do not depend on the order, which is checked
    // separately below.
    auto cell = [&](qint64 id, int role) { return f.page->model()->index(f.rowOf(id)).data(role); };
    // The unit is the department, else the shop, else "-". Null counts as missing, so user 2 shows
    // the shop, while user 4 keeps its empty department although a shop is given.
    QCOMPARE(cell(1, UserListModel::DeptRole).toString(), QString("信息中心"));
    QCOMPARE(cell(2, UserListModel::DeptRole).toString(), QString("甲修理厂"));
    QCOMPARE(cell(3, UserListModel::DeptRole).toString(), QString("-"));
    QCOMPARE(cell(4, UserListModel::DeptRole).toString(), QString("")); // an empty department is present
    QCOMPARE(cell(2, UserListModel::PhoneRole).toString(), QString("-"));
    // A role without a label shows its raw code.
    QCOMPARE(cell(3, UserListModel::RoleLabelRole).toString(), QString("visitor"));
    QCOMPARE(cell(2, UserListModel::RoleLabelRole).toString(), QString("运维"));
    QVERIFY(!cell(1, UserListModel::CanDeleteRole).toBool());
    QVERIFY(cell(2, UserListModel::CanDeleteRole).toBool());
    // Rows read as their columns.
    QCOMPARE(cell(3, Qt::AccessibleTextRole).toString(), QString("-，无名，139，visitor"));
    QCOMPARE(f.rowOf(1), 0); // the server's order
    QCOMPARE(f.rowOf(4), 3);
    QVERIFY(!f.page->roleBox()->accessibleName().isEmpty());
    QVERIFY(!f.page->searchField()->accessibleName().isEmpty());
    QCOMPARE(f.page->addButton()->accessibleName(), QString("添加用户"));
}

void UserManagementPageTest::emptyAndFailureViews()
{
    UserPageFixture f("[]");
    QVERIFY(f.open());
    // An empty list is a successful result with its own label, not an error.
    QVERIFY(f.page->findChild<QLabel*>("usersEmpty")->isVisible());
    f.w.server.on("GET", "/api/admin/users", FakeResponse::json(R"({"code":500})"));
    // A new answer on the server changes nothing until something fetches. Invalidating the
    // provider without naming a filter makes the list on screen load again.
    f.w.store->invalidate(adminUsersProvider);
    QVERIFY(f.w.waitUntil([&] { return f.page->listView()->state() == AsyncView::State::Error; }));
    // The answer carries no msg, so the page's own text is shown; failedListFetchedAgainOnReturn
    // covers an answer with one.
    QCOMPARE(f.page->listView()->errorText(), QString("获取用户列表失败"));
    QVERIFY(f.page->listView()->retryButton()->isVisible());
    f.w.server.on("GET", "/api/admin/users", FakeResponse::json(ok(kUserPageUsers)));
    QTest::mouseClick(f.page->listView()->retryButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.page->listView()->state() == AsyncView::State::Data; }));
    QCOMPARE(f.page->model()->rowCount(), 4);
}

void UserManagementPageTest::failedListFetchedAgainOnReturn()
{
    UserPageFixture f;
    // Replaces the fixture's answer before the first fetch, so the page opens straight into the
    // failure.
    f.w.server.on("GET", "/api/admin/users", FakeResponse::json(R"({"code":403,"msg":"无权查看"})"));
    QVERIFY(f.open());
    QCOMPARE(f.page->listView()->errorText(), QString("无权查看"));
    // The old page pointer must not be used after this; the next open() sets it again.
    f.w.router->pop();
    f.w.settle();
    f.w.server.on("GET", "/api/admin/users", FakeResponse::json(ok(kUserPageUsers)));
    QVERIFY(f.open());
    QCOMPARE(f.page->listView()->state(), AsyncView::State::Data);
    // One failed fetch and one on return: a failure is not kept in the cache as a good list would
    // be.
    QCOMPARE(f.queries().size(), 2);
}

void UserManagementPageTest::filtersBuildTheQuery()
{
    UserPageFixture f;
    QVERIFY(f.open());
    QVERIFY(!f.page->clearButton()->isVisible());
    // "全部角色" has to stay at index 0, which is selected below to drop the role. "管理员" can be
    // filtered for here, though the add dialog does not offer it.
    QCOMPARE(comboItems(f.page->roleBox()),
             (QStringList{"全部角色", "驾驶员", "修理厂", "科级审批", "管理员", "处室领导", "运维", "安全员",
                          "车辆调度员", "工程机械申请", "外部车辆报修"}));

    // Typing alone does not filter; Enter applies the trimmed text.
    f.page->searchField()->setText(" 张三 ");
    // Gives an unwanted fetch time to reach the log before its absence is checked.
    f.w.settle();
    QCOMPARE(f.queries(), QStringList{"<none>"});
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QVERIFY(f.shown());
    QVERIFY(f.page->clearButton()->isVisible());

    // Adds to the keyword already applied, so the next query holds both.
    f.page->roleBox()->setCurrentIndex(f.page->roleBox()->findData(QStringLiteral("repair_shop")));
    QVERIFY(f.shown());
    // "全部角色" drops the role key; the close icon empties the field and the keyword.
    f.page->roleBox()->setCurrentIndex(0);
    QVERIFY(f.shown());
    QTest::mouseClick(f.page->clearButton(), Qt::LeftButton);
    QVERIFY(f.shown());
    QVERIFY(f.page->searchField()->text().isEmpty());
    QVERIFY(!f.page->clearButton()->isVisible());
    // Equal filters share one cached member: the last two are shown from the cache.
    QCOMPARE(f.queries(), (QStringList{"<none>", "keyword=张三", "role=repair_shop&keyword=张三"}));

    // An Enter on blanks is no keyword.
    f.page->searchField()->setText("   ");
    // The spaces are trimmed away, which leaves a filter equal to a default one.
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QVERIFY(f.shown());
    QCOMPARE(f.page->filter(), UserFilter{});
}

void UserManagementPageTest::deleteAdminNeverOffered()
{
    UserPageFixture f;
    QVERIFY(f.open());
    f.clickAction(1); // the lock
    f.w.settle();
    QVERIFY(f.w.topEntry() == nullptr);
    // The Delete key acts on the current row, so the admin's row is made current to try the
    // keyboard path as well as the click.
    f.page->table()->setCurrentIndex(f.page->model()->index(f.rowOf(1)));
    QTest::keyClick(f.page->table(), Qt::Key_Delete);
    f.w.settle();
    QVERIFY(f.w.topEntry() == nullptr);
}

void UserManagementPageTest::deleteRefetchesTheListOnScreen()
{
    UserPageFixture f;
    f.w.server.on("DELETE", "/api/admin/users/2", FakeResponse::json(R"({"code":200,"msg":"已删除"})"));
    QVERIFY(f.open());
    // A filtered list is on screen; the unfiltered one is cached too.
    f.page->searchField()->setText("运维");
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QVERIFY(f.shown());
    // The fake answers by path whatever the query, so user 2 is still listed under the keyword.
    f.clickAction(2);
    QVERIFY(f.w.waitUntil([&] { return qobject_cast<ConfirmDialog*>(f.w.topEntry()) != nullptr; }));
    auto* confirm = qobject_cast<ConfirmDialog*>(f.w.topEntry());
    // The text must name the user, so that a wrong row would be noticed before confirming.
    bool textShown = false;
    for (QLabel* l : confirm->findChildren<QLabel*>())
        textShown = textShown || l->text() == "删除用户「运维甲」？\n此操作不可恢复。";
    QVERIFY(textShown);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // count() is given the path without the /api prefix that on() and requests() use.
    QVERIFY(f.w.waitUntil([&] { return f.w.count("DELETE", "/admin/users/2") == 1; }));
    // The third fetch follows the unfiltered one and the keyword one.
    QVERIFY(f.w.waitUntil([&] { return f.queries().size() == 3; }));
    QCOMPARE(f.queries().last(), QString("keyword=运维")); // the list on screen, at once
    f.w.settle();
    QVERIFY(f.w.snacks.isEmpty()); // no message after a delete
    // The unfiltered list was dropped too: clearing the keyword fetches it afresh.
    QTest::mouseClick(f.page->clearButton(), Qt::LeftButton);
    QVERIFY(f.shown());
    // Had the unfiltered list stayed cached, clearing the keyword would have shown it without the
    // fourth fetch, as in filtersBuildTheQuery.
    QCOMPARE(f.queries(), (QStringList{"<none>", "keyword=运维", "keyword=运维", "<none>"}));
}

void UserManagementPageTest::deleteFailureOnDangerSnack()
{
    UserPageFixture f;
    // No msg here either, so the fallback "删除失败" is expected.
    f.w.server.on("DELETE", "/api/admin/users/3", FakeResponse::json(R"({"code":400})"));
    QVERIFY(f.open());
    f.page->table()->setCurrentIndex(f.page->model()->index(f.rowOf(3)));
    QTest::keyClick(f.page->table(), Qt::Key_Delete);
    QVERIFY(f.w.waitUntil([&] { return qobject_cast<ConfirmDialog*>(f.w.topEntry()) != nullptr; }));
    QTest::mouseClick(qobject_cast<ConfirmDialog*>(f.w.topEntry())->confirmButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.w.snacks.contains("删除失败"); }));
    QVERIFY(f.w.currentSnack());
    // Samples the rendered snack near its left edge, halfway down. This only proves that the spot
    // is not the plain surface colour.
    QVERIFY(f.w.currentSnack()->grab().toImage().pixelColor(6, f.w.currentSnack()->height() / 2) != AppColors::surface());
    QCOMPARE(f.queries().size(), 1); // the list is left as it was
}

void UserManagementPageTest::dialogRolesAndChoices()
{
    UserPageFixture f;
    QVERIFY(f.open());
    AddUserDialog* dialog = f.openDialog();
    QVERIFY(dialog);
    // "管理员" is left out, so no administrator can be added from this dialog.
    QCOMPARE(comboItems(dialog->roleBox()), (QStringList{"驾驶员", "修理厂", "科级审批", "运维", "处室领导", "安全员",
                                                         "车辆调度员", "工程机械申请", "外部车辆报修"}));
    QCOMPARE(dialog->roleBox()->currentData().toString(), QString("driver"));
    QCOMPARE(comboItems(dialog->departmentBox()), (QStringList{"不指定部门", "运输处", "机修车间"}));
    // The shop section appears only once the repair_shop role is chosen; the default role is
    // driver.
    QVERIFY(!dialog->shopSection()->isVisible());
    f.chooseRole(dialog, "repair_shop");
    QVERIFY(dialog->shopSection()->isVisible());
    QCOMPARE(comboItems(dialog->shopBox()), (QStringList{"请选择修理厂", "甲修理厂", "乙修理厂"}));
    // The casts give the list one element type, without which the loop could not deduce it.
    for (QWidget* field : {static_cast<QWidget*>(dialog->nameField()), static_cast<QWidget*>(dialog->phoneField()),
                           static_cast<QWidget*>(dialog->roleBox()), static_cast<QWidget*>(dialog->departmentBox()),
                           static_cast<QWidget*>(dialog->shopBox())})
        QVERIFY(!field->accessibleName().isEmpty());
    // A click beside the dialog closes it like 取消.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(f.w.waitUntil([&] { return f.w.topEntry() == nullptr; }));
}

void UserManagementPageTest::addValidatesAndSendsTrimmed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("steps"); // role codes chosen in turn, "shop" picks the second shop
    QTest::addColumn<QString>("department"); // chosen name, or empty
    QTest::addColumn<QString>("refusal");   // snack text, or empty when sent
    QTest::addColumn<QByteArray>("body");
    // Refused rows leave the body empty, as it is never compared. A name of only spaces counts as
    // blank.
    QTest::newRow("blank name") << "   " << "139" << QStringList() << "" << "请输入姓名" << QByteArray();
    QTest::newRow("shop role without shop") << "王五" << "" << QStringList{"repair_shop"} << "" << "请选择修理厂"
                                            << QByteArray();
    // Ids that were not chosen are sent as null rather than left out, and a blank phone as an
    // empty string.
    QTest::newRow("trimmed, empty phone, no ids")
        << " 张三 " << "  " << QStringList() << "" << ""
        << QByteArray(R"({"name":"张三","phone":"","role":"driver","repair_shop_id":null,"department_id":null})");
    // "shop" selects 乙修理厂, hence id 8, and 机修车间 has id 5.
    QTest::newRow("shop account with department")
        << "李四" << " 139 " << QStringList{"repair_shop", "shop"} << "机修车间" << ""
        << QByteArray(R"({"name":"李四","phone":"139","role":"repair_shop","repair_shop_id":8,"department_id":5})");
    // Leaving the shop role drops the chosen shop, so repair_shop_id is null again.
    QTest::newRow("shop cleared by another role")
        << "赵六" << "137" << QStringList{"repair_shop", "shop", "dispatcher"} << "" << ""
        << QByteArray(R"({"name":"赵六","phone":"137","role":"dispatcher","repair_shop_id":null,"department_id":null})");
    // Returning to the shop role does not bring the earlier shop back, so the add is refused.
    QTest::newRow("shop cleared, back to shop role")
        << "赵六" << "137" << QStringList{"repair_shop", "shop", "leader", "repair_shop"} << "" << "请选择修理厂"
        << QByteArray();
}

void UserManagementPageTest::addValidatesAndSendsTrimmed()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QStringList, steps);
    QFETCH(QString, department);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, body);
    UserPageFixture f;
    f.w.server.on("POST", "/api/admin/users/add", FakeResponse::json(R"({"code":200,"msg":"添加成功"})"));
    QVERIFY(f.open());
    AddUserDialog* dialog = f.openDialog();
    QVERIFY(dialog);
    dialog->nameField()->setText(name);
    dialog->phoneField()->setText(phone);
    // Order matters, because changing the role clears the shop. Index 0 of the shop box is the
    // prompt, which makes index 2 the second shop.
    for (const QString& step : steps) {
        if (step == "shop")
            dialog->shopBox()->setCurrentIndex(2);
        else
            f.chooseRole(dialog, qPrintable(step));
    }
    if (!department.isEmpty())
        dialog->departmentBox()->setCurrentIndex(dialog->departmentBox()->findText(department));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    if (!refusal.isEmpty()) {
        // A refusal is decided in the dialog: a snack appears, nothing is posted and the dialog
        // stays open.
        QVERIFY(f.w.waitUntil([&] { return f.w.snacks.contains(refusal); }));
        QCOMPARE(f.w.count("POST", "/admin/users/add"), 0);
        QCOMPARE(f.w.topEntry(), dialog);
        return;
    }
    QVERIFY(f.w.waitUntil([&] { return f.w.topEntry() == nullptr; }));
    const auto sent = f.w.server.requests("POST", "/api/admin/users/add");
    QCOMPARE(sent.size(), 1);
    // The expected text is parsed and dumped again, so its spacing does not affect the comparison.
    QCOMPARE(QString::fromUtf8(sent[0].body), QString::fromUtf8(jr::dump(jr::parse(body))));
    f.w.settle();
    QVERIFY(f.w.snacks.isEmpty()); // the server's message is not shown
}

void UserManagementPageTest::addOnceWhileSavingAndRefreshesFilteredList()
{
    UserPageFixture f;
    // The gate holds the answer back, which keeps the dialog in its saving state until open() is
    // called.
    const auto added = FakeGate::create();
    f.w.server.on("POST", "/api/admin/users/add", FakeResponse::json(R"({"code":200})").heldBy(added));
    QVERIFY(f.open());
    f.page->roleBox()->setCurrentIndex(f.page->roleBox()->findData(QStringLiteral("driver")));
    QVERIFY(f.shown());
    AddUserDialog* dialog = f.openDialog();
    dialog->nameField()->setText("张三");
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QVERIFY(!dialog->addButton()->isEnabled());
    QCOMPARE(dialog->addButton()->text(), QString("..."));
    // Both further attempts must come before the gate opens. The disabled button stops the click,
    // but Enter arrives through the name field and has to be ignored separately.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    added->open();
    QVERIFY(f.w.waitUntil([&] { return f.w.topEntry() == nullptr; }));
    QCOMPARE(f.w.count("POST", "/admin/users/add"), 1);
    // The filtered list on screen is fetched again at once.
    QVERIFY(f.w.waitUntil([&] { return f.queries().size() == 3; }));
    // Only the list on screen is fetched again; the unfiltered one is not requested a second time
    // here.
    QCOMPARE(f.queries(), (QStringList{"<none>", "role=driver", "role=driver"}));
}

void UserManagementPageTest::keyboardAloneAddsAUser()
{
    UserPageFixture f;
    f.w.server.on("POST", "/api/admin/users/add", FakeResponse::json(R"({"code":200})"));
    QVERIFY(f.open());
    // Tab to 添加用户, Enter: the dialog opens with the keys in its name field.
    f.page->addButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.page->addButton(), Qt::Key_Return);
    QVERIFY(f.w.waitUntil([&] { return qobject_cast<AddUserDialog*>(f.w.topEntry()) != nullptr; }));
    auto* dialog = qobject_cast<AddUserDialog*>(f.w.topEntry());
    // Focus may arrive after the dialog has become the top entry, so it is waited for.
    QVERIFY(f.w.waitUntil([&] { return QApplication::focusWidget() == dialog->nameField(); }));
    dialog->nameField()->setText(QStringLiteral("张三"));
    // Enter in a field adds, as 添加 does; the keys return to 添加用户 when the dialog closes.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QVERIFY(f.w.waitUntil([&] { return f.w.topEntry() == nullptr; }));
    QCOMPARE(f.w.count("POST", "/admin/users/add"), 1);
    QCOMPARE(QApplication::focusWidget(), f.page->addButton());
}

void UserManagementPageTest::addFailureKeepsEntries()
{
    UserPageFixture f;
    f.w.server.on("POST", "/api/admin/users/add", FakeResponse::json(R"({"code":400})"));
    QVERIFY(f.open());
    AddUserDialog* dialog = f.openDialog();
    dialog->nameField()->setText("张三");
    dialog->phoneField()->setText("138");
    f.chooseRole(dialog, "leader");
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.w.snacks.contains("添加失败"); }));
    // Lets a late close or refetch happen before checking that neither did.
    f.w.settle();
    QCOMPARE(f.w.topEntry(), dialog);
    // The button leaves its "..." state, so the same entries can be sent again.
    QVERIFY(dialog->addButton()->isEnabled());
    QCOMPARE(dialog->addButton()->text(), QString("添加"));
    QCOMPARE(dialog->nameField()->text(), QString("张三"));
    QCOMPARE(dialog->phoneField()->text(), QString("138"));
    QCOMPARE(dialog->roleBox()->currentData().toString(), QString("leader"));
    // Nothing was added, so the list is not fetched again.
    QCOMPARE(f.queries().size(), 1);
}

void UserManagementPageTest::listsThatCannotLoad()
{
    UserPageFixture f;
    f.w.server.on("GET", "/api/admin/departments", FakeResponse::json(R"({"code":500})"));
    f.w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(R"({"code":500})"));
    f.w.server.on("POST", "/api/admin/users/add", FakeResponse::json(R"({"code":200})"));
    QVERIFY(f.open());
    AddUserDialog* dialog = f.openDialog();
    // A department is optional, so the box stays usable with just its first entry when the list
    // fails.
    QCOMPARE(comboItems(dialog->departmentBox()), QStringList{"不指定部门"});
    QVERIFY(dialog->departmentBox()->isVisible());
    f.chooseRole(dialog, "repair_shop");
    // Without shops there is nothing to choose, so the box is hidden, yet the role still requires
    // a shop and the add is refused.
    QVERIFY(!dialog->shopBox()->isVisible());
    dialog->nameField()->setText("王五");
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.w.snacks.contains("请选择修理厂"); }));
    // Other roles can still be added.
    f.chooseRole(dialog, "driver");
    // The dialog stayed open after the refusal, so the name typed earlier is sent with the new
    // role.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.w.topEntry() == nullptr; }));
    QCOMPARE(f.w.count("POST", "/admin/users/add"), 1);
}

// The states a user may meet, as pictures in the test output (tests/admin's *.png).
void UserManagementPageTest::rendersStatesAndDialog()
{
    UserPageFixture f("[]");
    QVERIFY(f.open());
    // Checks only that a picture was made; no pixels are compared.
    QVERIFY(!f.w.snapshot("admin_users_empty").isEmpty());
    f.w.server.on("GET", "/api/admin/users", FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})"));
    f.w.store->invalidate(adminUsersProvider);
    QVERIFY(f.w.waitUntil([&] { return f.page->listView()->state() == AsyncView::State::Error; }));
    f.w.snapshot("admin_users_failure");
    // The add button works while the list is in its error state.
    AddUserDialog* dialog = f.openDialog();
    f.chooseRole(dialog, "repair_shop");
    f.w.settle();
    // The whole content fits: nothing of the shop choice is cut off.
    QVERIFY(dialog->shopBox()->isVisible());
    // visibleRegion() leaves out what the parent widgets clip, so a bounding box of full height
    // and width means that the box is shown whole.
    QVERIFY(dialog->shopBox()->visibleRegion().boundingRect().height() == dialog->shopBox()->height());
    QVERIFY(dialog->shopBox()->visibleRegion().boundingRect().width() == dialog->shopBox()->width());
    f.w.snapshot("admin_users_add_dialog");
}

// The test class is declared in a .cpp file, so its moc output has to be included here for
// Q_OBJECT to link.
VARDELO_TEST_MAIN(UserManagementPageTest)
#include "user_management_page_test.moc"
