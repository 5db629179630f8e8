// The wrong-answer book as the user meets it: pages of 20 and the arrows, the right-answer
// line of a card, a review of the page on screen and what it reloads, a page that comes back
// empty, clearing (from any page, even an empty book) and its failure, and the error view.
#include "quiz/quiz_helpers.h"
#include "support/wait.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/icon_button.h"

#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <memory>

using namespace quiztest;

namespace {

// Entry `id` of the book: four options 甲 乙 丙 丁 (or as many as given), the answer as kept.
Json wrongEntry(qint64 id, const std::string& answer = "A", int optionCount = 4)
{
    // Five names, so optionCount can be at most 5; a larger one would read past the end of the
    // array.
    static const char* const names[] = {"甲", "乙", "丙", "丁", "戊"};
    Json options = Json::array();
    for (int i = 0; i < optionCount; ++i)
        options.push_back(names[i]);
    // The id is worked into the question and explanation, so a card's texts tell which entry it
    // shows. The time has seconds, which cardShowsTheEntry expects the page to cut off.
    return Json{{"question_id", id},
                {"question", "错题" + std::to_string(id)},
                {"options", options},
                {"answer", answer},
                {"explanation", "要点" + std::to_string(id)},
                {"category", "交通法规"},
                {"wrong_count", 2},
                {"last_wrong_at", "2026-03-14 08:30:00"}};
}

// The server's book: pages of the entries it holds; a review takes out what it was sent,
// clearing empties it. Its handlers run on the server's thread.
struct FakeBook {
    // Guards entries and listsEmpty, which the test changes while the server's thread reads them.
    // It is mutable because page() is const and still has to lock. QMutex is not recursive, so a
    // method that holds it must not call another that locks.
    mutable QMutex lock;
    QList<Json> entries;
    bool listsEmpty = false; // a server whose pages come back empty whatever the total

    void fill(int n)
    {
        QMutexLocker l(&lock);
        entries.clear();
        for (int i = 1; i <= n; ++i)
            entries << wrongEntry(i);
    }
    // Keeps the entries with the lowest positions: after fill(45), keepFirst(25) leaves ids 1 to
    // 25 and keepFirst(0) empties the book.
    void keepFirst(int n)
    {
        QMutexLocker l(&lock);
        entries = entries.mid(0, n);
    }
    void setListsEmpty(bool on)
    {
        QMutexLocker l(&lock);
        listsEmpty = on;
    }

    FakeResponse page(const FakeRequest& req) const
    {
        QMutexLocker l(&lock);
        const int page = req.queryValue(QStringLiteral("page")).toInt();
        const int limit = req.queryValue(QStringLiteral("limit")).toInt();
        Json list = Json::array();
        // Pages count from 1. With 25 entries and limit 20, page 2 runs from index 20 to 24 and
        // gives five entries; page 3 starts at 40 and gives an empty list. The i >= 0 test keeps a
        // page of 0 from indexing below the start.
        if (!listsEmpty)
            for (int i = (page - 1) * limit; i >= 0 && i < entries.size() && i < page * limit; ++i)
                list.push_back(entries[i]);
        // The total comes from the entries even when listsEmpty is set, which is how the book can
        // claim 25 entries and still list none.
        return FakeResponse::json(quizOk(Json{{"total", entries.size()}, {"list", list}}));
    }
    FakeResponse review(const FakeRequest& req)
    {
        QMutexLocker l(&lock);
        const Json sheet = jr::parse(req.body).at("answers");
        qint64 removed = 0;
        // Whatever was answered, an entry that was sent is taken out, so the tests needn't know
        // the right options. The break ends the inner loop right after removeAt has shifted the
        // indexes; fill() gives unique ids, so one match is enough.
        for (const Json& a : sheet) {
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries[i].at("question_id") == a.at("question_id")) {
                    entries.removeAt(i);
                    ++removed;
                    break;
                }
            }
        }
        return FakeResponse::json(quizOk(Json{{"score", removed}, {"total", sheet.size()}, {"removed", removed}}));
    }
    FakeResponse clear()
    {
        QMutexLocker l(&lock);
        // Read before the list is cleared, or the reply would report 0.
        const qint64 removed = entries.size();
        entries.clear();
        return FakeResponse::json(quizOk(Json{{"removed", removed}}));
    }
};

