// The hazard detail: who is offered which step at which status, the cards a record shows, the
// read's failures, the assignment, rectification, acceptance and rejection dialogs and what
// they send, and the outcomes the page reports (only those that come while it is open).
#include "support/test_main.h"

#include "services/app_context.h"
#include "safety/hazard_pages_helpers.h"
#include "utils/json_read.h"
#include "widgets/media_section.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <nlohmann/json.hpp>

using namespace hazardtest;

namespace {

// Hazard 60 as the server sends it, at `status`, reported by 8 with 21 responsible.
QByteArray record(const QString& status, const QString& extra = {})
{
    // %1 takes the status and %2 is spliced in just before the closing brace, so a non-empty extra
    // has to begin with a comma. Both are replaced in one call, so a percent sign inside extra is
    // not taken for a place of its own. Location and deadline are empty, which is what lets
    // cards() see their fallbacks.
    return QStringLiteral(R"({"id":60,"hazard_no":"YH20250301009","reporter_id":8,"reporter_name":"安全员王",)"
                          R"("responsible_id":21,"responsible_name":"李师傅","location":"","description":"护栏松动",)"
                          R"("severity":"紧急","status":"%1","deadline":"","created_at":"2025-03-01 01:20:00"%2})")
        .arg(status, extra)
        .toUtf8();
}

// Reports a hazard straight through the actions object, with no page involved, so that its outcome
// is already held there when a page opens later. The notifier is taken by pointer and has to
// outlive the coroutine.
QCoro::Task<void> reportOnce(HazardActionsNotifier* actions)
{
    co_await actions->reportHazard(QString(), QStringLiteral("a"), QStringLiteral("一般"), std::nullopt, QString(), {});
}

} // namespace

// Each test follows one order: begin() signs a user in and serves the fixtures, the routes are
// then overridden, and only after that openDetail() opens the page, because the page reads its
// record on opening. The record names 8 as reporter and 21 as responsible, so the user id given to
// begin() decides the user's part in it. QObject comes first among the bases because moc requires
// it.
class HazardDetailPageTest : public QObject, HazardPages {
    Q_OBJECT

    void serveRecord(const QByteArray& json)
    {
        // Replaces the answer for this route, so a second call in the middle of a test changes
        // what the next read gets; acceptanceReloadsTheRecord() depends on that.
        server.on("GET", "/api/hazards/detail/60", FakeResponse::json(hazardAnswer(json)));
    }

    // Returns the page once its view has left Loading, whether it ended in Data or in Error, so a
    // caller has to check the state it wants. The result is null when the page did not open or
    // kept loading past the wait.
    HazardDetailPage* openDetail()
    {
        auto* page = open<HazardDetailPage>(QStringLiteral("/hazard/detail/60"));
        if (page && !waitUntil([page] { return page->view()->state() != AsyncView::State::Loading; }))
            return nullptr;
        settle();
        return page;
    }

    // Names come out in the order of this list and not in layout order, so an expected list has to
    // put verifyButton before rejectButton. A missing widget and a hidden one are treated alike,
    // since child() gives null for the first and seen() is false for null.
    QStringList offered(HazardDetailPage* page)
    {
        QStringList names;
        for (const char* name : {"rectifyCard", "assignButton", "verifyButton", "rejectButton"})
            if (seen(child(page, QLatin1String(name))))
                names << QLatin1String(name);
        return names;
    }

    // A fact is found by the accessible name of its label. A label whose text equals that name is
    // passed over as the caption, and hidden labels do not count. When nothing matches, a marker
    // text comes back, so the comparison fails with something readable.
    QString value(HazardDetailPage* page, const QString& label)
    {
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->accessibleName() == label && l->isVisible() && l->text() != label)
                return l->text();
        return QStringLiteral("<none>");
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row, failed ones included, so
    // every row builds its own world with begin().
    void cleanup()
    {
        stop();
        clearServer();
    }

