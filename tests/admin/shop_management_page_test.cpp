/*
 * Drives the repair-shop management page against a fake server and checks both what the user sees
 * and which requests go out. Each test builds its own AdminPageWorld with a role, registers the
 * server's answers, opens the page and waits for its list view to reach a state before touching
 * any widget. An answer registered later for the same path replaces the earlier one, which is how
 * a test moves between empty, failed and loaded lists. Widgets are found by object name or
 * accessible name, so these strings must match the ones the page sets.
 */
#include "support/test_main.h"

#include "admin/admin_page_helpers.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/icon_button.h"

#include <QLineEdit>
#include <QPushButton>

using namespace admintest;

namespace {

// The first shop has every text filled, the second has empty contact texts and a null remark, so
// one answer covers both the shown values and the placeholders. The ids matter too: deleting works
// on shop 1 and editing on shop 2, and the request paths below end in these numbers.
const QByteArray kShopPageShops = R"([{"id":1,"name":"甲修理厂","contact_person":"王五","contact_phone":"139","remark":"周末休息"},
    {"id":2,"name":"乙修理厂","contact_person":"","contact_phone":"","remark":null}])";

// Collects the texts of labels at any depth below root, leaving out hidden ones. isVisibleTo(root)
// looks only at the widgets between the label and root, so the result does not depend on whether
// root itself is on screen.
QStringList shopLabelTexts(QWidget* root)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

// Finds a card by its accessible name, which has to equal the shop's name exactly. Gives the first
// match, or null if no card has the name.
QWidget* shopCardNamed(ShopManagementPage* page, const QString& name)
{
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("shopCard")))
        if (card->accessibleName() == name)
            return card;
    return nullptr;
}

// Gives null while nothing is on top or while the top entry is another kind of widget, so it can
// be polled in waitUntil until the form has opened.
ModalDialog* shopForm(AdminPageWorld& w)
{
    return qobject_cast<ModalDialog*>(w.topEntry());
}

// Searches the dialog at any depth by object name. Callers use the result directly, so the name
// must be one the form really has.
QLineEdit* formField(ModalDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name without it and runs that
// test once per row. Renaming one of a pair means renaming the other.
class ShopManagementPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsShowContactsOrPlaceholders();
    void emptyAndFailureViews();
    void failureOfferedAgainOnReturnAndByRetry();
    void controlsOnlyForManagers_data();
    void controlsOnlyForManagers();
    void saveSendsTrimmedTexts_data();
    void saveSendsTrimmedTexts();
    void blankNameRefusedAndFailureKeepsEntries();
    void clickBesideTheFormIsIgnored();
    void deleteClosesConfirmationFirst_data();
    void deleteClosesConfirmationFirst();
    void rendersStatesAndDialog();
};

void ShopManagementPageTest::cardsShowContactsOrPlaceholders()
{
    AdminPageWorld w("leader");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(page);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    w.settle();
    QWidget* first = shopCardNamed(page, "甲修理厂");
    QWidget* second = shopCardNamed(page, "乙修理厂");
    QVERIFY(first && second);
    // y() is relative to the parent, so this comparison shows the order only while both cards sit
    // in the same container.
    QVERIFY(first->y() < second->y()); // the answer's order
    const QStringList a = shopLabelTexts(first);
    QVERIFY(a.contains("王五") && a.contains("139") && a.contains("周末休息"));
    const QStringList b = shopLabelTexts(second);
    QVERIFY(b.contains("未设置联系人") && b.contains("未设置电话"));
    // findChild also finds hidden widgets, so this asks that no remark label is created at all for
    // a null remark, not merely that it is hidden.
    QVERIFY(!second->findChild<QLabel*>("shopRemark"));
    // Named controls for screen readers.
    for (IconButton* b : page->findChildren<IconButton*>())
        QVERIFY(!b->accessibleName().isEmpty());
}