struct WrongWorld : QuizWorld {
    // Shared with the handlers, which hold their own copies. This member is destroyed before the
    // QuizWorld base, so a handler that used the world's pointer could outlive the book.
    std::shared_ptr<FakeBook> book = std::make_shared<FakeBook>();

    explicit WrongWorld(int entries = 0) : QuizWorld(Json::object())
    {
        // Filled before the handlers are registered, so the first request already sees the
        // entries. A test may later register another reply for the same route, and that one takes
        // over.
        book->fill(entries);
        auto b = book;
        server.onHandler("GET", QStringLiteral("/api/quiz/wrong"), [b](const FakeRequest& r) { return b->page(r); });
        server.onHandler("POST", QStringLiteral("/api/quiz/wrong/review"), [b](const FakeRequest& r) { return b->review(r); });
        server.onHandler("POST", QStringLiteral("/api/quiz/wrong/clear"), [b](const FakeRequest&) { return b->clear(); });
    }

    // Opens the book and waits until it leaves loading.
    QuizWrongPage* openBook()
    {
        // Null if the page didn't open, so callers check the pointer before using it. The result
        // of the wait is dropped: a page stuck in loading shows up in the caller's own check of
        // the part or the cards.
        auto* page = open<QuizWrongPage>(QStringLiteral("/quiz/wrong"));
        if (page)
            waitUntil([page] { return page->currentPart() != page->loadingPart(); });
        return page;
    }

    // Requests for one page of the book (page 1 with limit 1 is the count).
    int pageGets(int page, int limit = 20) const
    {
        // Counts what reached the server. A number that stays the same after a page is shown again
        // means it came from the cache.
        int n = 0;
        for (const FakeRequest& r : server.requests("GET", QStringLiteral("/api/quiz/wrong")))
            if (r.queryValue(QStringLiteral("page")).toInt() == page && r.queryValue(QStringLiteral("limit")).toInt() == limit)
                ++n;
        return n;
    }

    // Goes on with the arrows until `target` shows.
    bool goToPage(QuizWrongPage* page, int target)
    {
        // Moves forward one page at a time, and waits for the list as well as the page number,
        // because the number can change while the entries are still loading. If the target is
        // already showing, nothing is clicked and the result is true, as with page 1 of an empty
        // book.
        while (page->currentPage() < target) {
            const int next = page->currentPage() + 1;
            clickOn(page->nextButton());
            if (!waitUntil([&] { return page->currentPage() == next && page->currentPart() == page->listPart(); }))
                return false;
        }
        return true;
    }

    // The list on screen: page `n` of `pages` with `cards` cards.
    static bool shows(QuizWrongPage* page, int n, int pages, int cards)
    {
        // The label text is compared even when a single page hides the arrows, so shows(page, 1,
        // 1, 20) expects "第 1/1 页".
        return page->currentPage() == n && page->currentPart() == page->listPart()
               && page->pageLabel()->text() == QStringLiteral("第 %1/%2 页").arg(n).arg(pages)
               && page->cards().size() == cards;
    }
};

} // namespace

class QuizWrongPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesForTotals_data();
    void pagesForTotals();
    void arrowsAndCachedPages();
    void rightAnswerLine_data();
    void rightAnswerLine();
    void cardShowsTheEntry();
    void reviewThatEmptiesPageTwoLandsOnPageOne();
    void reviewClosedUnsentStillReloads();
    void pageThatComesBackEmpty_data();
    void pageThatComesBackEmpty();
    void clearShowsPageOne_data();
    void clearShowsPageOne();
    void failedClearKeepsTheBook();
    void errorViewRetries();
};

void QuizWrongPageTest::pagesForTotals_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("pages");
    // An empty book still has one page. Above that the count rounds up, so 20 entries fit on one
    // page and 21 need two.
    QTest::newRow("0") << qint64(0) << 1;
    QTest::newRow("20") << qint64(20) << 1;
    QTest::newRow("21") << qint64(21) << 2;
    // 25,000 entries at 20 a page would make 1,250 pages, but the count is capped at 999.
    QTest::newRow("25,000") << qint64(25000) << 999;
}

