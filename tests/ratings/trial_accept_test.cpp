/*
 * Runs the trial acceptance page in a routed window against the fake server, covering what an
 * acceptance posts, when a rating follows it and what a refusal leaves in place. A test builds its
 * own World, registers the answers it needs, then opens the page and works it with mouse clicks. A
 * successful accept leads to a fetch of the owed ratings, and a match on both type and order id
 * opens the sheet over the page. Replies arrive through the event loop, so results are waited for
 * before the state that depends on them is compared.
 */
#include "ratings/ratings_helpers.h"

#include "pages/repair/trial_accept_page.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"

#include <QRegularExpression>

using namespace ratingstest;

namespace {

QList<RouteDef> routes()
{
    return {RouteDef::page(QStringLiteral("/repair/trial-accept/:orderId"),
                           [](const PageContext& ctx) -> QWidget* { return new TrialAcceptPage(ctx); })};
}

// Takes the page right after the push and lets the world settle afterwards. The result is null if
// another kind of page is showing or settling fails, so callers verify it before use.
TrialAcceptPage* open(World& w, qint64 id)
{
    w.router->push(QStringLiteral("/repair/trial-accept/%1").arg(id));
    auto* page = qobject_cast<TrialAcceptPage*>(w.router->currentPage());
    return w.settle() ? page : nullptr;
}

// Compared with the input of a freshly opened page. The expected body in acceptsThenRates() spells
// the same text out again, so the two change together.
const QString kPrefilled = QStringLiteral("故障已消除，试车目前无问题，可以验收");

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// it is named after.
class TrialAcceptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsThenRates();
    void acceptsWithoutSheet_data();
    void acceptsWithoutSheet();
    void refusals_data();
    void refusals();
    void render();
};

// Follows the whole path: accept, sheet, incomplete rating, complete rating, page gone.
void TrialAcceptTest::acceptsThenRates()
{
    World w(routes());
    w.server.on("POST", "/api/repair/accept/51", FakeResponse::json(R"({"code":200})"));
    // The first fetch owes a rating for order 51, which matches the accepted order and opens the
    // sheet. A later fetch finds nothing owed.
    w.server.onSequence("GET", "/api/ratings/todo",
                        {FakeResponse::json(todoAnswer({{"repair", 51}})), FakeResponse::json(todoAnswer({}))});
    w.server.on("POST", "/api/ratings", FakeResponse::json(R"({"code":200})"));
    TrialAcceptPage* page = open(w, 51);
    QVERIFY(page);
    QCOMPARE(page->opinionInput()->toPlainText(), kPrefilled);

    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.sheet() != nullptr; }));
    QVERIFY(w.waitForSnack("验收通过，工单已闭环"));
    QCOMPARE(repairtest::canonical(w.server.requests("POST", "/api/repair/accept/51").value(0).body),
             QString(R"({"content":"故障已消除，试车目前无问题，可以验收"})"));
    // The page waits under the sheet.
    QCOMPARE(w.router->currentPage(), page);
    // The submission lasts until the rating is dealt with, so the button stays disabled although
    // the accept has already succeeded.
    QCOMPARE(page->submitButton()->text(), QString("提交中..."));
    QVERIFY(!page->submitButton()->isEnabled());

    RatingSheet* sheet = w.sheet();
    // The first argument is the dimension counted from 0, the second its score. These three clicks
    // and the later (3, 3) give the posted dims [5,4,5,3].
    QTest::mouseClick(sheet->star(0, 5), Qt::LeftButton);
    QTest::mouseClick(sheet->star(1, 4), Qt::LeftButton);
    QTest::mouseClick(sheet->star(2, 5), Qt::LeftButton);
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    // Three of four dimensions are scored, so the sheet refuses by itself and nothing reaches the
    // server.
    QVERIFY(w.waitForSnack("请完成全部四个维度的评分"));
    QCOMPARE(w.posts("/api/ratings"), 0);
    QTest::mouseClick(sheet->star(3, 3), Qt::LeftButton);
    // The outer spaces must be gone from the posted comment.
    sheet->commentInput()->insertPlainText(" 师傅很专业 ");
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() != page; }));
    QVERIFY(!w.sheet());
    QCOMPARE(repairtest::canonical(w.server.requests("POST", "/api/ratings").value(0).body),
             QString(R"({"biz_type":"repair","biz_id":51,"dims":[5,4,5,3],"comment":"师傅很专业"})"));
    QVERIFY(w.waitForSnack("评价成功，感谢反馈"));
}