void ShopManagementPageTest::emptyAndFailureViews()
{
    AdminPageWorld w("admin");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok("[]")));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    // An empty list counts as loaded: the view is in the Data state and only this label tells the
    // user that there is nothing.
    QVERIFY(page->findChild<QLabel*>("shopsEmpty"));
    QCOMPARE(page->findChild<QLabel*>("shopsEmpty")->text(), QString("暂无修理厂"));

    // The failure's message alone: no "加载失败" or other prefix.
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(R"({"code":500})"));
    // Makes the open page fetch again without leaving it. The new answer must be registered before
    // this, or the fetch would get the empty list once more.
    w.store->invalidate(repairShopsProvider);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    // The answer has a code but no msg, so the page's own text is expected here; the next test
    // covers a failure that brings its own msg.
    QCOMPARE(page->listView()->errorText(), QString("获取修理厂列表失败"));
    QVERIFY(page->addButton()->isVisible()); // adding stays possible
}

void ShopManagementPageTest::failureOfferedAgainOnReturnAndByRetry()
{
    AdminPageWorld w("admin");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(R"({"code":403,"msg":"无权访问"})"));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->listView()->errorText(), QString("无权访问"));
    QVERIFY(page->listView()->retryButton()->isVisible());
    QCOMPARE(page->listView()->retryButton()->text(), QString("重试"));

    // "重试" fetches again.
    QTest::mouseClick(page->listView()->retryButton(), Qt::LeftButton);
    // The view is still in the Error state from the first failure, so waiting for Error alone
    // could pass before the retry went out. The second request is awaited first. Note that count()
    // takes the path without the "/api" that on() needs.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/admin/repair-shops") == 2; }));
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));

    // Leaving and returning fetches a failed list again instead of showing the old failure.
    w.router->pop();
    w.settle();
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    // The earlier page was popped, so the pointer is taken anew and the old one is not used again.
    page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    // Three fetches so far: the first opening, the retry and this return.
    QCOMPARE(w.count("GET", "/admin/repair-shops"), 3);
    QVERIFY(shopCardNamed(page, "甲修理厂"));

    // A list that loaded is shown from the cache.
    w.router->pop();
    w.settle();
    page = w.open<ShopManagementPage>("/admin/shops");
    // Checked without waiting: a cached list has to be there as soon as the page opens, and the
    // count below stays at 3.
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    QCOMPARE(w.count("GET", "/admin/repair-shops"), 3);
}

void ShopManagementPageTest::controlsOnlyForManagers_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("manage");
    QTest::newRow("leader") << "leader" << true;
    QTest::newRow("ops") << "ops" << true;
    QTest::newRow("dept_leader") << "dept_leader" << true;
    QTest::newRow("dispatcher") << "dispatcher" << false;
}

void ShopManagementPageTest::controlsOnlyForManagers()
{
    QFETCH(QString, role);
    QFETCH(bool, manage);
    AdminPageWorld w(role);
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    // The add button exists for every role and is merely hidden, while the cards of a role that
    // may not manage have no edit or delete button at all. That is why this line tests visibility
    // and the next two test existence.
    QCOMPARE(page->addButton()->isVisible(), manage);
    QWidget* card = shopCardNamed(page, "甲修理厂");
    QCOMPARE(card->findChild<QWidget*>("editShopButton") != nullptr, manage);
    QCOMPARE(card->findChild<QWidget*>("deleteShopButton") != nullptr, manage);
}

void ShopManagementPageTest::saveSendsTrimmedTexts_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("answer");
    // All rows type the same texts, so they expect the same body: "  丙修理厂 " becomes "丙修理厂", " 赵六"
    // becomes "赵六" and three spaces become "". Empty fields are still sent as empty strings, not
    // left out.
    QTest::addColumn<QByteArray>("body");
    // A msg from the server is shown as it is; without one the page uses its own text, which
    // differs between adding and editing.
    QTest::addColumn<QString>("message");
    QTest::newRow("add, no msg") << false << R"({"code":200})"
                                 << QByteArray(R"({"name":"丙修理厂","contact_person":"赵六","contact_phone":"","remark":""})")
                                 << "添加成功";
    QTest::newRow("add, server msg") << false << R"({"code":200,"msg":"修理厂已添加"})"
                                     << QByteArray(R"({"name":"丙修理厂","contact_person":"赵六","contact_phone":"","remark":""})")
                                     << "修理厂已添加";
    // The shop without a remark opens with an empty remark field and sends it empty.
    QTest::newRow("edit, no msg") << true << R"({"code":200})"
                                  << QByteArray(R"({"name":"丙修理厂","contact_person":"赵六","contact_phone":"","remark":""})")
                                  << "已更新";
}

