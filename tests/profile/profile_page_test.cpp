// The profile page: who is signed in and the rows each role gets, the password dialog's rules
// and its one change at a time, the palette sheet, sign-out only after a yes, and a browser
// that cannot be opened.
#include "profile/profile_helpers.h"

#include "theme/color_constants.h"
#include "settings/filing_record.h"
#include "pages/profile/my_role_template.h"
#include "pages/profile/profile_dialogs.h"
#include "pages/profile/profile_tile.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "services/preferences.h"
#include "state/store.h"
#include "utils/json_read.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/pill.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <nlohmann/json.hpp>

namespace {

using profiletest::envelope;

// Keeps the order of actionRows(), so a comparison with the result checks the sequence of the rows
// as well as which ones are there. A missing, extra or swapped row fails it.
QStringList shownTitles(ProfilePage* page)
{
    QStringList out;
    for (ProfileTile* row : page->actionRows())
        out << row->title();
    return out;
}

// A world whose user is the record given, signed in from a stored token.
bool startAs(testsupport::PageWorld& w, const QByteArray& userRecord, bool redirectBySignIn = false)
{
    // Token, user record and fallback are all in place before w.start(), because the sign-in
    // happens during start-up and signedIn() is read straight after it.
    w.platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok"));
    w.server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(envelope(userRecord)));
    // Sources a test does not care about get an empty list. Answers registered with on() still
    // win: the password tests register theirs before calling this and see them arrive.
    w.server.setFallback([](const FakeRequest&) { return FakeResponse::json(envelope("[]")); });
    testsupport::WorldOptions options = profiletest::profileWorld(QString());
    options.redirectBySignIn = redirectBySignIn; // "/login" opens once signed out
    return w.start(options) && w.signedIn();
}

// The result of the wait is dropped and the cast made again, so a dialog that never opens comes
// back as null. Callers must check the pointer before use, and the page passed in must not be
// null.
ChangePasswordDialog* openPasswordDialog(testsupport::PageWorld& w, ProfilePage* page)
{
    page->actionRow(QStringLiteral("修改密码"))->click();
    w.waitUntil([&] { return qobject_cast<ChangePasswordDialog*>(w.topEntry()); });
    return qobject_cast<ChangePasswordDialog*>(w.topEntry());
}

} // namespace

// Every test builds its own PageWorld, so server answers, storage and router start afresh each
// time. The palette, the filing record and the about settings are reached through static calls
// instead, which is why the tests that change them set them back as their last step.
class ProfilePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsWhoIsSignedIn_data();
    void showsWhoIsSignedIn();
    void passwordRules_data();
    void passwordRules();
    void oneChangeAtATimeAndAFailureKeepsTheDialog();
    void aChangeOnItsWayCannotBeDismissed_data();
    void aChangeOnItsWayCannotBeDismissed();
    void chosenPaletteRecoloursAndIsStored();
    void signsOutOnlyAfterYes_data();
    void signsOutOnlyAfterYes();
    void browserThatCannotOpenIsReported();
};

// Each row gives a raw user record and what the page must make of it. The role alone decides the
// template kind and whether the suggestions row is offered; the name decides the avatar, and
// absent optional fields leave their info rows out.
void ProfilePageTest::showsWhoIsSignedIn_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("info"); // label: value
    QTest::addColumn<bool>("suggestions");
    QTest::addColumn<MyRoleTemplate::Kind>("kind");

    // The label is asked of User::labelOf rather than written out, so the expected chip and the
    // "角色" row follow the application's own wording if it changes.
    const QString driver = User::labelOf(QStringLiteral("driver"));
    QTest::newRow("empty name, no department or shop")
        << QByteArray(R"({"id":7,"name":"","phone":"13800000007","role":"driver"})") << "?" << driver
        << QStringList{"手机号: 13800000007", "角色: " + driver} << true << MyRoleTemplate::Kind::Driver;
    // This record has both optional fields, so four info rows are expected instead of two. Its
    // name "li ming" must give a capital "L" on the avatar.
    const QString shop = User::labelOf(QStringLiteral("repair_shop"));
    QTest::newRow("department and shop")
        << QByteArray(R"({"id":7,"name":"li ming","phone":"139","role":"repair_shop","dept_name":"运输队","shop_name":"一厂"})")
        << "L" << shop << QStringList{"手机号: 139", "角色: " + shop, "归属部门: 运输队", "修理厂: 一厂"} << true
        << MyRoleTemplate::Kind::Shop;
    // "auditor" has no label of its own, so chip and info row both show the code. The page must
    // still work for such a role: it gets the management template and the suggestions row.
    QTest::newRow("unknown role shown as its code")
        << QByteArray(R"({"id":7,"name":"王五","phone":"1","role":"auditor"})") << "王" << "auditor"
        << QStringList{"手机号: 1", "角色: auditor"} << true << MyRoleTemplate::Kind::Management;
    for (const char* role : {"admin", "leader", "ops", "dept_leader"}) {
        const QString code = QString::fromLatin1(role);
        // These four roles share the management template but not the suggestions row: "ops" and
        // "dept_leader" are offered it, "admin" and "leader" are not.
        const bool offered = code == u"ops" || code == u"dept_leader";
        const QByteArray record = QByteArray(R"({"id":7,"name":"张三","phone":"1","role":")") + role + R"("})";
        QTest::newRow(role) << record << "张"
                            << User::labelOf(code) << QStringList{"手机号: 1", "角色: " + User::labelOf(code)}
                            << offered << MyRoleTemplate::Kind::Management;
    }
}

