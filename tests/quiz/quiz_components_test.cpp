// The quiz components on their own: the score card's percentage, colour and emoji, the graded
// answers' lines, the leaderboard row's rank mark and its one tap target, the error view's
// message and retry, and an option row with and without an action.
#include "quiz/quiz_helpers.h"
#include "widgets/ui/kit_accessibility.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace quiztest;

namespace {

// A shown window holding `w`, so clicks and focus reach it.
struct ComponentHost {
    // Owns the window, and through the layout the widget too: addWidget() makes `w` a child of the
    // window. Pass a widget created with new and don't delete it; it dies with the host.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    explicit ComponentHost(QWidget* w)
    {
        auto* col = new QVBoxLayout(window.get());
        col->addWidget(w);
        window->resize(480, 360);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};

} // namespace

class QuizComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scoreCard_data();
    void scoreCard();
    void scoreCardLines();
    void answerReviewLines();
    void leaderboardRows();
    void errorView_data();
    void errorView();
    void optionRowWithAndWithoutAction();
    void optionStateColours();
};

// The percentage is rounded first, and colour and emoji follow from the rounded value. In these
// rows up to 50 is Danger, 60 to 99 is Gold with a different emoji from 80 on, and exactly 100 is
// Success. Above 100 the card falls back to Gold.
void QuizComponentsTest::scoreCard_data()
{
    QTest::addColumn<qint64>("score");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("percent");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<ColorRole>("color");

    // A total of 0 or less gives 0 percent whatever the score is, so there is no division by zero
    // and no negative share.
    QTest::newRow("total 0") << qint64(3) << qint64(0) << qint64(0) << "💪" << ColorRole::Danger;
    QTest::newRow("total negative") << qint64(3) << qint64(-2) << qint64(0) << "💪" << ColorRole::Danger;
    QTest::newRow("4 of 5") << qint64(4) << qint64(5) << qint64(80) << "🎉" << ColorRole::Gold;
    QTest::newRow("3 of 5") << qint64(3) << qint64(5) << qint64(60) << "👍" << ColorRole::Gold;
    QTest::newRow("5 of 5") << qint64(5) << qint64(5) << qint64(100) << "🌟" << ColorRole::Success;
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << qint64(67) << "👍" << ColorRole::Gold;
    QTest::newRow("1 of 2") << qint64(1) << qint64(2) << qint64(50) << "💪" << ColorRole::Danger;
    // 1 of 8 is 12.5 percent and becomes 13.
    QTest::newRow("half rounds up: 1 of 8") << qint64(1) << qint64(8) << qint64(13) << "💪" << ColorRole::Danger;
    // 59.5 becomes 60, and that lifts the card from Danger to Gold. Choosing the colour before
    // rounding would fail this row.
    QTest::newRow("half rounds up: 119 of 200") << qint64(119) << qint64(200) << qint64(60) << "👍"
                                                << ColorRole::Gold;
    QTest::newRow("just under: 159 of 200") << qint64(159) << qint64(200) << qint64(80) << "🎉" << ColorRole::Gold;
    // 99.5 becomes 100, so one wrong answer in 200 still gets the top emoji and Success.
    QTest::newRow("199 of 200") << qint64(199) << qint64(200) << qint64(100) << "🌟" << ColorRole::Success;
    // The value is not capped at 100, and 120 does not count as a perfect score.
    QTest::newRow("above 100") << qint64(6) << qint64(5) << qint64(120) << "🎉" << ColorRole::Gold;
    // -12.5 becomes -13, not -12: halves move away from zero on the negative side too.
    QTest::newRow("half away from zero below it") << qint64(-1) << qint64(8) << qint64(-13) << "💪"
                                                  << ColorRole::Danger;
}

void QuizComponentsTest::scoreCard()
{
    QFETCH(qint64, score);
    QFETCH(qint64, total);
    QFETCH(qint64, percent);
    QFETCH(QString, emoji);
    QFETCH(ColorRole, color);
    QCOMPARE(QuizScoreCard::percentage(score, total), percent);
    QuizScoreCard card(score, total, QString(), std::nullopt);
    QCOMPARE(card.color(), color);
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("quizScoreEmoji"))->text(), emoji);
    // The large figure is the raw score, not the percentage; the total below it is printed raw as
    // well, even when it is 0 or negative.
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("quizScoreValue"))->text(), QString::number(score));
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("quizScoreTotal"))->text(), QStringLiteral(" / ") + QString::number(total));
}