void ShopManagementPageTest::saveSendsTrimmedTexts()
{
    QFETCH(bool, editing);
    QFETCH(QString, answer);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    AdminPageWorld w("admin");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    w.server.on("POST", "/api/admin/repair-shops/add", FakeResponse::json(answer.toUtf8()));
    w.server.on("PUT", "/api/admin/repair-shops/2", FakeResponse::json(answer.toUtf8()));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    // Editing uses the second shop because its remark is null: the form has to turn that into an
    // empty field, which the check of shopRemarkField below covers.
    if (editing)
        QTest::mouseClick(shopCardNamed(page, "乙修理厂")->findChild<QToolButton*>("editShopButton"), Qt::LeftButton);
    else
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return shopForm(w) != nullptr; }));
    ModalDialog* dialog = shopForm(w);
    QCOMPARE(dialog->title(), editing ? QString("编辑修理厂") : QString("添加修理厂"));
    QLineEdit* name = formField(dialog, "shopNameField");
    QCOMPARE(name->text(), editing ? QString("乙修理厂") : QString());
    QCOMPARE(formField(dialog, "shopRemarkField")->text(), QString());
    name->setText("  丙修理厂 ");
    formField(dialog, "shopContactField")->setText(" 赵六");
    formField(dialog, "shopPhoneField")->setText("   ");
    QTest::mouseClick(dialog->findChild<QPushButton*>("shopSaveButton"), Qt::LeftButton);

    const QByteArray method = editing ? "PUT" : "POST";
    const QString path = editing ? "/admin/repair-shops/2" : "/admin/repair-shops/add";
    QVERIFY(w.waitUntil([&] { return w.snacks.contains(message); }));
    const auto sent = w.server.requests(method, "/api" + path);
    QCOMPARE(sent.size(), 1);
    // The expected text is parsed and dumped again so that it has the serializer's formatting
    // before it is compared with the sent bytes.
    QCOMPARE(QString::fromUtf8(sent[0].body), QString::fromUtf8(jr::dump(jr::parse(body))));
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    // One fetch from opening the page and one after the save.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/admin/repair-shops") == 2; })); // the list refreshed
}

void ShopManagementPageTest::blankNameRefusedAndFailureKeepsEntries()
{
    AdminPageWorld w("admin");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    w.server.on("POST", "/api/admin/repair-shops/add", FakeResponse::json(R"({"code":400})"));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return shopForm(w) != nullptr; }));
    ModalDialog* dialog = shopForm(w);
    auto* save = dialog->findChild<QPushButton*>("shopSaveButton");
    formField(dialog, "shopNameField")->setText("   ");
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.snacks.contains("请输入修理厂名称"); }));
    // The name is only spaces, so it is refused before anything is sent. The form stays open and
    // the same dialog is used for the next attempt.
    QCOMPARE(w.count("POST", "/admin/repair-shops/add"), 0);

    formField(dialog, "shopNameField")->setText("丁修理厂");
    formField(dialog, "shopContactField")->setText("钱七");
    QTest::mouseClick(save, Qt::LeftButton);
    // Read straight after the click with no wait between, so the click itself has to switch the
    // form to its saving state. Waiting here would let the answer arrive and enable the button
    // again.
    QVERIFY(!save->isEnabled()); // saving: both buttons off, the progress ring shown
    QVERIFY(dialog->findChild<QWidget*>("shopSaveProgress")->isVisible());
    QVERIFY(w.waitUntil([&] { return w.snacks.contains("添加失败"); }));
    w.settle();
    // Compares the pointer, so a form that closed and opened again with the same texts would not
    // pass.
    QCOMPARE(shopForm(w), dialog);
    QVERIFY(save->isEnabled());
    QCOMPARE(formField(dialog, "shopNameField")->text(), QString("丁修理厂"));
    QCOMPARE(formField(dialog, "shopContactField")->text(), QString("钱七"));
    QCOMPARE(w.count("GET", "/admin/repair-shops"), 1); // nothing to refresh
}

