/*
 * Drives the admin backup page through a fake server and checks what the user sees: cards, notice,
 * empty and failure views, and the messages after a backup is requested. Each test installs the
 * answers first, opens the page and then acts by clicking or by invalidating the cached list.
 * Answers can be swapped while the page is open, and a gate can hold one back, which lets a test
 * control the moment when a request finishes. Request counts show whether the page fetched again
 * or used what it had.
 */
#include "support/test_main.h"
#include "support/snacks.h"

#include "admin/admin_page_helpers.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"

#include <QPushButton>
#include <QSet>

using namespace admintest;

namespace {

// Four entries that differ on purpose: a plain one, one with a bare number as size and a T in its
// time, one whose time is no date, and one with just a name.
const QByteArray kBackups = R"([
    {"name":"vardelo_20261214_020000.sql.gz","size":"3.4 MB","mtime":"2026-12-14 02:00:05"},
    {"name":"vardelo_20261213_020000.sql.gz","size":"3500000","mtime":"2026-12-13T23:59:59"},
    {"name":"manual.sql","size":"1 KB","mtime":"上周"},
    {"name":"partial.sql"}])";

// The server is given full paths with /api, whereas w.count() takes them without that prefix.
const QString kListPath = QStringLiteral("/api/admin/backup-list");
const QString kBackupPath = QStringLiteral("/api/admin/backup-db");

// Opens the page and waits until its list reaches the given state. It returns null when the page
// does not open or the state is not reached, so callers must check the result before using it.
BackupPage* openBackups(AdminPageWorld& w, AsyncView::State state = AsyncView::State::Data)
{
    auto* page = w.open<BackupPage>("/admin/backup");
    if (!page || !w.waitUntil([&] { return page->listView()->state() == state; }))
        return nullptr;
    w.settle();
    return page;
}

// Each card as "name|size|time", top to bottom.
QStringList backupCards(BackupPage* page)
{
    QStringList out;
    for (QWidget* card : page->findChildren<QWidget*>("backupCard")) {
        // Visibility is judged relative to the page, so hidden cards are skipped even when the
        // page itself is not on screen.
        if (!card->isVisibleTo(page))
            continue;
        // The name is taken from the accessible name, so the comparison also checks what a screen
        // reader is given.
        out << card->accessibleName() + "|" + card->findChild<QLabel*>("backupSize")->text() + "|" +
                   card->findChild<QLabel*>("backupTime")->text();
    }
    return out;
}

} // namespace

class BackupPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsInServerOrder();
    void listsEveryBackup();
    void emptyAndFailureViews();
    void backupOutcome_data();
    void backupOutcome();
    void quickPressesSendOneRequestEach();
    void pageLeftWhileBackingUp();
    void rendersStates();
};

void BackupPageTest::cardsInServerOrder()
{
    AdminPageWorld w("admin");
    w.server.on("GET", kListPath, FakeResponse::json(ok(kBackups)));
    BackupPage* page = openBackups(w);
    QVERIFY(page);
    // The size as the server wrote it; the time read as written, no zone shift; an
    // unreadable time unchanged; absent fields empty.
    QCOMPARE(backupCards(page), QStringList({"vardelo_20261214_020000.sql.gz|3.4 MB|2026-12-14 02:00",
                                             "vardelo_20261213_020000.sql.gz|3500000|2026-12-13 23:59",
                                             "manual.sql|1 KB|上周", "partial.sql||"}));
    // The notice is looked up by object name and must be visible, not merely present.
    auto* notice = page->findChild<QWidget*>("backupNotice");
    QVERIFY(notice && notice->isVisible());
    QVERIFY(notice->findChildren<QLabel*>().first()->text() == "最多保留7个备份；恢复已停用，请在服务器上操作");
    QCOMPARE(page->backupButton()->text(), QString("立即备份"));
    QCOMPARE(page->backupButton()->accessibleName(), QString("立即备份"));
    // Nothing to act on in a card.
    for (QWidget* card : page->findChildren<QWidget*>("backupCard"))
        QVERIFY(card->findChildren<QAbstractButton*>().isEmpty());
}