// An empty subtitle and a missing note create no label at all, which is why the lookups by object
// name come back null instead of finding an empty line.
void QuizComponentsTest::scoreCardLines()
{
    QuizScoreCard bare(1, 2, QString(), std::nullopt);
    QVERIFY(!bare.findChild<QLabel*>(QStringLiteral("quizScoreSubtitle")));
    QVERIFY(!bare.findChild<QLabel*>(QStringLiteral("quizScoreNote")));
    QuizScoreCard full(1, 2, QStringLiteral("练习完成 · 正确率 50%"), QStringLiteral("答错的题已自动进错题本"));
    QCOMPARE(full.findChild<QLabel*>(QStringLiteral("quizScoreSubtitle"))->text(), QString("练习完成 · 正确率 50%"));
    QLabel* note = full.findChild<QLabel*>(QStringLiteral("quizScoreNote"));
    QCOMPARE(note->text(), QString("答错的题已自动进错题本"));
    // The colour is compared through the role name kept in the "fg" property, not through a
    // painted pixel.
    QCOMPARE(note->property("fg").toString(), AppPalette::roleName(ColorRole::Danger));
}

// One right and one unanswered question cover both shapes of a card. The texts are compared as
// whole lists, so an additional line or a changed order fails too.
void QuizComponentsTest::answerReviewLines()
{
    const QList<QuizAnswerDetail> answers{
        {.question = "甲题", .userAnswer = "A", .correctAnswer = "A", .correct = true, .explanation = ""},
        {.question = "乙题", .userAnswer = "", .correctAnswer = "C", .correct = false, .explanation = "看清标志"},
    };
    QuizAnswerReviewList list(answers);
    const QList<Card*> cards = list.findChildren<Card*>(QStringLiteral("quizAnswerCard"));
    QCOMPARE(cards.size(), 2);
    const QStringList right = visibleTexts(cards[0]);
    // A right answer shows no line for the correct answer, and an empty explanation creates no
    // explanation card. Numbering starts at 1 for the first entry.
    QCOMPARE(right, (QStringList{"1. 甲题", "你的答案：", "A"}));
    QVERIFY(!cards[0]->findChild<Card*>(QStringLiteral("quizExplanation")));
    const QStringList wrong = visibleTexts(cards[1]);
    // An empty user answer is replaced by the text for "not answered".
    QCOMPARE(wrong, (QStringList{"2. 乙题", "你的答案：", "未答", "正确答案：", "C", "💡 看清标志"}));
    QVERIFY(cards[1]->findChild<Card*>(QStringLiteral("quizExplanation")));
    // The tint follows the outcome.
    QCOMPARE(cards[0]->decoration().border->color.rgb(), AppColors::success().rgb());
    QCOMPARE(cards[1]->decoration().border->color.rgb(), AppColors::danger().rgb());
}

void QuizComponentsTest::leaderboardRows()
{
    QStringList marks;
    // The index counts from 0: 0 to 2 give medals, and from 3 on the mark is the index plus one,
    // so 3 shows "4".
    for (int i = 0; i < 5; ++i)
        marks << QuizLeaderboardTile(i, QuizLeaderboardEntry{}, {}).rankMark();
    QCOMPARE(marks, (QStringList{"🥇", "🥈", "🥉", "4", "5"}));

    // Counts calls of the row's callback. It stays at 0 through the clicks on the name and on the
    // row, and only the chip raises it.
    int likes = 0;
    const QuizLeaderboardEntry entry{.userId = 3, .name = "王五", .totalScore = 88, .days = 18, .likes = 7, .likedByMe = true};
    auto* tile = new QuizLeaderboardTile(3, entry, [&likes] { ++likes; });
    ComponentHost host(tile);
    QVERIFY(visibleTexts(tile).contains(QStringLiteral("88分 · 18天")));
    QCOMPARE(tile->likeChip()->text(), QString("7"));
    QVERIFY(tile->likeChip()->isLiked());
    QVERIFY(tile->likeChip()->accessibleName().contains(QStringLiteral("7")));
    // Only the chip reacts.
    clickOn(tile->findChild<QLabel*>(QStringLiteral("quizName")));
    clickOn(tile);
    QCOMPARE(likes, 0);
    clickOn(tile->likeChip());
    QCOMPARE(likes, 1);
    QCOMPARE(tile->likeChip()->focusPolicy(), Qt::StrongFocus);
}