void QuizWrongPageTest::pagesForTotals()
{
    QFETCH(qint64, total);
    QFETCH(int, pages);
    QCOMPARE(QuizWrongPage::pageCount(total), pages);
    // One entry on the page whatever the total: the header and the arrows follow the total.
    WrongWorld w;
    // Replaces the book's handler, so the total can be set freely. In the row with total 0 the
    // list is still expected, because the page goes by the entries it received and not by the
    // total.
    w.server.on("GET", QStringLiteral("/api/quiz/wrong"),
                FakeResponse::json(quizOk(Json{{"total", total}, {"list", Json::array({wrongEntry(1)})}})));
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && page->currentPart() == page->listPart());
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("共 %1 道错题").arg(total));
    QCOMPARE(page->pageLabel()->text(), QStringLiteral("第 1/%1 页").arg(pages));
    QVERIFY(page->reviewButton()->isVisible());
    QCOMPARE(page->previousButton()->isVisible(), pages > 1);
    QCOMPARE(page->nextButton()->isVisible(), pages > 1);
}

void QuizWrongPageTest::arrowsAndCachedPages()
{
    WrongWorld w(25);
    QuizWrongPage* page = w.openBook();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("错题本"));
    QCOMPARE(page->clearButton()->accessibleName(), QString("清空错题本"));
    QCOMPARE(page->clearButton()->toolTip(), QString("清空错题本"));
    QCOMPARE(page->reviewButton()->accessibleName(), QString("复习本页"));
    QCOMPARE(page->previousButton()->accessibleName(), QString("上一页"));
    QCOMPARE(page->nextButton()->accessibleName(), QString("下一页"));
    QVERIFY(WrongWorld::shows(page, 1, 2, 20));
    QCOMPARE(page->totalLabel()->text(), QString("共 25 道错题"));
    // With two pages both arrows are visible, and the one that leads nowhere is disabled; they are
    // hidden only when there is a single page.
    QVERIFY(!page->previousButton()->isEnabled());
    QVERIFY(page->nextButton()->isEnabled());

    clickOn(page->nextButton());
    QVERIFY(w.waitUntil([&] { return WrongWorld::shows(page, 2, 2, 5); }));
    QVERIFY(page->previousButton()->isEnabled());
    QVERIFY(!page->nextButton()->isEnabled());
    clickOn(page->nextButton()); // disabled: stays
    QCOMPARE(page->currentPage(), 2);

    // Page 1 was seen: its entries show at once, without asking the server.
    clickOn(page->previousButton());
    // Checked straight after the click with no wait, so the test fails if the cached page passes
    // through loading first.
    QVERIFY(WrongWorld::shows(page, 1, 2, 20));
    clickOn(page->nextButton());
    QVERIFY(WrongWorld::shows(page, 2, 2, 5));
    // Gives a late background request time to arrive; without it the counts below could pass too
    // early.
    w.settle();
    QCOMPARE(w.pageGets(1), 1);
    QCOMPARE(w.pageGets(2), 1);
}

void QuizWrongPageTest::rightAnswerLine_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("optionCount");
    QTest::addColumn<QString>("line");
    // A letter is matched without regard to case, and an answer given as the text of an option is
    // turned into its letter: "乙" is the second option, so B.
    QTest::newRow("lower-case c") << "c" << 4 << "正确答案：C · 丙";
    QTest::newRow("text of the second option") << "乙" << 4 << "正确答案：B · 乙";
    QTest::newRow("text of the fifth option") << "戊" << 5 << "正确答案：E · 戊";
    // D would be the fourth of three options. There is no text to add, so the letter stands alone;
    // an answer that is neither a letter nor an option is shown as it came.
    QTest::newRow("D on three options") << "D" << 3 << "正确答案：D";
    QTest::newRow("no option matches") << "以上都对" << 4 << "正确答案：以上都对";
}

void QuizWrongPageTest::rightAnswerLine()
{
    QFETCH(QString, answer);
    QFETCH(int, optionCount);
    QFETCH(QString, line);
    // Built through fromJson, so the answer passes through the same parsing as one from the server
    // before the line is made.
    const QuizWrongItem item = QuizWrongItem::fromJson(wrongEntry(5, jr::utf8(answer), optionCount));
    QCOMPARE(QuizWrongPage::rightAnswerText(item.question), line);
}