void BackupPageTest::listsEveryBackup()
{
    // Seven is the server's limit, not the page's.
    QByteArray list = "[";
    // The comma goes in front of each entry but the first, which keeps the list valid JSON. The
    // time is an empty text and must give an empty field on the card.
    for (int i = 1; i <= 9; ++i)
        list += (i > 1 ? "," : "") + QStringLiteral(R"({"name":"b%1.sql","size":"1 MB","mtime":""})").arg(i).toUtf8();
    list += "]";
    AdminPageWorld w("leader");
    w.server.on("GET", kListPath, FakeResponse::json(ok(list)));
    BackupPage* page = openBackups(w);
    QVERIFY(page);
    // Nine is more than the seven named in the page's notice, so a page that cut the list there
    // would fail.
    QCOMPARE(backupCards(page).size(), 9);
    QCOMPARE(backupCards(page).last(), QString("b9.sql|1 MB|"));
}

void BackupPageTest::emptyAndFailureViews()
{
    AdminPageWorld w("dispatcher");
    w.server.on("GET", kListPath, FakeResponse::json(R"({"code":200})"));
    // An answer without data still leads to the Data state. The empty view is thus part of a
    // successful read and not an error.
    BackupPage* page = openBackups(w);
    QVERIFY(page);
    auto* empty = page->findChild<EmptyState*>("backupsEmpty");
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->text(), QString("暂无备份"));

    // The failure's message alone, with "重试"; backing up stays possible.
    w.server.on("GET", kListPath, FakeResponse::json(R"({"code":500})"));
    // Dropping the cached list while the page is open makes it fetch again, this time receiving
    // the refusal.
    w.store->invalidate(backupListProvider);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->listView()->errorText(), QString("获取备份列表失败"));
    QVERIFY(page->backupButton()->isEnabled());
    QCOMPARE(page->listView()->retryButton()->text(), QString("重试"));
    // The new answer has to be installed before the click, as the retry sends its request straight
    // away.
    w.server.on("GET", kListPath, FakeResponse::json(R"({"code":403,"msg":"无权访问"})"));
    QTest::mouseClick(page->listView()->retryButton(), Qt::LeftButton);
    // The third request: the first came from opening the page, the second from the invalidation
    // and this one from the retry button.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/admin/backup-list") == 3; }));
    QVERIFY(w.waitUntil([&] { return page->listView()->errorText() == "无权访问"; }));

    // Leaving and returning fetches the failed list again.
    w.router->pop();
    w.settle();
    w.server.on("GET", kListPath, FakeResponse::json(ok(kBackups)));
    page = openBackups(w);
    QVERIFY(page);
    QCOMPARE(backupCards(page).size(), 4);
    // The fourth request shows that a failure is not kept as a result. A page that reused it would
    // stay at three.
    QCOMPARE(w.count("GET", "/admin/backup-list"), 4);
}

void BackupPageTest::backupOutcome_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("no message") << QByteArray(R"({"code":200})") << "备份成功" << true;
    QTest::newRow("server message") << QByteArray(R"({"code":200,"msg":"备份完成：b3.sql.gz"})") << "备份完成：b3.sql.gz"
                                    << true;
    // A refusal shows the server's message when there is one. The row below has none and falls
    // back to the fixed text.
    QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"磁盘空间不足"})") << "磁盘空间不足" << false;
    QTest::newRow("refused, no message") << QByteArray(R"({"code":500})") << "备份失败" << false;
}

void BackupPageTest::backupOutcome()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, succeeded);
    AdminPageWorld w("admin");
    w.server.on("GET", kListPath, FakeResponse::json(ok(kBackups)));
    w.server.on("POST", kBackupPath, FakeResponse::json(answer));
    BackupPage* page = openBackups(w);
    QVERIFY(page);
    const QByteArray after = R"([{"name":"new.sql.gz","size":"3.5 MB","mtime":"2026-12-15 08:00:00"}])";
    // Installed after the page has loaded and before the press, so the new list can only appear if
    // the page fetches again.
    w.server.on("GET", kListPath, FakeResponse::json(ok(after)));
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    QVERIFY(w.snackOn(message, succeeded ? ColorRole::Success : ColorRole::Danger));
    const auto posts = w.server.requests("POST", kBackupPath);
    QCOMPARE(posts.size(), 1);
    // A backup takes no parameters; an empty body and a JSON null are both accepted.
    QVERIFY(posts[0].body.isEmpty() || posts[0].body == "null");
    if (succeeded) {
        // Success makes the page reload its list without any further action by the user.
        QVERIFY(w.waitUntil([&] { return backupCards(page) == QStringList{"new.sql.gz|3.5 MB|2026-12-15 08:00"}; }));
    } else {
        // Settling first gives an unwanted second request the chance to show up before the count
        // is checked.
        w.settle();
        QCOMPARE(w.count("GET", "/admin/backup-list"), 1);
        QCOMPARE(backupCards(page).size(), 4); // the list stays
    }
}