void ShopManagementPageTest::clickBesideTheFormIsIgnored()
{
    AdminPageWorld w("admin");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return shopForm(w) != nullptr; }));
    ModalDialog* dialog = shopForm(w);
    formField(dialog, "shopNameField")->setText("半截");
    // The click goes to the dialog widget itself, near its top left corner. The point has to stay
    // outside the form's panel for the test to mean anything.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // on the scrim
    w.settle();
    QCOMPARE(shopForm(w), dialog);
    QCOMPARE(formField(dialog, "shopNameField")->text(), QString("半截"));
}

void ShopManagementPageTest::deleteClosesConfirmationFirst_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    // Counts the fetch from opening the page: 2 means the deletion caused a reload, 1 means the
    // refusal caused none.
    QTest::addColumn<int>("listFetches");
    // Unlike saving, a successful deletion ignores the server's msg and shows the fixed text. A
    // refusal does show the server's msg.
    QTest::newRow("server msg, still 已删除") << QByteArray(R"({"code":200,"msg":"删除成功啦"})") << "已删除" << 2;
    QTest::newRow("refused") << QByteArray(R"({"code":400,"msg":"该修理厂有关联工单，不能删除"})")
                             << "该修理厂有关联工单，不能删除" << 1;
}

void ShopManagementPageTest::deleteClosesConfirmationFirst()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(int, listFetches);
    AdminPageWorld w("leader");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    // Holds back the answer to the DELETE until open() is called, so the test can look at the page
    // while the request is still under way.
    const auto deleted = FakeGate::create();
    w.server.on("DELETE", "/api/admin/repair-shops/1", FakeResponse::json(answer).heldBy(deleted));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    QTest::mouseClick(shopCardNamed(page, "甲修理厂")->findChild<QToolButton*>("deleteShopButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return qobject_cast<ConfirmDialog*>(w.topEntry()) != nullptr; }));
    auto* confirm = qobject_cast<ConfirmDialog*>(w.topEntry());
    QVERIFY(shopLabelTexts(confirm).contains("删除修理厂 甲修理厂？\n有工单/报价/账号关联的修理厂不能删除。"));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    // Waiting for the request proves that the click was handled; with the answer still held, the
    // check below can only see a dialog closed by the click and not by the reply.
    QVERIFY(w.waitUntil([&] { return w.count("DELETE", "/admin/repair-shops/1") == 1; }));
    QVERIFY(w.topEntry() == nullptr); // closed before the answer came
    deleted->open();
    QVERIFY(w.waitUntil([&] { return w.snacks.contains(message); }));
    // The reload after a deletion may go out after the snack bar: wait for it, then make sure
    // no further one follows.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/admin/repair-shops") >= listFetches; }));
    w.settle();
    // In the refused row the wait above is satisfied at once by the first fetch, so it is the
    // settle and this exact comparison that show no reload followed.
    QCOMPARE(w.count("GET", "/admin/repair-shops"), listFetches);
    // Only the refused row can check the card: the fake server goes on listing both shops after a
    // successful deletion, so the card's absence would prove nothing there.
    if (listFetches == 1)
        QVERIFY(shopCardNamed(page, "甲修理厂"));
}

// The states a user may meet, as pictures in the test output (tests/admin's *.png).
void ShopManagementPageTest::rendersStatesAndDialog()
{
    AdminPageWorld w("admin");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok("[]")));
    auto* page = w.open<ShopManagementPage>("/admin/shops");
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    w.snapshot("admin_shops_empty");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(R"({"code":500})"));
    w.store->invalidate(repairShopsProvider);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    w.snapshot("admin_shops_failure");
    w.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(ok(kShopPageShops)));
    // Goes from the failure to the loaded list by the retry button, after the good answer has been
    // registered.
    QTest::mouseClick(page->listView()->retryButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    w.settle();
    QTest::mouseClick(shopCardNamed(page, "甲修理厂")->findChild<QToolButton*>("editShopButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return shopForm(w) != nullptr; }));
    // The counterpart of the null remark in the saving test: an existing remark is filled into the
    // form.
    QCOMPARE(formField(shopForm(w), "shopRemarkField")->text(), QString("周末休息"));
    QVERIFY(!w.snapshot("admin_shops_edit_dialog").isEmpty());
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be found and linked.
VARDELO_TEST_MAIN(ShopManagementPageTest)
#include "shop_management_page_test.moc"