void ProfilePageTest::showsWhoIsSignedIn()
{
    QFETCH(QByteArray, user);
    QFETCH(QString, avatar);
    QFETCH(QString, chip);
    QFETCH(QStringList, info);
    QFETCH(bool, suggestions);
    QFETCH(MyRoleTemplate::Kind, kind);

    testsupport::PageWorld w;
    QVERIFY(startAs(w, user));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("我的"));
    QCOMPARE(page->findChild<QWidget*>(QStringLiteral("profileAvatar"))->accessibleName(), avatar);
    QCOMPARE(page->findChild<Pill*>(QStringLiteral("profileRoleChip"))->text(), chip);
    // The rows are rebuilt as "label: value" from their accessible texts, so the comparison covers
    // what a screen reader is told. Comparing whole lists also catches a department or shop row
    // shown for a user who has none.
    QStringList rows;
    for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("profileInfoRow")))
        rows << row->accessibleName() + QStringLiteral(": ") + row->accessibleDescription();
    QCOMPARE(rows, info);

    // The suggestions row has a fixed place between "我的口碑" and "外观". With it six titles are
    // expected, without it five.
    QStringList titles{"我的消息", "修改密码", "我的口碑"};
    if (suggestions)
        titles << "意见与建议";
    titles << "外观" << "关于";
    QCOMPARE(shownTitles(page), titles);
    QCOMPARE(page->roleTemplate()->kind(), kind);
    // Only the beginning is compared, since the version that follows the "v" changes from build to
    // build.
    QVERIFY(page->actionRow(QStringLiteral("关于"))->subtitle().startsWith(QStringLiteral("Keltor铜业 · Darvenor系统 v")));
    QCOMPARE(page->signOutButton()->accessibleName(), QString("退出登录"));
}

// The rows also fix the order of the checks: length first, then digit and letter, then the
// comparison of both entries. A row that breaks several rules expects the message of the first
// one.
void ProfilePageTest::passwordRules_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal"); // empty: sent
    QTest::newRow("six letters") << "old" << "abcdef" << "abcdef" << "密码必须包含数字";
    QTest::newRow("six digits") << "old" << "123456" << "123456" << "密码必须包含字母";
    // Six characters as typed, but only four once the blanks are gone, so the length has to be
    // measured on the trimmed text.
    QTest::newRow("six only with blanks") << "old" << " ab12 " << " ab12 " << "新密码至少6位";
    QTest::newRow("too short before the other rules") << "old" << "abc" << "xyz" << "新密码至少6位";
    // Seven characters with letters, so only the digit rule can refuse it. QChar::isDigit() would
    // accept "１", as it goes by the Unicode category; the rule therefore has to look for 0 to 9
    // itself.
    QTest::newRow("full-width digits are no digits") << "old" << "abcdef１" << "abcdef１" << "密码必须包含数字";
    // Either entry would pass alone; they differ only in the last character, so only the
    // comparison can refuse this one.
    QTest::newRow("mismatch") << "old" << "abc123" << "abc124" << "两次密码输入不一致";
    // Blanks around the new password and its confirmation go; the old one is sent as typed.
    QTest::newRow("sent") << " old pw " << "  abc123 " << "abc123  " << QString();
}