void QuizComponentsTest::errorView_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("prefix removed") << "Exception: 获取排行榜失败" << "获取排行榜失败";
    QTest::newRow("no prefix") << "获取排行榜失败" << "获取排行榜失败";
    // One leading prefix is removed and no more, so text that repeats it keeps the second.
    QTest::newRow("only the first") << "Exception: Exception: x" << "Exception: x";
}

void QuizComponentsTest::errorView()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // Declared before the host, so the counter outlives the view whose callback refers to it.
    int retries = 0;
    auto* view = new QuizErrorView(message, [&retries] { ++retries; });
    ComponentHost host(view);
    QCOMPARE(view->text(), shown);
    QCOMPARE(view->retryButton()->accessibleName(), QString("重试"));
    clickOn(view->retryButton());
    QCOMPARE(retries, 1);
}

void QuizComponentsTest::optionRowWithAndWithoutAction()
{
    // Installed before the key press below, which expects Return on a focused row to count as a
    // tap.
    installKeyboardActivation();
    int taps = 0;
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    auto* active = new QuizOptionTile("A", "佩戴安全帽", QuizOptionState::Normal, [&taps] { ++taps; }, holder);
    // What makes this row passive is the empty callback, not its state: it gets no focus and is
    // not tappable, though it still describes itself as the correct answer.
    auto* passive = new QuizOptionTile("B", "不戴", QuizOptionState::Correct, {}, holder);
    col->addWidget(active);
    col->addWidget(passive);
    ComponentHost host(holder);

    QCOMPARE(active->accessibleName(), QString("A. 佩戴安全帽"));
    clickOn(active);
    QCOMPARE(taps, 1);
    active->setFocus();
    QTest::keyClick(active, Qt::Key_Return);
    QCOMPARE(taps, 2);

    // Without an action the row shows its state and takes no taps or focus.
    QCOMPARE(passive->state(), QuizOptionState::Correct);
    QCOMPARE(passive->accessibleDescription(), QString("正确答案"));
    QVERIFY(!passive->isTappable());
    QCOMPARE(passive->focusPolicy(), Qt::NoFocus);
    clickOn(passive);
    // Still the count from the active row's click and key press.
    QCOMPARE(taps, 2);
}

// Fixes which role stands for which state, then checks one painted row, so that a right table with
// a wrong border would be noticed.
void QuizComponentsTest::optionStateColours()
{
    QCOMPARE(quizOptionStateColor(QuizOptionState::Normal), ColorRole::Border);
    QCOMPARE(quizOptionStateColor(QuizOptionState::Selected), ColorRole::Gold);
    QCOMPARE(quizOptionStateColor(QuizOptionState::Correct), ColorRole::Success);
    QCOMPARE(quizOptionStateColor(QuizOptionState::Wrong), ColorRole::Danger);
    QVERIFY(!quizOptionHighlighted(QuizOptionState::Normal));
    QVERIFY(quizOptionHighlighted(QuizOptionState::Wrong));

    // The row paints its state colour as the border of its box.
    QuizOptionTile tile("C", "x", QuizOptionState::Wrong, {});
    tile.resize(300, 60);
    const QImage image = tile.grab().toImage();
    // The middle of the top edge stays clear of the corners, and of the letter and text inside the
    // box.
    const QPoint edge(tile.boxRect().center().x(), tile.boxRect().top());
    // boxRect() is in logical pixels and the image in device pixels. At a ratio of 2, a point at x
    // 150 is found at x 300.
    const QColor seen = image.pixelColor(edge * image.devicePixelRatio());
    const QColor danger = AppColors::danger();
    // The three channel differences are added up and may reach 89, which leaves room for blending
    // at the edge of the line.
    QVERIFY2(qAbs(seen.red() - danger.red()) + qAbs(seen.green() - danger.green()) + qAbs(seen.blue() - danger.blue()) < 90,
             qPrintable(seen.name()));
}

VARDELO_TEST_MAIN(QuizComponentsTest)
#include "quiz_components_test.moc"