// Each row makes the accept succeed without a matching owed rating. With order 52, an offset of 1
// owes order 53, while an offset of 0 keeps the id and leaves the type to differ.
void TrialAcceptTest::acceptsWithoutSheet_data()
{
    QTest::addColumn<QString>("bizType");
    QTest::addColumn<int>("idOffset");
    QTest::addColumn<bool>("todoFails");

    QTest::newRow("only other orders owed") << "repair" << 1 << false;
    QTest::newRow("a dispatch with the same id") << "dispatch_driver" << 0 << false;
    QTest::newRow("owed list cannot be fetched") << "repair" << 0 << true;
}

void TrialAcceptTest::acceptsWithoutSheet()
{
    QFETCH(QString, bizType);
    QFETCH(int, idOffset);
    QFETCH(bool, todoFails);

    World w(routes());
    w.server.on("POST", "/api/repair/accept/52", FakeResponse::json(R"({"code":200})"));
    // The failing reply is valid JSON with a success code, but its biz_type is a number and it has
    // no biz_id, so the failure lies in reading the list.
    w.server.on("GET", "/api/ratings/todo",
                todoFails ? FakeResponse::json(R"({"code":200,"data":[{"biz_type":7}]})")
                          : FakeResponse::json(todoAnswer({{bizType, 52 + idOffset}})));
    // Has to be set up before the click that causes the warning. Qt Test also fails the test if
    // the announced message never comes.
    if (todoFails)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[TrialAccept\\] 评价流程失败（不影响验收）: .+")));
    TrialAcceptPage* page = open(w, 52);
    QVERIFY(page);
    page->opinionInput()->setPlainText("  刹车正常  ");
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() != page; }));
    QVERIFY(w.waitForSnack("验收通过，工单已闭环"));
    QVERIFY(!w.sheet());
    // Shows that the list was consulted once, so the missing sheet is a decision and not a skipped
    // step.
    QCOMPARE(w.server.count("GET", "/api/ratings/todo"), 1);
    QCOMPARE(repairtest::canonical(w.server.requests("POST", "/api/repair/accept/52").value(0).body),
             QString(R"({"content":"刹车正常"})"));
}

void TrialAcceptTest::refusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("answer"); // empty: nothing may be sent
    QTest::addColumn<QString>("message");

    QTest::newRow("blank opinion") << " \n\t " << QByteArray() << "请填写试车验收意见";
    // Without a msg in the reply the page falls back to its own text; the next row expects the
    // server's text instead.
    QTest::newRow("refused without msg") << "可以验收" << QByteArray(R"({"code":500})") << "验收失败";
    QTest::newRow("refused with msg") << "可以验收" << QByteArray(R"({"code":403,"msg":"工单尚未完工"})") << "工单尚未完工";
}

// After a refusal the user can correct and retry: same page, same text, button enabled again.
void TrialAcceptTest::refusals()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    World w(routes());
    // The blank row registers no answer, and the count below confirms that no request was made.
    if (!answer.isEmpty())
        w.server.on("POST", "/api/repair/accept/53", FakeResponse::json(answer));
    TrialAcceptPage* page = open(w, 53);
    QVERIFY(page);
    page->opinionInput()->setPlainText(typed);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitForSnack(message));
    // The message may show before the submission has ended, so wait for the end before reading the
    // button.
    QVERIFY(w.waitUntil([&] { return !page->isSubmitting(); }));
    QCOMPARE(w.server.count("POST", "/api/repair/accept/53"), answer.isEmpty() ? 0 : 1);
    // Owed ratings are asked for after a successful accept, not after a refusal.
    QCOMPARE(w.server.count("GET", "/api/ratings/todo"), 0);
    QCOMPARE(w.router->currentPage(), page);
    // Trimming applies to what is sent; the input keeps the typed text, blanks included.
    QCOMPARE(page->opinionInput()->toPlainText(), typed);
    QCOMPARE(page->submitButton()->text(), QString("通过验收"));
    QVERIFY(page->submitButton()->isEnabled());
}

void TrialAcceptTest::render()
{
    World w(routes());
    TrialAcceptPage* page = open(w, 54);
    QVERIFY(page);
    QCOMPARE(page->findChild<NoticeBox*>("trialNotice")->text(),
             QString("维修已完成，请试车确认车辆恢复正常，填写验收意见后点击通过验收闭环工单。"));
    // Lets pending layout and paint work run before the picture is taken. The picture is saved,
    // not compared.
    QApplication::processEvents();
    QVERIFY(w.window->grab().save(testsupport::outputDir() + "/trial_accept.png"));
}

VARDELO_TEST_MAIN(TrialAcceptTest)
#include "trial_accept_test.moc"
