/*
 * Exercises the rating sheet the way a user does, with real mouse and key events against a fake
 * server. open() starts showRatingSheet as a separate task and hands back the sheet once it is up;
 * rate() then taps stars, and a test submits or dismisses. The completed flag follows the task
 * rather than the widget, so the tests can tell a closed sheet from a caller that is still
 * waiting. The cases cover the texts for each business type, the star and comment rules, and what
 * submitting does on success, refusal and a missing answer.
 */
#include "ratings/ratings_helpers.h"

#include "core/spawn.h"

#include <QLabel>
#include <QScrollArea>

using namespace ratingstest;

namespace {

// Opens the sheet the way the pages do and reports when showRatingSheet has completed.
RatingSheet* open(World& w, qint64 id, const QString& type, bool* completed)
{
    *completed = false;
    // The task runs beside the test, which goes on while the sheet is open. The callback writes
    // through the caller's pointer, so the flag must live as long as the callback can still run.
    spawn(w.window.get(), showRatingSheet(w.router->currentPage(), w.store.get(), id, type),
          [completed] { *completed = true; });
    w.waitUntil([&] { return w.sheet() != nullptr; });
    // Returns null when the world does not settle or no sheet has appeared, so callers check the
    // pointer before using it.
    return w.settle() ? w.sheet() : nullptr;
}

// The position in the list is the dimension and the number is the star to tap. A 0 taps nothing
// and leaves that dimension unrated: {5, 4, 3, 0} makes three taps.
void rate(RatingSheet* sheet, const QList<int>& scores)
{
    for (int d = 0; d < scores.size(); ++d)
        if (scores[d] > 0)
            QTest::mouseClick(sheet->star(d, scores[d]), Qt::LeftButton);
}

// Keeps the order in which findChildren finds the labels; the comparisons with the dimension names
// rely on it.
QStringList labels(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

} // namespace

class RatingSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dimensionTable_data();
    void dimensionTable();
    void starsFollowTheLastTap();
    void missingDimensionSendsNothing();
    void successPostsRatingAndCloses();
    void failureKeepsSheetOpen();
    void oneRatingAtATime();
    void commentStopsAt200();
    void dismissedSheetCompletes();
    void render();
};

void RatingSheetTest::dimensionTable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("firstHint");
    QTest::addColumn<QString>("promptStart");

    // Shared by the first and last rows, because an unknown type must give the same names, hint
    // and prompt as a repair and not an empty sheet.
    const QStringList repair{"响应速度", "维修质量", "维修时效", "服务态度"};
    QTest::newRow("repair") << "repair" << repair << "报修后接单、进场快不快" << "为提升维修服务质量";
    QTest::newRow("dispatch_driver") << "dispatch_driver" << QStringList{"准时性", "配合度", "车况", "作业效率/质量"}
                                     << "按约定时间到位没有" << "为提高Velmor服务质量";
    QTest::newRow("dispatch_applicant") << "dispatch_applicant"
                                        << QStringList{"车辆利用率", "现场安全管理", "沟通/指挥效率", "安全交底"}
                                        << "到现场后是否长时间空置等待" << "为保障作业安全";
    QTest::newRow("unknown is repair") << "unknown" << repair << "报修后接单、进场快不快" << "为提升维修服务质量";
}

void RatingSheetTest::dimensionTable()
{
    QFETCH(QString, type);
    QFETCH(QStringList, names);
    QFETCH(QString, firstHint);
    QFETCH(QString, promptStart);

    // The names are checked twice, from the function itself and as labels on the sheet, so a
    // mismatch tells which of the two is wrong.
    QCOMPARE(ratingDimNames(type), names);
    World w;
    bool completed = false;
    RatingSheet* sheet = open(w, 5, type, &completed);
    QVERIFY(sheet);
    QCOMPARE(labels(sheet, "dimName"), names);
    QCOMPARE(labels(sheet, "dimHint").value(0), firstHint);
    QVERIFY(sheet->findChild<QLabel*>("ratingPrompt")->accessibleName().startsWith(promptStart));
    // Dimensions count from 0 and stars from 1, so star(2, 4) is the fourth star of the third
    // dimension, for a repair "维修时效 4星".
    QCOMPARE(sheet->star(2, 4)->accessibleName(), names[2] + " 4星");
}