void QuizWrongPageTest::cardShowsTheEntry()
{
    WrongWorld w;
    Json bare = wrongEntry(8, "c");
    bare["explanation"] = "";
    bare["last_wrong_at"] = nullptr;
    w.server.on("GET", QStringLiteral("/api/quiz/wrong"),
                FakeResponse::json(quizOk(Json{{"total", 2}, {"list", Json::array({wrongEntry(7, "乙"), bare})}})));
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && page->cards().size() == 2);
    const QStringList full = visibleTexts(page->cards()[0]);
    // The comparison is exact, so an extra line would fail it. The wrong count and the category
    // are not among these texts and are checked on their own widgets below.
    QCOMPARE(full, (QStringList{"错题7", "正确答案：B · 乙", "💡 要点7", "最近答错：2026-03-14 08:30"}));
    QCOMPARE(page->cards()[0]->findChild<Pill*>(QStringLiteral("quizWrongCount"))->text(), QString("错 2 次"));
    QCOMPARE(page->cards()[0]->findChild<QuizCategoryTag*>()->text(), QString("交通法规"));
    QCOMPARE(page->cards()[0]->accessibleName(), QString("错题7"));
    // No explanation, no time: neither line.
    QCOMPARE(visibleTexts(page->cards()[1]), (QStringList{"错题8", "正确答案：C · 丙"}));
}

void QuizWrongPageTest::reviewThatEmptiesPageTwoLandsOnPageOne()
{
    WrongWorld w(25);
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && w.goToPage(page, 2));
    QVERIFY(WrongWorld::shows(page, 2, 2, 5));

    clickOn(page->reviewButton());
    auto* flow = qobject_cast<QuizFlowPage*>(w.router->currentPage());
    QVERIFY(flow);
    QCOMPARE(flow->mode(), QuizFlowMode::Review);
    QCOMPARE(flow->appBar()->title(), QString("错题复习"));
    QCOMPARE(flow->currentPart(), flow->questionPart());
    QCOMPARE(flow->positionLabel()->text(), QString("1/5"));
    // The review is on top of the router while the location stays that of the book, so leaving it
    // returns to this same page object.
    QCOMPARE(w.router->location(), QString("/quiz/wrong"));
    // Page 2 holds five of the 25 entries, hence five rounds. Going on from the last question
    // sends the sheet, with no separate submit step.
    for (int i = 0; i < 5; ++i) {
        clickOn(flow->optionTiles().first());
        clickOn(flow->nextButton());
    }
    QVERIFY(w.waitUntil([&] { return flow->currentPart() == flow->resultPart(); }));
    w.settle();
    const Json sent = jr::parse(w.server.requests("POST", QStringLiteral("/api/quiz/wrong/review")).last().body);
    QCOMPARE(sent.at("answers").size(), size_t(5));
    // Page 2 starts at index 20, and ids start at 1, so its first entry is 21. This shows that the
    // review took the page on screen and not the first one.
    QCOMPARE(sent.at("answers").at(0).at("question_id").get<qint64>(), 21);
    QVERIFY(visibleTexts(flow->resultPart()).contains(QStringLiteral("已移出 5 道错题")));

    clickOn(flow->resultPart()->findChild<QPushButton*>(QStringLiteral("quizDone")));
    // With five entries gone the book has 20 left, which is one page. Page 2 now comes back empty,
    // so the book must step back to page 1 and hide the arrows.
    QVERIFY(w.waitUntil([&] { return WrongWorld::shows(page, 1, 1, 20); }));
    QCOMPARE(page->totalLabel()->text(), QString("共 20 道错题"));
    QVERIFY(!page->previousButton()->isVisible());
    QVERIFY(!page->nextButton()->isVisible());
    QCOMPARE(w.pageGets(1), 2); // fetched again, not the cached page of 25
}

