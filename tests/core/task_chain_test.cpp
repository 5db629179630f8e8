// Work queued on a chain: one piece at a time in the order appended, a failing piece does not
// stop the next, and pieces still queued when their owner lets the chain go still end.
#include "support/test_main.h"

#include "core/app_error.h"
#include "core/store_helpers.h"
#include "core/task_chain.h"

#include <QStringList>

using namespace storetest;
using namespace Qt::StringLiterals;

namespace taskchaintest {

struct Log {
    QStringList lines;
};

// A piece that notes its start, waits for `gate`, notes its end and then fails when asked.
QCoro::Task<void> piece(Log* log, QString name, Deferred<int>* gate, bool fails)
{
    log->lines << name + u" starts"_s;
    co_await *gate;
    log->lines << name + u" ends"_s;
    if (fails)
        throw AppError(name + u" 失败"_s);
}

std::function<QCoro::Task<void>()> make(Log* log, QString name, Deferred<int>* gate, bool fails = false)
{
    return [log, name, gate, fails] { return piece(log, name, gate, fails); };
}

// A waiting piece is woken by a posted event: let those run.
void letWaitersRun()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QCoro::Task<void> noteWhenDone(QCoro::Task<void> task, Log* log, QString name)
{
    co_await task;
    log->lines << name + u" awaited"_s;
}

} // namespace taskchaintest

using namespace taskchaintest;

class TaskChainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void piecesRunOneAfterAnotherAndAFailureDoesNotStopTheNext()
    {
        auto chain = std::make_shared<TaskChain>();
        Log log;
        Deferred<int> a, b, c;
        QCoro::Task<void> first = noteWhenDone(TaskChain::append(chain, make(&log, u"a"_s, &a, true)), &log, u"a"_s);
        QCoro::Task<void> second = noteWhenDone(TaskChain::append(chain, make(&log, u"b"_s, &b)), &log, u"b"_s);
        QCoro::Task<void> third = noteWhenDone(TaskChain::append(chain, make(&log, u"c"_s, &c)), &log, u"c"_s);
        QCOMPARE(log.lines, QStringList{u"a starts"_s});
        QCOMPARE(chain->pending(), 3);
        QTest::ignoreMessage(QtWarningMsg, "[Uncaught] a 失败");
        a.resolve(0); // a fails: printed, and b starts
        letWaitersRun();
        QCOMPARE(log.lines, (QStringList{u"a starts"_s, u"a ends"_s, u"a awaited"_s, u"b starts"_s}));
        b.resolve(0);
        letWaitersRun();
        c.resolve(0);
        letWaitersRun();
        QCOMPARE(log.lines.mid(4), (QStringList{u"b ends"_s, u"b awaited"_s, u"c starts"_s, u"c ends"_s,
                                                u"c awaited"_s}));
        QCOMPARE(chain->pending(), 0);
        // A piece appended to an idle chain starts at once.
        Deferred<int> d;
        QCoro::Task<void> fourth = TaskChain::append(chain, make(&log, u"d"_s, &d));
        QCOMPARE(log.lines.last(), u"d starts"_s);
        d.resolve(0);
    }

    // The owner drops its chain while pieces wait: they still run to their end.
    void queuedPiecesEndAfterTheOwnerIsGone()
    {
        Log log;
        Deferred<int> a, b;
        QPointer<TaskChain> watch;
        {
            auto chain = std::make_shared<TaskChain>();
            watch = chain.get();
            QCoro::Task<void> first = TaskChain::append(chain, make(&log, u"a"_s, &a));
            QCoro::Task<void> second =
                noteWhenDone(TaskChain::append(chain, make(&log, u"b"_s, &b)), &log, u"b"_s);
            chain.reset();
            QVERIFY(watch);
            a.resolve(0);
            letWaitersRun();
            b.resolve(0);
            letWaitersRun();
            QCOMPARE(log.lines.last(), u"b awaited"_s);
        }
        // Nothing holds the chain once its pieces are done with.
        QVERIFY(!watch);
    }
};

VARDELO_TEST_MAIN(TaskChainTest)
#include "task_chain_test.moc"
