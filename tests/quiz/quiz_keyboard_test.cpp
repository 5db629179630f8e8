// Today's quiz by the keyboard alone: Tab reaches the answers, a ring shows the focused one,
// the arrows move among the answers of one question, Space chooses, and Tab and Enter go on
// and submit.
#include "quiz/quiz_helpers.h"
#include "support/wait.h"

#include <QApplication>
#include <QPushButton>

using namespace quiztest;

namespace {

QString keyedSheet(const testsupport::PageWorld& w)
{
    const QList<FakeRequest> posts = w.server.requests("POST", QStringLiteral("/api/quiz/submit"));
    return posts.isEmpty() ? QString() : QString::fromUtf8(jr::dump(jr::parse(posts.last().body)));
}

QString keyedSheetOf(const QStringList& letters)
{
    Json answers = Json::array();
    for (int i = 0; i < letters.size(); ++i)
        answers.push_back(Json{{"question_id", i + 1}, {"user_answer", jr::utf8(letters[i])}});
    return QString::fromUtf8(jr::dump(Json{{"answers", answers}}));
}

QWidget* keysAt() { return QApplication::focusWidget(); }

// Presses Tab until `target` has the keys; false when a round of the window never gets there.
bool tabUntil(QWidget* target)
{
    for (int i = 0; i < 150 && keysAt() && keysAt() != target; ++i)
        QTest::keyClick(keysAt(), Qt::Key_Tab);
    return keysAt() == target;
}

QString keysName()
{
    QWidget* w = keysAt();
    return w ? QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() : QStringLiteral("nothing");
}

QString focusedAnswer()
{
    auto* tile = qobject_cast<QuizOptionTile*>(keysAt());
    return tile ? tile->letter() : QString();
}

QStringList keyedChoice(QuizDailyView* view)
{
    QStringList out;
    for (QuizOptionTile* t : view->optionTiles())
        if (t->state() == QuizOptionState::Selected)
            out << t->letter();
    return out;
}

} // namespace

class QuizKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void focusedAnswerShowsARing();
    void answeredAndSubmittedByKeys();
};

void QuizKeyboardTest::focusedAnswerShowsARing()
{
    QuizWorld w(openQuiz({3}));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    QApplication::setActiveWindow(view->window());
    QVERIFY(QTest::qWaitForWindowActive(view->window()));
    QuizOptionTile* tile = view->optionTiles().value(1);
    QVERIFY(tile);
    const QImage plain = tile->grab().toImage();
    tile->setFocus(Qt::TabFocusReason);
    QVERIFY(tile->hasFocus());
    const QImage ringed = tile->grab().toImage();
    QVERIFY(plain != ringed);
    // The ring is not the chosen answer's border: choosing changes the picture again.
    QTest::keyClick(tile, Qt::Key_Space);
    QCOMPARE(keyedChoice(view), QStringList{"B"});
    QVERIFY(tile->grab().toImage() != ringed);
}

void QuizKeyboardTest::answeredAndSubmittedByKeys()
{
    QuizWorld w(openQuiz({3, 4}));
    w.server.on("POST", QStringLiteral("/api/quiz/submit"), FakeResponse::json(quizOk(Json{{"score", 1}})));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    QApplication::setActiveWindow(view->window());
    QVERIFY(QTest::qWaitForWindowActive(view->window()));
    view->optionTiles().first()->setFocus(Qt::TabFocusReason);
    QCOMPARE(focusedAnswer(), QString("A"));
    // Down twice to C, Down again stays on the last; Up back to B. Moving chooses nothing.
    QTest::keyClick(keysAt(), Qt::Key_Down);
    QTest::keyClick(keysAt(), Qt::Key_Down);
    QCOMPARE(focusedAnswer(), QString("C"));
    QTest::keyClick(keysAt(), Qt::Key_Down);
    QCOMPARE(focusedAnswer(), QString("C"));
    QTest::keyClick(keysAt(), Qt::Key_Up);
    QCOMPARE(focusedAnswer(), QString("B"));
    QVERIFY(keyedChoice(view).isEmpty());
    QTest::keyClick(keysAt(), Qt::Key_Right);
    QTest::keyClick(keysAt(), Qt::Key_Space);
    QCOMPARE(keyedChoice(view), QStringList{"C"});

    QVERIFY2(tabUntil(view->nextButton()), qPrintable(keysName()));
    QTest::keyClick(keysAt(), Qt::Key_Return);
    QCOMPARE(view->currentIndex(), 1);
    // The next question's answers are shown once the event loop has run, as between two keys.
    QTRY_VERIFY(view->optionTiles().size() == 4 && view->optionTiles().first()->isVisible());
    QVERIFY2(tabUntil(view->optionTiles().first()), qPrintable(keysName()));
    QTest::keyClick(keysAt(), Qt::Key_Down);
    QCOMPARE(focusedAnswer(), QString("B"));
    QTest::keyClick(keysAt(), Qt::Key_Return);
    QCOMPARE(keyedChoice(view), QStringList{"B"});
    QVERIFY2(tabUntil(view->submitButton()), qPrintable(keysName()));
    QTest::keyClick(keysAt(), Qt::Key_Return);
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/submit")) == 1; }));
    QCOMPARE(keyedSheet(w), keyedSheetOf({"C", "B"}));
}

VARDELO_TEST_MAIN(QuizKeyboardTest)
#include "quiz_keyboard_test.moc"