void ProfilePageTest::passwordRules()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);

    testsupport::PageWorld w;
    // The server's message is deliberately unlike the text expected below, which shows that the
    // success notice is the page's own and not the server's.
    w.server.on("POST", QStringLiteral("/api/admin/change-password"),
                FakeResponse::json(R"({"code":200,"msg":"服务器的话"})"));
    QVERIFY(startAs(w, R"({"id":7,"name":"张三","phone":"1","role":"driver"})"));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    QVERIFY(page);
    ChangePasswordDialog* dialog = openPasswordDialog(w, page);
    QVERIFY(dialog);
    QCOMPARE(dialog->newField()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog->newField()->accessibleName(), QString("新密码（6位以上，需含字母+数字）"));
    dialog->oldField()->setText(oldPassword);
    dialog->newField()->setText(newPassword);
    dialog->confirmField()->setText(confirmation);
    dialog->confirmButton()->click();

    // A refusal is decided before anything is sent: the dialog stays on top and the request count
    // stays at 0. The new password must still read exactly as typed, for example " ab12 " with its
    // blanks, so the check may trim a copy but not the field.
    if (!refusal.isEmpty()) {
        QVERIFY(w.snackReads(refusal, ColorRole::Danger));
        QCOMPARE(w.topEntry(), dialog);
        QCOMPARE(dialog->newField()->text(), newPassword);
        QCOMPARE(w.server.count("POST", QStringLiteral("/api/admin/change-password")), 0);
        return;
    }
    QVERIFY(w.snackReads(QStringLiteral("密码修改成功"), ColorRole::Success));
    // The success notice can be seen before the dialog has gone, so its closing is waited for
    // separately.
    QVERIFY(w.waitUntil([&] { return !qobject_cast<ChangePasswordDialog*>(w.topEntry()); }));
    const QList<FakeRequest> sent = w.server.requests("POST", QStringLiteral("/api/admin/change-password"));
    QCOMPARE(sent.size(), 1);
    const Json body = jr::parse(sent.first().body);
    QCOMPARE(jr::textOr(body, "old_pwd"), QString(" old pw "));
    // "  abc123 " and "abc123  " differ as typed and agree only after trimming. That the request
    // was sent at all shows both were trimmed before being compared.
    QCOMPARE(jr::textOr(body, "new_pwd"), QString("abc123"));
}

void ProfilePageTest::oneChangeAtATimeAndAFailureKeepsTheDialog()
{
    testsupport::PageWorld w;
    // The gate holds the server's answer back until open(), which keeps the change under way for
    // as long as the test needs to try a second one.
    auto gate = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/admin/change-password"),
                FakeResponse::json(R"({"code":400,"msg":"原密码错误"})").heldBy(gate));
    QVERIFY(startAs(w, R"({"id":7,"name":"张三","phone":"1","role":"driver"})"));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    ChangePasswordDialog* dialog = openPasswordDialog(w, page);
    QVERIFY(dialog);
    dialog->oldField()->setText(QStringLiteral("wrong"));
    dialog->newField()->setText(QStringLiteral("abc123"));
    dialog->confirmField()->setText(QStringLiteral("abc123"));
    dialog->confirmButton()->click();
    // The request has to have reached the server before the button is read; only then is the
    // change certainly in progress.
    QVERIFY(w.waitUntil([&] { return w.server.count("POST", QStringLiteral("/api/admin/change-password")) == 1; }));
    QCOMPARE(dialog->confirmButton()->text(), QString("修改中..."));
    // Both ways of submitting are tried while the first change is still held: the button, and
    // Return in the confirmation field. Guarding only one of them would let a second change
    // through.
    dialog->confirmButton()->click();
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);
    // Gives a second request, if one was wrongly started, time to reach the server before the
    // first is answered.
    w.settle();
    gate->open();

    // Here the text does come from the server, as it alone knows why it refused. The button must
    // get its normal caption back and the old password stay in its field, so that the user can
    // correct it and try again.
    QVERIFY(w.snackReads(QStringLiteral("原密码错误"), ColorRole::Danger));
    QCOMPARE(dialog->confirmButton()->text(), QString("确认修改"));
    QCOMPARE(w.topEntry(), dialog);
    QCOMPARE(dialog->oldField()->text(), QString("wrong"));
    // Counts distinct keys rather than requests: a repeat carrying the same key is still the same
    // change, while a second change under another key would make the set hold two.
    QSet<QByteArray> keys;
    for (const FakeRequest& r : w.server.requests("POST", QStringLiteral("/api/admin/change-password")))
        keys << r.header("Idempotency-Key");
    QCOMPARE(keys.size(), 1);
}