void QuizWrongPageTest::reviewClosedUnsentStillReloads()
{
    WrongWorld w(3);
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && WrongWorld::shows(page, 1, 1, 3));
    (void)w.store->read(quizWrongCountProvider);
    // Waits for the first count, so that its request is already counted and a second one can be
    // told apart from it below.
    QVERIFY(w.waitUntil([&] { return w.store->read(quizWrongCountProvider).hasValue(); }));
    clickOn(page->reviewButton());
    QVERIFY(qobject_cast<QuizFlowPage*>(w.router->currentPage()));
    QVERIFY(w.router->pop());
    // Page 1 and the count must both have been asked for twice: once before the review and once
    // after it closed. The count is read on each turn of the wait, so that a reload which starts
    // on a read is seen as well.
    QVERIFY(w.waitUntil([&] {
        (void)w.store->read(quizWrongCountProvider);
        return w.pageGets(1) == 2 && w.pageGets(1, 1) == 2;
    }));
    QVERIFY(w.waitUntil([&] { return WrongWorld::shows(page, 1, 1, 3); }));
    // Nothing was sent, so the reload comes from closing the review and not from a graded result.
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/wrong/review")), 0);
}

void QuizWrongPageTest::pageThatComesBackEmpty_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("listsEmpty");
    QTest::addColumn<int>("endPage");
    QTest::addColumn<int>("cards"); // -1: "还没有错题"
    // With a total of 0 there is no earlier page worth trying, so the page number stays at 3 and
    // the empty view shows.
    QTest::newRow("book emptied") << 0 << false << 3 << -1;
    // 25 entries make two pages, so the book goes from page 3 to page 2 with its five cards. In
    // the next row one entry makes one page, and it goes straight from 3 to 1.
    QTest::newRow("two pages left") << 25 << false << 2 << 5;
    QTest::newRow("one entry left") << 1 << false << 1 << 1;
    // A server whose pages stay empty while it counts entries: one step back, then the empty view.
    QTest::newRow("lists stay empty") << 25 << true << 2 << -1;
}

void QuizWrongPageTest::pageThatComesBackEmpty()
{
    QFETCH(int, kept);
    QFETCH(bool, listsEmpty);
    QFETCH(int, endPage);
    QFETCH(int, cards);
    WrongWorld w(45);
    QuizWrongPage* page = w.openBook();
    // Walking here with the arrows fetches pages 1, 2 and 3 once each, which is the base for the
    // counts at the end.
    QVERIFY(page && w.goToPage(page, 3));
    QVERIFY(WrongWorld::shows(page, 3, 3, 5));

    // The book must change before the invalidation, or the new fetch could still see the 45
    // entries.
    w.book->keepFirst(kept);
    w.book->setListsEmpty(listsEmpty);
    // Given without a page number, so it covers all pages: the page the book lands on is fetched
    // again too and not taken from the cache.
    w.store->invalidate(quizWrongProvider); // as a graded review does
    if (cards < 0) {
        QVERIFY(w.waitUntil([&] { return page->currentPart() == page->emptyPart(); }));
        // The empty view might be a passing state on the way to another page, so the page number
        // is checked again once things are quiet.
        w.settle();
        QCOMPARE(page->currentPage(), endPage);
        QCOMPARE(page->currentPart(), page->emptyPart());
        QVERIFY(visibleTexts(page->emptyPart()).contains(QStringLiteral("还没有错题")));
        QVERIFY(visibleTexts(page->emptyPart()).contains(QStringLiteral("每日一测或练习答错的题会自动收进来")));
        QVERIFY(!page->listPart()->isVisible());
    } else {
        // endPage stands for both the page and the page count, since the book must land on the
        // last page there is.
        QVERIFY(w.waitUntil([&] { return WrongWorld::shows(page, endPage, endPage, cards); }));
    }
    // Once from the arrows and once after the invalidation. A higher number would mean that the
    // page keeps asking for a list that stays empty.
    QCOMPARE(w.pageGets(3), 2);
    QCOMPARE(w.pageGets(endPage), 2);
}

void QuizWrongPageTest::clearShowsPageOne_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("fromPage");
    QTest::newRow("page 3 of 45") << 45 << 3;
    QTest::newRow("empty book") << 0 << 1;
}