void RatingSheetTest::starsFollowTheLastTap()
{
    World w;
    bool completed = false;
    RatingSheet* sheet = open(w, 5, "repair", &completed);
    QVERIFY(sheet);
    // Draws one row of stars as text. A star counts as filled when its accessible description is
    // not empty, so a score of 3 gives "●●●○○".
    const auto filled = [&](int dim) {
        QString s;
        for (int k = 1; k <= 5; ++k)
            s += sheet->star(dim, k)->accessibleDescription().isEmpty() ? u'○' : u'●';
        return s;
    };
    QTest::mouseClick(sheet->star(1, 3), Qt::LeftButton);
    QCOMPARE(filled(1), QString("●●●○○"));
    QTest::mouseClick(sheet->star(1, 5), Qt::LeftButton);
    QCOMPARE(sheet->scores()[1], 5);
    QCOMPARE(filled(1), QString("●●●●●"));
    // Going from 5 down to 2 must also clear stars 3 to 5, which a row that just fills up to the
    // tap would miss.
    QTest::mouseClick(sheet->star(1, 2), Qt::LeftButton);
    QTest::mouseClick(sheet->star(1, 2), Qt::LeftButton); // a second tap keeps it
    QCOMPARE(sheet->scores()[1], 2);
    QCOMPARE(filled(1), QString("●●○○○"));
    // Taps on the second dimension must leave the first untouched.
    QCOMPARE(filled(0), QString("○○○○○"));
}

void RatingSheetTest::missingDimensionSendsNothing()
{
    World w;
    // The server would accept a rating, so the count of 0 below can come from nothing but the
    // sheet's own check.
    w.server.on("POST", "/api/ratings", FakeResponse::json(R"({"code":200})"));
    bool completed = false;
    RatingSheet* sheet = open(w, 5, "repair", &completed);
    QVERIFY(sheet);
    rate(sheet, {5, 4, 3, 0});
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    // Waiting for the message first shows that the tap was handled; without it the count could be
    // 0 just because nothing had happened yet.
    QVERIFY(w.waitForSnack("请完成全部四个维度的评分"));
    QCOMPARE(w.posts("/api/ratings"), 0);
    QCOMPARE(w.sheet(), sheet);
    QVERIFY(!completed);
}

void RatingSheetTest::successPostsRatingAndCloses()
{
    World w;
    w.server.on("GET", "/api/ratings/todo", FakeResponse::json(todoAnswer({{"repair", 31}})));
    w.server.on("POST", "/api/ratings", FakeResponse::json(R"({"code":200})"));
    // Puts a listener on the owed list, so the list is loaded before the sheet opens and is still
    // being watched when the rating goes through.
    w.store->watch(myRatingTodosProvider, w.window.get(), [] {});
    QVERIFY(w.waitUntil([&] { return w.store->read(myRatingTodosProvider).hasValue(); }));
    // Taken after the first read has finished, so the check at the end sees just the reads that
    // follow. It asks for more than this number, not for exactly one more.
    const int todoReads = w.server.count("GET", "/api/ratings/todo");

    bool completed = false;
    RatingSheet* sheet = open(w, 31, "repair", &completed);
    QVERIFY(sheet);
    rate(sheet, {5, 4, 3, 2});
    // The spaces and the line break around the text must be gone from the posted comment, which is
    // "修得很好".
    sheet->commentInput()->insertPlainText("  修得很好 \n ");
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return completed; }));
    QVERIFY(!w.sheet());
    QVERIFY(w.waitForSnack("评价成功，感谢反馈"));
    QCOMPARE(w.posts("/api/ratings"), 1);
    QCOMPARE(repairtest::canonical(w.server.requests("POST", "/api/ratings").first().body),
             QString(R"({"biz_type":"repair","biz_id":31,"dims":[5,4,3,2],"comment":"修得很好"})"));
    // The owed list is asked for again.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", "/api/ratings/todo") > todoReads; }));
}

void RatingSheetTest::failureKeepsSheetOpen()
{
    World w;
    // One answer for each of the three taps on submit: a refusal with its own message, a failure
    // without one, and a success with code 202.
    w.server.onSequence("POST", "/api/ratings",
                        {FakeResponse::json(R"({"code":400,"msg":"该工单已评价"})"), FakeResponse::json(R"({"code":500})"),
                         FakeResponse::json(R"({"code":202})")});
    bool completed = false;
    RatingSheet* sheet = open(w, 8, "dispatch_driver", &completed);
    QVERIFY(sheet);
    rate(sheet, {1, 2, 3, 4});
    // A comment of spaces alone is sent as an empty string but left as typed in the field, which
    // the checks after the first refusal and after the last post compare.
    QTest::keyClicks(sheet->commentInput(), "   ");
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitForSnack("该工单已评价"));
    // The message and the end of submitting need not come together, so the button is looked at
    // once submitting is over.
    QVERIFY(w.waitUntil([&] { return !sheet->isSubmitting(); }));
    QCOMPARE(w.sheet(), sheet);
    QCOMPARE(sheet->submitButton()->text(), QString("提交评价"));
    QVERIFY(sheet->submitButton()->isEnabled());
    // The extra parentheses keep the comma in std::array<int, 4> from splitting the macro's
    // arguments.
    QCOMPARE((std::array<int, 4>(sheet->scores())), (std::array<int, 4>{1, 2, 3, 4}));
    QCOMPARE(sheet->commentInput()->toPlainText(), QString("   "));

    // Nothing is entered again before this tap or the next, so the last post also proves that
    // scores and comment survive a failure.
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitForSnack("评价失败"));
    QVERIFY(w.waitUntil([&] { return !sheet->isSubmitting(); }));
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return completed; }));
    const QList<FakeRequest> posts = w.server.requests("POST", "/api/ratings");
    // Three taps make three posts: codes 400 and 500 in the body are not sent again on their own.
    QCOMPARE(posts.size(), 3);
    QCOMPARE(repairtest::canonical(posts.last().body),
             QString(R"({"biz_type":"dispatch_driver","biz_id":8,"dims":[1,2,3,4],"comment":""})"));
}