void BackupPageTest::quickPressesSendOneRequestEach()
{
    AdminPageWorld w("admin");
    w.server.on("GET", kListPath, FakeResponse::json(ok(kBackups)));
    BackupPage* page = openBackups(w);
    QVERIFY(page);
    // Holds back the first answer, so that the second press happens while the first request is
    // still open.
    const auto first = FakeGate::create();
    w.server.on("POST", kBackupPath, FakeResponse::json(R"({"code":200,"msg":"第一份"})").heldBy(first));
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    // The button is not disabled during a backup, which is what makes a second press possible.
    QVERIFY(page->backupButton()->isEnabled());
    // The first request must have reached the server before the answer is swapped. Otherwise it
    // could receive the second answer.
    QVERIFY(w.waitUntil([&] { return w.count("POST", "/admin/backup-db") >= 1; }));
    w.server.on("POST", kBackupPath, FakeResponse::json(R"({"code":500,"msg":"已有备份在进行"})"));
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    first->open();
    QVERIFY(w.waitUntil([&] {
        // Called on each poll to bring up a message that is still waiting behind another one.
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
    // Compared as sets, because the two answers may come back in either order.
    QCOMPARE(QSet<QString>(w.snacks.begin(), w.snacks.end()), QSet<QString>({"第一份", "已有备份在进行"}));
    QSet<QByteArray> keys;
    for (const FakeRequest& r : w.server.requests("POST", kBackupPath))
        keys << r.header("Idempotency-Key");
    // Two different keys show that the second press is a request of its own and not a repeat of
    // the first.
    QCOMPARE(keys.size(), 2);
}

void BackupPageTest::pageLeftWhileBackingUp()
{
    AdminPageWorld w("admin");
    w.server.on("GET", kListPath, FakeResponse::json(ok(kBackups)));
    const auto backedUp = FakeGate::create();
    w.server.on("POST", kBackupPath, FakeResponse::json(R"({"code":200})").heldBy(backedUp));
    BackupPage* page = openBackups(w);
    QVERIFY(page);
    QTest::mouseClick(page->backupButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.count("POST", "/admin/backup-db") == 1; }));
    // A QPointer turns null when its widget is destroyed, which lets the test observe the end of
    // the page.
    QPointer<QWidget> shown(page);
    w.router->pop();
    // Qt carries out deleteLater() through posted events, so they are processed here at once
    // instead of waiting for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shown);
    // Opened only after the page is gone, so the answer arrives with no page left to handle it.
    backedUp->open();
    // Once backed up, the cached list is stale: the next read lists the new backup.
    QVERIFY(w.waitUntil([&] {
        // Reading is repeated in the poll because the list becomes stale only once the answer has
        // been handled. Until then a read finds the cached list and the count stays at 1.
        w.store->read(backupListProvider);
        return w.count("GET", "/admin/backup-list") == 2;
    }));
    w.settle();
    // The result of the backup is not announced once the user has left the page.
    QVERIFY(w.snacks.isEmpty());
}

// The states a user may meet, as pictures in the test output (tests/admin's *.png).
void BackupPageTest::rendersStates()
{
    AdminPageWorld w("admin");
    w.server.on("GET", kListPath, FakeResponse::json(ok(kBackups)));
    QVERIFY(openBackups(w));
    w.snapshot("admin_backup_list");
    w.server.on("GET", kListPath, FakeResponse::json(ok("[]")));
    w.store->invalidate(backupListProvider);
    // Waits for the second fetch, so the picture does not show the old cards.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/admin/backup-list") == 2; }));
    w.settle();
    BackupPage* page = qobject_cast<BackupPage*>(w.router->currentPage());
    QVERIFY(w.waitUntil([&] { return page->findChild<EmptyState*>("backupsEmpty") != nullptr; }));
    w.snapshot("admin_backup_empty");
    w.server.on("GET", kListPath, FakeResponse::json(R"({"code":500,"msg":"数据库连接失败"})"));
    w.store->invalidate(backupListProvider);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    // The picture must not be empty, which shows that the failure view was really drawn.
    QVERIFY(!w.snapshot("admin_backup_failure").isEmpty());
}

VARDELO_TEST_MAIN(BackupPageTest)
#include "backup_page_test.moc"