void QuizWrongPageTest::clearShowsPageOne()
{
    QFETCH(int, entries);
    QFETCH(int, fromPage);
    WrongWorld w(entries);
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && w.goToPage(page, fromPage));
    (void)w.store->read(quizWrongCountProvider);
    QVERIFY(w.waitUntil([&] { return w.store->read(quizWrongCountProvider).hasValue(); }));
    // Clearing is offered for an empty book too, which is what the second row is for.
    QVERIFY(page->clearButton()->isEnabled());

    // "取消" and Esc leave the book alone.
    clickOn(page->clearButton());
    ConfirmDialog* dialog = openDialog(w);
    QVERIFY(dialog);
    QCOMPARE(visibleTexts(dialog).value(0), QString("清空错题本"));
    QVERIFY(visibleTexts(dialog).contains(QStringLiteral("清空后不可恢复，确定吗？")));
    QCOMPARE(dialog->confirmButton()->text(), QString("清空"));
    QCOMPARE(dialog->confirmButton()->property("fg").toString(), QString("danger"));
    QCOMPARE(dialog->cancelButton()->text(), QString("取消"));
    clickOn(dialog->cancelButton());
    // The dialog must be gone before the button is clicked again, or the next openDialog could
    // find the old one.
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    clickOn(page->clearButton());
    QVERIFY(openDialog(w));
    QTest::keyClick(w.topEntry(), Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    w.settle();
    // Checked after both ways out and after settling, so a request that started late would still
    // be counted.
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/wrong/clear")), 0);
    QCOMPARE(page->currentPage(), fromPage);

    clickOn(page->clearButton());
    // Fetched anew, because the earlier pointer belongs to a dialog that has been closed.
    dialog = openDialog(w);
    QVERIFY(dialog);
    clickOn(dialog->confirmButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/wrong/clear")) == 1; }));
    // Page 1 is fetched again and shown (empty: the server removed everything).
    QVERIFY(w.waitUntil([&] { return w.pageGets(1) == 2; }));
    // For the empty book, page 1 and the empty view were already there before the clear. The
    // isFetching test makes the wait go on until the new reply has been taken in.
    QVERIFY(w.waitUntil([&] {
        return page->currentPage() == 1 && page->currentPart() == page->emptyPart()
               && !w.store->read(quizWrongProvider(1)).isFetching();
    }));
    QVERIFY(w.waitUntil([&] {
        (void)w.store->read(quizWrongCountProvider);
        return w.pageGets(1, 1) == 2;
    }));
    // A successful clear shows no message; the emptied book is the sign that it worked.
    QVERIFY(w.snacks.isEmpty());
}

void QuizWrongPageTest::failedClearKeepsTheBook()
{
    WrongWorld w(25);
    w.server.on("POST", QStringLiteral("/api/quiz/wrong/clear"), FakeResponse::json(R"({"code":500,"msg":""})"));
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && w.goToPage(page, 2));
    clickOn(page->clearButton());
    ConfirmDialog* dialog = openDialog(w);
    QVERIFY(dialog);
    clickOn(dialog->confirmButton());
    // The empty msg makes the service fall back to its own text, which the page passes on as a
    // danger message.
    QVERIFY(w.snackReads(QStringLiteral("清空失败"), ColorRole::Danger));
    w.settle();
    QVERIFY(WrongWorld::shows(page, 2, 2, 5));
    // Page 1 was fetched when the book opened and not again, so a failed clear leaves the cached
    // pages in place.
    QCOMPARE(w.pageGets(1), 1);
}

void QuizWrongPageTest::errorViewRetries()
{
    WrongWorld w(3);
    // Set before the page opens, so the very first load fails.
    w.server.on("GET", QStringLiteral("/api/quiz/wrong"), FakeResponse::json(R"({"code":500,"msg":""})"));
    QuizWrongPage* page = w.openBook();
    QVERIFY(page && page->currentPart() == page->errorPart());
    auto* error = page->errorPart()->findChild<QuizErrorView*>();
    QVERIFY(error);
    QCOMPARE(error->text(), QString("获取错题本失败"));
    auto b = w.book;
    // Puts the book's handler back in place of the failing reply. The lambda copies the shared
    // pointer, as in the constructor.
    w.server.onHandler("GET", QStringLiteral("/api/quiz/wrong"), [b](const FakeRequest& r) { return b->page(r); });
    clickOn(error->retryButton());
    QVERIFY(w.waitUntil([&] { return WrongWorld::shows(page, 1, 1, 3); }));
    // One failed request and one from the button: the page doesn't repeat a refused load by
    // itself.
    QCOMPARE(w.pageGets(1), 2);
}

VARDELO_TEST_MAIN(QuizWrongPageTest)
#include "quiz_wrong_page_test.moc"