void RatingSheetTest::oneRatingAtATime()
{
    World w;
    // The answer never comes, which holds the sheet in its submitting state for as long as the
    // test needs.
    w.server.on("POST", "/api/ratings", FakeResponse::hang());
    bool completed = false;
    RatingSheet* sheet = open(w, 9, "repair", &completed);
    QVERIFY(sheet);
    rate(sheet, {3, 3, 3, 3});
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QVERIFY(w.server.waitForRequests(2)); // the sign-in's user info, then the rating
    QCOMPARE(sheet->submitButton()->text(), QString("提交中..."));
    QVERIFY(!sheet->submitButton()->isEnabled());
    // Mouse and keyboard are both tried, since either could start a second post.
    QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
    QTest::keyClick(sheet->submitButton(), Qt::Key_Space);
    // Lets a wrongly started second post get under way before the count is read.
    QApplication::processEvents();
    QCOMPARE(w.posts("/api/ratings"), 1);
    // Dismissed while the post runs: the call completes and nothing is shown later.
    sheet->dismiss();
    QVERIFY(w.waitUntil([&] { return completed; }));
}

void RatingSheetTest::commentStopsAt200()
{
    World w;
    bool completed = false;
    RatingSheet* sheet = open(w, 5, "repair", &completed);
    QVERIFY(sheet);
    QPlainTextEdit* comment = sheet->commentInput();
    comment->setFocus();
    // 199 characters leave room for one more, so of "ab" the a is taken as the 200th and the b is
    // dropped.
    comment->insertPlainText(QString(199, u'好'));
    QTest::keyClicks(comment, "ab");
    QCOMPARE(comment->toPlainText().size(), 200);
    QVERIFY(comment->toPlainText().endsWith(u'a'));
    QCOMPARE(sheet->findChild<QLabel*>("ratingCounter")->text(), QString("200/200"));
    // Typing in the middle of a full comment changes nothing.
    QTextCursor cursor = comment->textCursor();
    // With the cursor at 10 the x must be refused. A limit that cut the end off instead would keep
    // the length at 200 but change the text.
    cursor.setPosition(10);
    comment->setTextCursor(cursor);
    const QString before = comment->toPlainText();
    QTest::keyClicks(comment, "x");
    QCOMPARE(comment->toPlainText(), before);
}

void RatingSheetTest::dismissedSheetCompletes()
{
    World w;
    bool completed = false;
    RatingSheet* sheet = open(w, 5, "repair", &completed);
    QVERIFY(sheet);
    // Two dimensions are rated so that scores carried over to the next opening would show up as
    // something other than zeros.
    rate(sheet, {2, 2, 0, 0});
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return completed; }));
    QVERIFY(!w.sheet());
    // A new opening starts afresh.
    RatingSheet* again = open(w, 5, "repair", &completed);
    QVERIFY(again);
    QCOMPARE((std::array<int, 4>(again->scores())), (std::array<int, 4>{0, 0, 0, 0}));
}

// Saves a picture for a person to look at. The test itself fails when the sheet does not open or
// the file cannot be written, not when the sheet looks wrong.
void RatingSheetTest::render()
{
    World w;
    w.window->resize(640, 720);
    // The router is given the window's new size directly, so the page fills the window before the
    // sheet opens over it.
    w.router->resize(w.window->size());
    bool completed = false;
    RatingSheet* sheet = open(w, 5, "dispatch_applicant", &completed);
    QVERIFY(sheet);
    // One dimension stays unrated so that the picture shows filled and empty rows together.
    rate(sheet, {4, 5, 3, 0});
    sheet->commentInput()->insertPlainText("现场指挥清楚，警戒线到位");
    QApplication::processEvents();
    QVERIFY(w.window->grab().save(testsupport::outputDir() + "/rating_sheet.png"));
}

VARDELO_TEST_MAIN(RatingSheetTest)
#include "rating_sheet_test.moc"