    // User 5 is neither reporter nor responsible, 8 is the reporter and 21 the responsible person,
    // as record() writes them. Rows with 5 therefore test the role alone, rows with 8 or 21 the
    // tie to the record. The column names have to match the QFETCH names in offers().
    void offers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        const QStringList decide{"verifyButton", "rejectButton"};
        // Managers (safety officer, admin, ops, dept_leader) assign and decide.
        QTest::newRow("manager, reported") << "safety_officer" << qint64(5) << "reported" << QStringList{"assignButton"};
        QTest::newRow("ops, reported") << "ops" << qint64(5) << "reported" << QStringList{"assignButton"};
        QTest::newRow("manager, assigned") << "admin" << qint64(5) << "assigned" << none;
        QTest::newRow("manager, completed") << "dept_leader" << qint64(5) << "completed" << decide;
        QTest::newRow("manager, verified") << "safety_officer" << qint64(5) << "verified" << none;
        QTest::newRow("manager, other status") << "safety_officer" << qint64(5) << "archived" << none;
        // The reporter, no manager: no assignment, but the decision.
        QTest::newRow("reporter, reported") << "dispatcher" << qint64(8) << "reported" << none;
        QTest::newRow("reporter, rectifying") << "dispatcher" << qint64(8) << "rectifying" << none;
        QTest::newRow("reporter, completed") << "dispatcher" << qint64(8) << "completed" << decide;
        // The responsible person rectifies, only at assigned and rectifying.
        QTest::newRow("responsible, reported") << "driver" << qint64(21) << "reported" << none;
        QTest::newRow("responsible, assigned") << "driver" << qint64(21) << "assigned" << QStringList{"rectifyCard"};
        QTest::newRow("responsible, rectifying") << "driver" << qint64(21) << "rectifying" << QStringList{"rectifyCard"};
        QTest::newRow("responsible, completed") << "driver" << qint64(21) << "completed" << none;
        // A safety officer who is also responsible: the card, and later the decision.
        QTest::newRow("manager and responsible, assigned") << "safety_officer" << qint64(21) << "assigned" << QStringList{"rectifyCard"};
        QTest::newRow("manager and responsible, completed") << "safety_officer" << qint64(21) << "completed" << decide;
        // A leader who is neither: only the record.
        QTest::newRow("leader, reported") << "leader" << qint64(5) << "reported" << none;
        QTest::newRow("leader, completed") << "leader" << qint64(5) << "completed" << none;
    }

    void offers()
    {
        QFETCH(QString, role);
        QFETCH(qint64, user);
        QFETCH(QString, status);
        QFETCH(QStringList, expected);
        QVERIFY(begin(role, user));
        serveRecord(record(status));
        HazardDetailPage* page = openDetail();
        QVERIFY(page);
        // The state is checked before the steps: a page stuck in an error offers nothing either
        // and would pass each row that expects an empty list.
        QCOMPARE(page->view()->state(), AsyncView::State::Data);
        QCOMPARE(offered(page), expected);
        if (status == u"archived")
            QCOMPARE(value(page, QStringLiteral("状态")), QStringLiteral("archived"));
    }

    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        // A successful answer without a record is an error for the page as well, with a text of
        // its own and no prefix.
        QTest::newRow("no record") << QByteArray(R"({"code":200,"msg":"ok","data":null})") << 200 << "隐患不存在";
        QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"数据库异常","data":null})") << 500 << "加载失败: 数据库异常";
    }

    // The failure's text without a retry (the page can be opened again).
    void readFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QVERIFY(begin(QStringLiteral("safety_officer")));
        server.on("GET", "/api/hazards/detail/60", FakeResponse::json(answer, status));
        HazardDetailPage* page = openDetail();
        QCOMPARE(page->view()->state(), AsyncView::State::Error);
        QCOMPARE(page->view()->errorText(), shown);
        QVERIFY(!seen(page->view()->retryButton()));
    }

    // The facts with their fallbacks; the photo cards only for non-empty lists, loaded from the
    // server's files or, for an "http" path, as written; the texts only when there are texts.
    void cards()
    {
        QVERIFY(begin(QStringLiteral("leader")));
        // The photo requests get a 404 without a body: only the fact that they were sent is
        // checked below, so no picture is needed.
        server.on("GET", "/files/*", FakeResponse::bytes(QByteArray(), "image/jpeg", 404));
        server.on("GET", "/uploads/*", FakeResponse::bytes(QByteArray(), "image/jpeg", 404));
        // %1 becomes the fake server's own origin, which turns the second path into a full http
        // address that the same server can still answer and count. The list of photos after the
        // work and the reject reason are present but empty, so their cards must stay away.
        serveRecord(record(QStringLiteral("completed"),
                           QStringLiteral(R"(,"photos_before":["/uploads/b1.jpg","%1/files/b2.jpg"],"photos_after":[],)"
                                          R"("rectify_desc":"已加固","reject_reason":"")")
                               .arg(server.origin())));
        HazardDetailPage* page = openDetail();
        QCOMPARE(value(page, QStringLiteral("隐患编号")), QStringLiteral("YH20250301009"));
        QCOMPARE(value(page, QStringLiteral("状态")), QStringLiteral("待确认"));
        QCOMPARE(value(page, QStringLiteral("整改人")), QStringLiteral("李师傅"));
        QCOMPARE(value(page, QStringLiteral("整改期限")), QStringLiteral("无"));
        // The record says 01:20 and the page shows 09:20: the server's time is taken as UTC and
        // shown eight hours later, with the seconds left off.
        QCOMPARE(value(page, QStringLiteral("上报时间")), QStringLiteral("2025-03-01 09:20"));
        QCOMPARE(value(page, QStringLiteral("隐患地点")), QStringLiteral("未指定"));
        QVERIFY(child<Card>(page, "photosBefore"));
        QVERIFY(!child<Card>(page, "photosAfter"));
        QVERIFY(child<Card>(page, "rectifyDescCard"));
        QVERIFY(!child<Card>(page, "rejectReasonCard"));
        const QList<MediaThumbnail*> tiles = child(page, "photosBefore")->findChildren<MediaThumbnail*>();
        QCOMPARE(tiles.size(), 2);
        // The tiles load in their own time, so the test waits until both paths have been asked
        // for: the first under the server's origin, the second unchanged.
        QVERIFY(server.waitFor([this] {
            return server.count("GET", "/uploads/b1.jpg") > 0 && server.count("GET", "/files/b2.jpg") > 0;
        }));
    }

    // Until the person list is there a tap only reads it; then the dialog offers every person,
    // "确定指派" waits for a choice, and no date sends an empty deadline.
    void assignWithoutDate()
    {
        QVERIFY(begin(QStringLiteral("safety_officer"), 5));
        // The gate holds the person list back until open() is called, which keeps the page in its
        // loading state long enough to be examined.
        auto gate = FakeGate::create();
        server.on("GET", "/api/inspection/all-users",
                  FakeResponse::json(safetytest::okEnvelope(safetytest::fixture("persons.json"))).heldBy(gate));
        serveRecord(record(QStringLiteral("reported")));
        HazardDetailPage* page = openDetail();
        // Pressed while the people load: it says so, and the dialog opens once they are there.
        auto* button = child<QPushButton>(page, QStringLiteral("assignButton"));
        button->click();
        QVERIFY(server.waitFor([this] { return server.count("GET", "/api/inspection/all-users") == 1; }));
        QCOMPARE(button->text(), QStringLiteral("加载中..."));
        QVERIFY(!button->isEnabled());
        // click() on a disabled QPushButton does nothing, so the second press neither opens a
        // dialog nor starts another read.
        button->click();
        QVERIFY(!topEntry());
        gate->open();
        // The dialog comes from the first press; nobody presses again after the gate opens.
        QVERIFY(waitUntil([this] { return topEntry() != nullptr; }));
        QCOMPARE(button->text(), QStringLiteral("指定整改人"));
        QVERIFY(button->isEnabled());
        QCOMPARE(server.count("GET", "/api/inspection/all-users"), 1);

        auto* dialog = qobject_cast<ModalDialog*>(topEntry());
        QVERIFY(dialog);
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("assignPerson"));
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("assignConfirm"));
        // Five persons and no row for nobody, unlike the report form, whose combo has six rows.
        // Row 4 is 李师傅, whose id 21 is what the request carries.
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->itemText(4), QStringLiteral("李师傅（driver）"));
        QCOMPARE(combo->placeholderText(), QStringLiteral("选择整改人"));
        QVERIFY(!confirm->isEnabled());
        combo->setCurrentIndex(4);
        QVERIFY(confirm->isEnabled());
        confirm->click();
        QVERIFY(server.waitFor([this] { return posts("/hazards/assign/60").size() == 1; }));
        const QList<FakeRequest> sent = posts("/hazards/assign/60");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(repairtest::canonical(sent[0].body), repairtest::canonical(R"({"responsible_id":21,"deadline":""})"));
    }

    // An empty text is refused with its snack; photos are not required.
    void rectification()
    {
        QVERIFY(begin(QStringLiteral("driver"), 21));
        serveRecord(record(QStringLiteral("assigned")));
        HazardDetailPage* page = openDetail();
        auto* text = child<QPlainTextEdit>(page, "rectifyText");
        text->setPlainText(QStringLiteral("  "));
        QCoro::waitFor(page->submitRectification());
        QVERIFY(snackReads(QStringLiteral("请填写整改说明")));
        QCOMPARE(posts("/hazards/rectify/60").size(), 0);
        text->setPlainText(QStringLiteral(" 已加固护栏 "));
        QCoro::waitFor(page->submitRectification());
        const QList<FakeRequest> sent = posts("/hazards/rectify/60");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(repairtest::canonical(sent[0].body), repairtest::canonical(R"({"photos_after":[],"rectify_desc":"已加固护栏"})"));
        // Six photos: "相册" stays, the picker refuses the seventh.
        QStringList six;
        for (int i = 1; i <= 6; ++i)
            six << QStringLiteral("/uploads/a%1.jpg").arg(i);
        // setMedia() fills the section directly, without a pick or an upload. Here the tile stays
        // at six photos, whereas the report form hides it at the same number.
        child<MediaSection>(page, "rectifyPhotos")->setMedia(six, {});
        QVERIFY(seen(child(page, "rectifyPhotos")->findChild<QWidget*>(QStringLiteral("galleryButton"))));
    }

    // An empty reason leaves the dialog open without a word; a reason is sent trimmed.
    void rejectNeedsAReason()
    {
        QVERIFY(begin(QStringLiteral("dispatcher"), 8));
        serveRecord(record(QStringLiteral("completed")));
        HazardDetailPage* page = openDetail();
        // A QCoro task runs at once up to its first suspension, so the dialog is already on top
        // when the call returns. The task is kept in a variable and awaited after the confirm.
        QCoro::Task<void> task = page->reject();
        auto* dialog = qobject_cast<ModalDialog*>(topEntry());
        QVERIFY(dialog);
        auto* reason = dialog->findChild<QPlainTextEdit*>(QStringLiteral("rejectReason"));
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("rejectConfirm"));
        reason->setPlainText(QStringLiteral(" \n"));
        confirm->click();
        settle();
        QCOMPARE(topEntry(), dialog);
        QVERIFY(snacks.isEmpty());
        reason->setPlainText(QStringLiteral(" 仍可晃动 "));
        confirm->click();
        QCoro::waitFor(std::move(task));
        const QList<FakeRequest> sent = posts("/hazards/reject-rectify/60");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(repairtest::canonical(sent[0].body), repairtest::canonical(R"({"reject_reason":"仍可晃动"})"));
    }

    // Enter does what the dialog is for: 确认验收 starts on its button, and the reason of 驳回
    // (where Enter starts a new line) sends with Ctrl+Enter.
    void enterConfirms_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("startsOn");
        QTest::addColumn<QString>("post");
        QTest::newRow("acceptance") << "verify" << "verifyConfirm" << "/hazards/verify/60";
        QTest::newRow("rejection") << "reject" << "rejectReason" << "/hazards/reject-rectify/60";
    }

    void enterConfirms()
    {
        QFETCH(QString, step);
        QFETCH(QString, startsOn);
        QFETCH(QString, post);
        QVERIFY(begin(QStringLiteral("safety_officer"), 5));
        serveRecord(record(QStringLiteral("completed")));
        HazardDetailPage* page = openDetail();
        QVERIFY(page);
        QCoro::Task<void> task = step == u"verify" ? page->verify() : page->reject();
        OverlayEntry* dialog = topEntry();
        QVERIFY(dialog);
        // The keys go to whatever widget has the focus, so it has to lie inside the dialog before
        // anything is typed; otherwise the test would press Enter on the page behind it.
        QWidget* keys = QApplication::focusWidget();
        QVERIFY(keys && dialog->isAncestorOf(keys));
        QCOMPARE(keys->objectName(), startsOn);
        if (step == u"reject") {
            QTest::keyClicks(keys, QStringLiteral("still loose")); // key clicks carry Latin-1 only
            QTest::keyClick(keys, Qt::Key_Return, Qt::ControlModifier);
        } else {
            QTest::keyClick(keys, Qt::Key_Return);
        }
        QCoro::waitFor(std::move(task));
        QCOMPARE(posts(post).size(), 1);
    }

    // Accepted: the snack, the record read again, the status and the buttons follow it.
    void acceptanceReloadsTheRecord()
    {
        QVERIFY(begin(QStringLiteral("safety_officer"), 5));
        serveRecord(record(QStringLiteral("completed")));
        HazardDetailPage* page = openDetail();
        QCOMPARE(offered(page), (QStringList{"verifyButton", "rejectButton"}));
        QCoro::Task<void> task = page->verify();
        auto* dialog = qobject_cast<ModalDialog*>(topEntry());
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel*>() != nullptr);
        // The new record has to be served before the confirm, because accepting makes the page
        // read again.
        serveRecord(record(QStringLiteral("verified")));
        dialog->findChild<QPushButton*>(QStringLiteral("verifyConfirm"))->click();
        QCoro::waitFor(std::move(task));
        QVERIFY(snackReads(QStringLiteral("已验收通过")));
        QTRY_COMPARE(value(page, QStringLiteral("状态")), QStringLiteral("已闭环"));
        QVERIFY(offered(page).isEmpty());
        QCOMPARE(posts("/hazards/verify/60").size(), 1);
        // The outcome is taken out of the shared state once shown; left there, it would still be
        // held when the next page opens.
        const HazardActionsState state = store->read(hazardActionsProvider).state();
        QVERIFY(!state.successMsg && !state.error);
    }

    // A refusal: the message on the danger colour, nothing read again, the texts cleared.
    void refusalIsShownOnDanger()
    {
        QVERIFY(begin(QStringLiteral("driver"), 21));
        serveRecord(record(QStringLiteral("rectifying")));
        server.on("POST", "/api/hazards/rectify/60", FakeResponse::json(R"({"code":400,"msg":"已超过整改期限","data":null})"));
        HazardDetailPage* page = openDetail();
        // Counted after opening, so the later comparison finds any read the refusal caused,
        // whatever the opening itself needed.
        const int reads = server.count("GET", "/api/hazards/detail/60");
        child<QPlainTextEdit>(page, "rectifyText")->setPlainText(QStringLiteral("已加固"));
        QCoro::waitFor(page->submitRectification());
        QVERIFY(snackReads(QStringLiteral("已超过整改期限"), ColorRole::Danger));
        settle();
        QCOMPARE(server.count("GET", "/api/hazards/detail/60"), reads);
        // What the user typed stays in the field for another try; only the message held by the
        // actions object is cleared.
        QCOMPARE(child<QPlainTextEdit>(page, "rectifyText")->toPlainText(), QStringLiteral("已加固"));
        QVERIFY(!store->read(hazardActionsProvider).state().error);
    }

    // What the actions object holds when the page opens is another page's outcome.
    void outcomeFoundAtOpeningIsNotShown()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        serveRecord(record(QStringLiteral("reported")));
        server.on("POST", "/api/hazards/report", FakeResponse::json(R"({"code":200,"msg":"ok","data":{}})"));
        QCoro::waitFor(reportOnce(&store->read(hazardActionsProvider)));
        // Makes sure the foreign outcome is really held before the page opens; without it the last
        // check would prove nothing.
        QCOMPARE(store->read(hazardActionsProvider).state().successMsg, std::optional<QString>(QStringLiteral("上报成功")));
        HazardDetailPage* page = openDetail();
        QVERIFY(page);
        settle();
        QVERIFY(!snacks.contains(QStringLiteral("上报成功")));
    }
};

VARDELO_TEST_MAIN(HazardDetailPageTest)
#include "hazard_detail_page_test.moc"