void ProfilePageTest::aChangeOnItsWayCannotBeDismissed_data()
{
    // One run for each of the four ways that tryToDismiss knows, so a way left open is named in
    // the test's output.
    profiletest::dismissWays();
}

void ProfilePageTest::aChangeOnItsWayCannotBeDismissed()
{
    QFETCH(QString, how);
    testsupport::PageWorld w;
    auto gate = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/admin/change-password"),
                FakeResponse::json(R"({"code":200,"msg":"ok"})").heldBy(gate));
    QVERIFY(startAs(w, R"({"id":7,"name":"张三","phone":"1","role":"driver"})"));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    ChangePasswordDialog* dialog = openPasswordDialog(w, page);
    QVERIFY(dialog);
    dialog->oldField()->setText(QStringLiteral("old1"));
    dialog->newField()->setText(QStringLiteral("abc123"));
    dialog->confirmField()->setText(QStringLiteral("abc123"));
    dialog->confirmButton()->click();
    QVERIFY(w.waitUntil([&] { return w.server.count("POST", QStringLiteral("/api/admin/change-password")) == 1; }));
    // For "取消" the click lands on a disabled button. Esc, a click beside the dialog and the back
    // action do not pass through that button, so the dialog has to refuse them itself.
    QVERIFY(!dialog->cancelButton()->isEnabled());
    profiletest::tryToDismiss(w, dialog, dialog->cancelButton(), how);
    // tryToDismiss settles before it returns, so a dialog that was on its way out would be gone by
    // now.
    QCOMPARE(w.topEntry(), dialog);

    gate->open();
    QVERIFY(w.snackReads(QStringLiteral("密码修改成功"), ColorRole::Success));
    // Once answered, the dialog closes by itself. The pointer is only compared here and not
    // followed, since the dialog may already have been deleted.
    QVERIFY(w.waitUntil([&] { return w.topEntry() != dialog; }));
}

void ProfilePageTest::chosenPaletteRecoloursAndIsStored()
{
    testsupport::PageWorld w;
    QVERIFY(startAs(w, R"({"id":7,"name":"张三","phone":"1","role":"driver"})"));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    QVERIFY(page);
    // This is a reference to whatever is active, so it is read only up to the tap on another
    // palette. The chosen palette is copied below because it is needed after the switch.
    const AppPalette& before = AppColors::active();
    QCOMPARE(page->actionRow(QStringLiteral("外观"))->subtitle(), QStringLiteral("当前：") + before.label);

    page->actionRow(QStringLiteral("外观"))->click();
    QVERIFY(w.waitUntil([&] { return qobject_cast<PaletteSheet*>(w.topEntry()); }));
    auto* sheet = qobject_cast<PaletteSheet*>(w.topEntry());
    QCOMPARE(sheet->rows().size(), AppPalette::all().size());
    // The rows stand in the order of AppPalette::all(), so the index of the checked row is also
    // the index of its palette.
    int activeRow = -1;
    for (int i = 0; i < sheet->rows().size(); ++i)
        if (sheet->rows()[i]->isChecked())
            activeRow = i;
    QCOMPARE(AppPalette::all()[activeRow].id, before.id);

    // Always picks a palette other than the active one: row 1 if row 0 is active, otherwise row 0.
    // Choosing the active one again would prove nothing.
    const int pick = activeRow == 0 ? 1 : 0;
    const AppPalette chosen = AppPalette::all()[pick];
    sheet->rows()[pick]->click();
    QVERIFY(w.waitUntil([&] { return AppColors::active().id == chosen.id; }));
    // Not waited for: by the time the new colours are active, the sheet must already have closed.
    QVERIFY(!qobject_cast<PaletteSheet*>(w.topEntry()));
    QVERIFY(w.waitUntil([&] { return page->actionRow(QStringLiteral("外观"))->subtitle() == QStringLiteral("当前：") + chosen.label; }));
    // A separate Preferences object reads the file in the data directory, so this checks what was
    // written and not what the running app remembers. The id is stored, not the label.
    QCOMPARE(Preferences(w.app->dataDir() + QStringLiteral("/preferences.ini")).stringOr(kPalettePreferenceKey),
             chosen.id);

    // The active palette is static and outlives this world, so dark gold is put back for the tests
    // that follow. waitFor lets the selection finish while the store still exists.
    QCoro::waitFor(w.store->read(themePaletteProvider).select(AppPalette::darkGold()));
}

void ProfilePageTest::signsOutOnlyAfterYes_data()
{
    QTest::addColumn<QString>("answer"); // the button clicked; empty: Esc
    QTest::addColumn<bool>("signedOut");
    QTest::newRow("退出") << "退出" << true;
    QTest::newRow("取消") << "取消" << false;
    QTest::newRow("dismissed") << QString() << false;
}

void ProfilePageTest::signsOutOnlyAfterYes()
{
    QFETCH(QString, answer);
    QFETCH(bool, signedOut);

    testsupport::PageWorld w;
    QVERIFY(startAs(w, R"({"id":7,"name":"张三","phone":"1","role":"driver"})", true));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    QVERIFY(page);
    page->signOutButton()->click();
    QVERIFY(w.waitUntil([&] { return qobject_cast<ConfirmDialog*>(w.topEntry()); }));
    auto* confirm = qobject_cast<ConfirmDialog*>(w.topEntry());
    QCOMPARE(confirm->title(), QString("确认退出"));
    QCOMPARE(confirm->confirmButton()->text(), QString("退出"));
    // Esc has to count as a no: it ends in the same checks as "取消" below.
    if (answer == u"退出")
        confirm->confirmButton()->click();
    else if (answer == u"取消")
        confirm->cancelButton()->click();
    else
        QTest::keyClick(confirm, Qt::Key_Escape);

    if (signedOut) {
        // Nothing here navigates by itself; the move to "/login" follows from the signed-out
        // state, as the redirect was switched on in startAs.
        QVERIFY(w.waitUntil([&] { return w.router->location() == u"/login"; }));
        QVERIFY(!w.store->read(authProvider).state().isLoggedIn);
        return;
    }
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // A sign-out started by mistake would need a moment to show, so the world settles before the
    // location and the state are compared.
    w.settle();
    QCOMPARE(w.router->location(), QString("/profile"));
    QVERIFY(w.store->read(authProvider).state().isLoggedIn);
}

void ProfilePageTest::browserThatCannotOpenIsReported()
{
    // Both settings are static and must be set before the dialog is built from them. They are
    // reset as the last step so that other tests do not see these values.
    FilingRecord::setCurrent(FilingRecord::fromValues(QStringLiteral("某ICP备00000000号"),
                                                      QStringLiteral("https://beian.example.org/")));
    // The second value is left empty on purpose: the dialog must then leave out the maker's label
    // instead of showing a blank one.
    AboutSettings::setCurrent(AboutSettings::fromValues(QStringLiteral("https://example.org/privacy"), QString()));
    testsupport::PageWorld w;
    QVERIFY(startAs(w, R"({"id":7,"name":"张三","phone":"1","role":"admin"})"));
    auto* page = w.open<ProfilePage>(QStringLiteral("/profile"));
    QVERIFY(page);
    page->actionRow(QStringLiteral("关于"))->click();
    QVERIFY(w.waitUntil([&] { return qobject_cast<AboutDialog*>(w.topEntry()); }));
    auto* about = qobject_cast<AboutDialog*>(w.topEntry());
    QVERIFY(!about->findChild<QLabel*>(QStringLiteral("aboutMaker"))); // unset: hidden
    // The filing number comes first and the privacy policy second; the taps below rely on that
    // order.
    const QList<QPushButton*> links = about->findChildren<QPushButton*>(QStringLiteral("aboutLink"));
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[0]->text(), QString("某ICP备00000000号"));
    QCOMPARE(links[1]->text(), QString("隐私政策"));

    links[1]->click();
    QVERIFY(w.waitUntil([&] { return !w.platform.urlLauncher.launched.isEmpty(); }));
    QCOMPARE(w.platform.urlLauncher.launched.first(), QUrl("https://example.org/privacy"));

    // The launcher is made to fail only after one link has opened, so the notice below can come
    // only from the second tap. The dialog must stay open after the first link, as its other
    // button is still used.
    w.platform.urlLauncher.fails = true;
    links[0]->click();
    QVERIFY(w.snackReads(QStringLiteral("打不开浏览器")));
    FilingRecord::reset();
    AboutSettings::reset();
}

VARDELO_TEST_MAIN(ProfilePageTest)
#include "profile_page_test.moc"
