/*
 * Exercises the offline submission queue end to end: what is accepted and written to disk, what is
 * read back at start, and how a flush resends entries, uploads their photos and tells their user
 * about those that had to be dropped. A test usually writes a queue file by hand or posts to a
 * closed port, signs a user in on the queue, runs a flush against a fake server or a lambda
 * sender, and then compares the server's requests, the file and the emitted signals. Restarts are
 * played by opening a new context on the same data folder, so state that survives must have come
 * from disk. The order of steps matters: the file has to be in place before the queue reads it,
 * and a signal spy belongs to one queue object and must be attached again after a restart.
 */
#include "support/test_main.h"

#include "core/clock.h"
#include "offline/offline_helpers.h"
#include "support/peak_memory.h"
#include "services/api_response.h"
#include "services/form_draft_store.h"
#include "utils/local_stamp.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <limits>

using namespace offlinetest;

namespace {

// The message of the local 202 answer that a page gets when its post was queued instead of sent.
const QString kQueuedText = QStringLiteral("已离线保存，联网后自动补传");
// Seen in two places: as the error of a direct post, and as the discard reason of a queued entry
// whose photo is gone.
const QString kLostPhoto = QStringLiteral("本地照片已丢失，请重新选择");

// Builds one entry as it stands in the queue file. The createdAt default is evaluated at each
// call, so entries made after Clock::setNow are fresh by the set clock.
Json entryJson(const QString& key, qint64 userId, const QString& path = QStringLiteral("/repair/report"),
               const QString& createdAt = localStamp(Clock::now()))
{
    // id and key get the same text, and data carries it too, so an entry can be recognised by any
    // of them.
    return Json{{"id", key.toStdString()},       {"path", path.toStdString()},
                {"data", Json{{"n", key.toStdString()}}}, {"key", key.toStdString()},
                {"userId", userId},              {"createdAt", createdAt.toStdString()}};
}

// Callers write the file before the queue has read it, or after a read that failed;
// missingLocalPhoto, whose queue is already in use, opens a new run afterwards.
void storeQueue(const QString& file, const Json& list)
{
    writeFile(file, QByteArray::fromStdString(list.dump()));
}

// Keeps the queue's order, so comparing the result also checks that entries were neither reordered
// nor doubled.
QStringList keysOf(const QList<OfflineRequest>& entries)
{
    QStringList keys;
    for (const auto& e : entries)
        keys << e.key();
    return keys;
}

// Lists the distinct idempotency keys received on one path, in order of first arrival. It shows
// which entries were sent and in what order, but not how many attempts each one took.
QByteArrayList sentKeys(const FakeServer& server, const QString& path = QStringLiteral("/api/repair/report"))
{
    QByteArrayList keys;
    for (const auto& r : server.requests("POST", path))
        if (!keys.contains(r.header("Idempotency-Key"))) // a resend of a dropped connection counts once
            keys << r.header("Idempotency-Key");
    return keys;
}

// Answers 200 to every submission except the key given a scripted answer.
void answerByKey(FakeServer& server, const QString& path, QMap<QByteArray, FakeResponse> scripted)
{
    // The map is captured by value because the handler runs later, during the flush, when the
    // caller's argument no longer exists.
    server.onHandler("POST", path, [scripted](const FakeRequest& r) {
        return scripted.value(r.header("Idempotency-Key"), FakeResponse::json(envelope(200)));
    });
}

} // namespace

// Qt Test runs each slot by itself, and a slot ending in _data first fills the table for the slot
// of the same name. The tests build their own Env, so the clock override is what could leak from
// one to the next.
class QueueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, also when a check failed and returned early, so a
    // clock set by one test cannot age the entries of another.
    void cleanup() { Clock::reset(); }

    void enqueueWritesBeforeAnswering();
    void enqueueRefusals();
    void fiftyFirstEntryRefused();
    void storedEntries_data();
    void storedEntries();
    void expiredEntriesReportedToTheirUser();
    void undecodableQueueSetAside();
    void damagedQueueKeptAndTold_data();
    void damagedQueueKeptAndTold();
    void queueAndPhotosAreTheUsersAlone();
    void unreadableQueueLeftUntouched();
    void countFollowsTheUser();
    void unreachablePostIsQueuedAndResentWithItsKey();
    void flushSendsOldestFirstOnlyForTheUser();
    void flushOutcomes_data();
    void flushOutcomes();
    void failedResendIsNotQueuedAgain();
    void oneFlushAtATime();
    void failingSenderEndsThePass();
    void localPhotoUploadedBeforeTheResend();
    void partlyUploadedBodyIsQueuedAsFarAsResolved();
    void missingLocalPhoto();
    void signInChangeEndsThePass_data();
    void signInChangeEndsThePass();
    void refusalWaitsForItsSignedOutUser();
    void postKeepsItsSignInWhilePhotosUpload_data();
    void postKeepsItsSignInWhilePhotosUpload();
};

// Checks the stored form of an entry and that the same key is not queued twice.
void QueueTest::enqueueWritesBeforeAnswering()
{
    Env env(closedOrigin());
    QSignalSpy counts(&env.queue(), &OfflineQueue::countChanged);
    env.queue().setCurrentUserId(3);
    // The arguments are body, key, path and user. Waiting for the result matters, since true is
    // the promise that the request has been kept.
    QVERIFY(QCoro::waitFor(env.queue().enqueue(Json{{"desc", "刹车异响"}}, "k1", "/repair/report", 3)));
    // On disk at once, not at some later turn of the event loop.
    const Json stored = readJsonFile(env.queueFile());
    QVERIFY(stored.is_array());
    QCOMPARE(stored.size(), size_t(1));
    const Json& e = stored[0];
    QStringList keys;
    for (auto it = e.begin(); it != e.end(); ++it)
        keys << QString::fromStdString(it.key());
    // The comparison covers the order of the members too, which relies on Json keeping insertion
    // order; sorted names would put createdAt first.
    QCOMPARE(keys, QStringList({"id", "path", "data", "key", "userId", "createdAt"}));
    QCOMPARE(e["id"], Json("k1"));
    QCOMPARE(e["data"]["desc"], Json("刹车异响"));
    QCOMPARE(e["userId"], Json(3));
    // Local time without a zone and with exactly six decimals, the form that entryJson also writes
    // through localStamp.
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}$)")
                .match(QString::fromStdString(e["createdAt"].get<std::string>()))
                .hasMatch());
    QCOMPARE(env.queue().count(), 1);
    // One signal for the step from 0 to 1. Signing in on an empty queue left the count at 0 and so
    // emitted nothing.
    QCOMPARE(counts.size(), 1);

    // The same key again: one entry, still true.
    QVERIFY(QCoro::waitFor(env.queue().enqueue(Json{{"desc", "again"}}, "k1", "/repair/report", 3)));
    // The second call carried another body under the same key. Only the number of entries is
    // checked here, not which body stays.
    QCOMPARE(env.queue().entries().size(), 1);
    QCOMPARE(env.queue().count(), 1);
}

// Goes through the reasons for not queueing: a path that is not for offline use, a body that is no
// object, nobody signed in, and a file that cannot be written.
void QueueTest::enqueueRefusals()
{
    Env env(closedOrigin());
    // The body, key and user would do; it is the path that is refused.
    QVERIFY(!QCoro::waitFor(env.queue().enqueue(Json{{"a", 1}}, "k1", "/repair/quote", 3)));
    // The path is accepted elsewhere, so here the refusal comes from the body being a list.
    QVERIFY(!QCoro::waitFor(env.queue().enqueue(Json::array({1}), "k2", "/repair/report", 3)));
    QVERIFY(env.queue().entries().isEmpty());
    // A refused request must not even leave an empty queue file behind.
    QVERIFY(!QFile::exists(env.queueFile()));

    // Nobody signed in: the post's own failure reaches the page.
    auto anonymous = testsupport::outcomeOf(env.http().post("/repair/report", Json{{"a", 1}}));
    // With no user to own the entry, the page gets the original network error and not a 202
    // answer.
    QVERIFY(isNetworkFailure(anonymous.error));
    QVERIFY(env.queue().entries().isEmpty());

    // A queue that cannot be written does not claim to have kept the request.
    writeFile(env.dir.path() + "/blocker", "a file where a folder should be");
    // The parent of this path is a plain file, so the folder cannot be created. Unlike removed
    // write permissions, this also fails for root.
    OfflineQueue unwritable(env.dir.path() + "/blocker/offline_queue_v1.json");
    QVERIFY(!QCoro::waitFor(unwritable.enqueue(Json{{"a", 1}}, "k3", "/repair/report", 3)));
    // The entry must not stay in memory when the write fails, or it would look queued until the
    // program closes and then vanish.
    QVERIFY(unwritable.entries().isEmpty());
    QCOMPARE(unwritable.count(), 0);
}

// The limit of 50 applies to the whole queue, not to each user.
void QueueTest::fiftyFirstEntryRefused()
{
    Env env(closedOrigin());
    // Odd numbers go to user 1 and even ones to user 2, so each ends up with 25 entries.
    for (int i = 0; i < 50; ++i)
        QVERIFY(QCoro::waitFor(env.queue().enqueue(Json::object(), QString("k%1").arg(i),
                                                    "/hazards/report", i % 2 ? 1 : 2)));
    // User 1 has just 25 entries, yet is refused because the file already holds 50.
    QVERIFY(!QCoro::waitFor(env.queue().enqueue(Json::object(), "k50", "/hazards/report", 1)));
    QCOMPARE(env.queue().entries().size(), 50);

    // A post that cannot be queued reports its own failure.
    env.queue().setCurrentUserId(1);
    // User 1 is signed in, so the full queue is the reason why this post is not kept.
    auto out = testsupport::outcomeOf(env.http().post("/hazards/report", Json{{"x", 1}}));
    QVERIFY(out.error);
    QVERIFY(isNetworkFailure(out.error));
}

// Each row stores one element and says whether the queue keeps it and under which id.
void QueueTest::storedEntries_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("id");
    const QString now = localStamp(Clock::now());
    // Starts from a valid entry and changes one member, so a rejected row can be traced to that
    // member alone.
    auto with = [&](std::function<void(Json&)> change) {
        Json e = entryJson("key-1", 4, "/repair/report", now);
        change(e);
        return QByteArray::fromStdString(e.dump());
    };
    QTest::newRow("complete") << with([](Json&) {}) << true << "key-1";
    // An id that is absent or null is replaced by the key; one of a wrong type, as in the number
    // row below, costs the entry.
    QTest::newRow("id absent: the key") << with([](Json& e) { e.erase("id"); }) << true << "key-1";
    QTest::newRow("id null: the key") << with([](Json& e) { e["id"] = nullptr; }) << true << "key-1";
    QTest::newRow("own id") << with([](Json& e) { e["id"] = "other"; }) << true << "other";
    QTest::newRow("id a number: skipped") << with([](Json& e) { e["id"] = 5; }) << false << "";
    QTest::newRow("userId absent") << with([](Json& e) { e.erase("userId"); }) << false << "";
    QTest::newRow("userId a text") << with([](Json& e) { e["userId"] = "4"; }) << false << "";
    // Written out as 4.0 and read back as a real number. A user id has to be an integer, even
    // where the value would be whole.
    QTest::newRow("userId a real") << with([](Json& e) { e["userId"] = 4.0; }) << false << "";
    QTest::newRow("data a list") << with([](Json& e) { e["data"] = Json::array(); }) << false << "";
    QTest::newRow("key absent") << with([](Json& e) { e.erase("key"); }) << false << "";
    QTest::newRow("path a number") << with([](Json& e) { e["path"] = 1; }) << false << "";
    // The test sets the clock to 2026-05-09 08:00, which makes this entry exactly 8 days old and
    // past the seven-day limit.
    QTest::newRow("8 days old") << with([](Json& e) { e["createdAt"] = "2026-05-01T08:00:00.000000"; })
                                << false << "";
    // At 2026-05-09 08:00:00 this is 6 days, 23 hours, 59 minutes and 59 seconds old, one second
    // short of the limit.
    QTest::newRow("6 days 23 h old") << with([](Json& e) { e["createdAt"] = "2026-05-02T08:00:01.000000"; })
                                     << true << "key-1";
    // A text that cannot be read as a time does not expire the entry, so a submission is not lost
    // over its stamp. A createdAt that is no text at all fails the type check in the next row.
    QTest::newRow("createdAt not a time") << with([](Json& e) { e["createdAt"] = "gestern"; }) << true << "key-1";
    QTest::newRow("createdAt a number") << with([](Json& e) { e["createdAt"] = 5; }) << false << "";
    QTest::newRow("not an object") << QByteArray("\"x\"") << false << "";
}

void QueueTest::storedEntries()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, kept);
    QFETCH(QString, id);
    // Set before the entry "after" is stamped and before the queue reads the file, because the age
    // of an entry is judged against this clock.
    Clock::setNow(QDateTime(QDate(2026, 5, 9), QTime(8, 0)));
    Env env(closedOrigin());
    // A good entry after the one under test shows that one bad entry costs no other.
    writeFile(env.queueFile(), "[" + element + "," + QByteArray::fromStdString(entryJson("after", 4).dump()) + "]");
    const auto& entries = env.queue().entries();
    // The entry "after" is expected in both cases; the element under test adds the second one.
    QCOMPARE(entries.size(), kept ? 2 : 1);
    QCOMPARE(entries.last().key(), QString("after"));
    if (kept)
        QCOMPARE(entries.first().id(), id);
}

// Expired entries leave the queue at load, but the notice waits until the user who made the
// submission signs in.
void QueueTest::expiredEntriesReportedToTheirUser()
{
    Clock::setNow(QDateTime(QDate(2026, 5, 9), QTime(8, 0)));
    const QString old = QStringLiteral("2026-05-01T08:00:00.000000");
    Env env(closedOrigin());
    // Entries a and b are 8 days old and belong to different users; c takes its stamp from the set
    // clock and stays.
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1, "/inspection/morning-check", old),
                                             entryJson("b", 2, "/hazards/report", old), entryJson("c", 1)}));
    QSignalSpy discarded(&env.queue(), &OfflineQueue::submissionDiscarded);
    env.queue().load(); // at the first frame, before anyone is signed in
    QCOMPARE(keysOf(env.queue().entries()), QStringList({"c"}));
    // Nobody is signed in, so the two notices are held back and not emitted to no one.
    QCOMPARE(discarded.size(), 0);
    env.queue().setCurrentUserId(1);
    // User 1 hears of entry a alone; the notice for b belongs to user 2.
    QCOMPARE(discarded.size(), 1);
    QCOMPARE(discarded[0][0].toString(), QString("/inspection/morning-check"));
    QCOMPARE(discarded[0][1].toString(), QStringLiteral("已超过7天"));
    // The signal carries the raw path, and offlineDiscardText turns it into the name the user
    // knows, here 早检 for the morning check.
    QCOMPARE(offlineDiscardText(discarded[0][0].toString(), discarded[0][1].toString()),
             QStringLiteral("离线保存的早检未能补传：已超过7天"));
    env.queue().setCurrentUserId(2);
    QCOMPARE(discarded.size(), 2);
    QCOMPARE(discarded[1][0].toString(), QString("/hazards/report"));
    env.queue().setCurrentUserId(1);
    QCOMPARE(discarded.size(), 2); // told once
}

// A queue file that is no valid JSON is renamed out of the way, so the queue can start afresh
// without destroying the old bytes.
void QueueTest::undecodableQueueSetAside()
{
    Env env(closedOrigin());
    // Cut off in the middle of an object, as after an interrupted write.
    writeFile(env.queueFile(), "[{\"id\":");
    QVERIFY(env.queue().entries().isEmpty());
    // Moved and not copied: the next start must not meet the same damaged file again.
    QVERIFY(!QFile::exists(env.queueFile()));
    // The damaged bytes stay beside it for whoever wants to look.
    const QStringList copies = QDir(env.dir.path()).entryList({"offline_queue_v1.json.damaged-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QFile copy(env.dir.filePath(copies.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("[{\"id\":"));

    // JSON that is not a list adds nothing.
    writeFile(env.queueFile(), "{\"a\":1}");
    // The current queue has already done its reading, so a new run is needed for the changed file
    // to be seen.
    env.open(closedOrigin());
    QVERIFY(env.queue().entries().isEmpty());
    QVERIFY(QCoro::waitFor(env.queue().enqueue(Json::object(), "k", "/repair/report", 1)));
    QCOMPARE(readJsonFile(env.queueFile()).size(), size_t(1));
}

// The columns give the file's content or size, the keys that stay usable, the number of
// submissions reported as unreadable, and which kind of copy is made: "damaged" for a whole file,
// "unreadable" for single entries taken out of it.
void QueueTest::damagedQueueKeptAndTold_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qint64>("size"); // a file of this size instead (sparse): never read
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("copyKind");
    const QByteArray good = QByteArray::fromStdString(entryJson("good", 1).dump());
    Json photoEntry = entryJson("photo", 1);
    photoEntry["data"]["photos"] = Json::array({"local://kept_1.jpg"});
    const QByteArray photo = QByteArray::fromStdString(photoEntry.dump());
    // Has no userId and so cannot be queued, but still names a photo that the copy must protect.
    Json bad = entryJson("bad", 1);
    bad["data"]["photos"] = Json::array({"local://kept_1.jpg"});
    bad.erase("userId");
    const QByteArray badBytes = QByteArray::fromStdString(bad.dump());
    // The second entry loses its last three bytes and the list its closing bracket. Nothing can be
    // queued, yet both submissions are counted for the notice.
    QTest::newRow("truncated") << "[" + good + "," + photo.left(photo.size() - 3) << qint64(0) << QStringList{} << 2
                               << "damaged";
    // Valid JSON without any submission in it: set aside all the same, with a count of 0 and so a
    // notice that gives no number.
    QTest::newRow("not a list") << QByteArray("{}") << qint64(0) << QStringList{} << 0 << "damaged";
    // The entry inside is intact, but the file's outer form is wrong. It is not queued, only
    // counted.
    QTest::newRow("a list of something else") << QByteArray("{\"queue\":[" + photo + "]}") << qint64(0)
                                              << QStringList{} << 1 << "damaged";
    // The list itself can be read, so the good entry stays in the queue and only the bad one goes
    // into the copy.
    QTest::newRow("one bad entry") << "[" + good + "," + badBytes + "]" << qint64(0) << QStringList{"good"} << 1
                                   << "unreadable";
    Json foreignUser = entryJson("bad", 1);
    foreignUser["data"]["photos"] = Json::array({"local://kept_1.jpg"});
    foreignUser["userId"] = std::numeric_limits<std::uint64_t>::max(); // read as -1 it would be no one's
    QTest::newRow("a user id out of range") << "[" + good + "," + QByteArray::fromStdString(foreignUser.dump()) + "]"
                                            << qint64(0) << QStringList{"good"} << 1 << "unreadable";
    // 300 MiB made by resizing an empty file. As the content is not read, the number of
    // submissions stays unknown and is given as 0.
    QTest::newRow("far too large") << QByteArray() << qint64(300) * 1024 * 1024 << QStringList{} << 0 << "damaged";
    // Set aside unread for its size: the photo it names, far into it, is still kept.
    QTest::newRow("too large, naming a photo") << "[" + QByteArray(17 * 1024 * 1024, ' ') + photo + "]" << qint64(0)
                                               << QStringList{} << 0 << "damaged";
}

// Nothing the queue cannot read is lost from view: it is copied aside (with the photos the
// copy names), the queue goes on with what it could read, and the first user to sign in is told.
void QueueTest::damagedQueueKeptAndTold()
{
    QFETCH(QByteArray, stored);
    QFETCH(qint64, size);
    QFETCH(QStringList, queued);
    QFETCH(int, count);
    QFETCH(QString, copyKind);
    Env env(closedOrigin());
    // Resizing sets the length without writing the bytes, so the large row is quick and the test
    // itself holds no such buffer.
    if (size) {
        QFile big(env.queueFile());
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(size));
    } else {
        writeFile(env.queueFile(), stored);
    }
    // The folder is created by hand because no photo was saved through the store in this run.
    QVERIFY(QDir().mkpath(env.media().folder()));
    writeFile(env.media().folder() + "/kept_1.jpg", "photo");
    writeFile(env.media().folder() + "/other.jpg", "photo");
    QSignalSpy kept(&env.queue(), &OfflineQueue::unreadableKept);
    // The peak of a process can only rise, so the value is taken right before the load; the
    // difference is then what the load added.
    const qint64 peakBefore = testsupport::peakResidentBytes();

    env.queue().load(); // at the first frame, before anyone is signed in
    // For the 300 MiB file, growth below 64 MiB shows that the file was not read into memory.
    QVERIFY(testsupport::peakResidentBytes() - peakBefore < 64 * 1024 * 1024);
    QCOMPARE(keysOf(env.queue().entries()), queued);
    // The notice has no one to go to yet, so it has to be remembered on disk and not only in this
    // queue object.
    QCOMPARE(kept.size(), 0);
    // Closed before anyone signed in: the next run still tells the first user who does.
    env.open(closedOrigin());
    // The earlier spy watched a queue that went away with its context, so the new one gets its
    // own.
    QSignalSpy told(&env.queue(), &OfflineQueue::unreadableKept);
    env.queue().load();
    QCOMPARE(keysOf(env.queue().entries()), queued);
    // User 5 owns none of the stored entries. The notice goes to whoever signs in first, since the
    // owner of unreadable data may not be known.
    env.queue().setCurrentUserId(5);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toInt(), count);
    const QString copyPath = told[0][1].toString();
    QVERIFY(QFileInfo(copyPath).fileName().startsWith("offline_queue_v1.json." + copyKind + "-"));
    QFile copy(copyPath);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // For the large file the length is enough; reading 300 MiB back would gain nothing.
    if (size) {
        QCOMPARE(copy.size(), size);
    } else if (copyKind == "damaged") {
        QCOMPARE(copy.readAll(), stored); // the file itself, moved aside
    } else {
        const Json copied = Json::parse(copy.readAll().toStdString());
        // Just the rejected entry is in the copy. The good one is still in the live queue, and
        // having it in both places could suggest that it was lost.
        QCOMPARE(copied.size(), size_t(1));
        QCOMPARE(copied[0]["key"], Json("bad"));
    }
    // The copy holds the same personal submissions as the queue, so group and others must not be
    // able to read it.
    QCOMPARE(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // With a count of 0 the sentence leaves the number out, as "0 submissions" would be misleading
    // for a file that was never counted.
    QCOMPARE(offlineUnreadableText(count, copyPath),
             count ? QStringLiteral("%1 条离线提交无法读取，已另存为 %2").arg(count).arg(copyPath)
                   : QStringLiteral("离线提交无法读取，已另存为 %1").arg(copyPath));
    env.queue().setCurrentUserId(6);
    QCOMPARE(told.size(), 1); // told once

    // The live queue holds what could be read; the next start finds nothing more to copy.
    QCOMPARE(QFile::exists(env.queueFile()), !queued.isEmpty());
    env.open(closedOrigin());
    QSignalSpy keptAgain(&env.queue(), &OfflineQueue::unreadableKept);
    env.queue().setCurrentUserId(5);
    QCOMPARE(keysOf(env.queue().entries()), queued);
    // The live file was rewritten without the bad entry; otherwise each start would make one more
    // copy and one more notice.
    QCOMPARE(keptAgain.size(), 0);

    // A photo the copy names outlives the seven days.
    if (stored.contains("kept_1.jpg")) {
        // The photos were written just now in real time, so moving the program's clock 30 days
        // ahead makes both of them old enough for the clean-up.
        Clock::setNow(QDateTime::currentDateTime().addDays(30));
        QCoro::waitFor(env.media().cleanupOlderThan());
        QVERIFY(QFile::exists(env.media().folder() + "/kept_1.jpg"));
        // This photo is named nowhere. Its removal proves that the clean-up ran and that the other
        // one was spared on purpose.
        QVERIFY(!QFile::exists(env.media().folder() + "/other.jpg"));
    }
}

// Files with submissions, photos and drafts are readable by their owner alone, and so are the
// folders around them.
void QueueTest::queueAndPhotosAreTheUsersAlone()
{
    Env env(closedOrigin());
    // A folder that does not exist yet, so that the program has to create it. The temporary folder
    // itself was made by Qt and would prove nothing.
    const QString data = env.dir.path() + "/profile";
    env.ctx.reset();
    // Env::open would use the temporary folder, so the context is built directly on the subfolder.
    env.ctx = std::make_unique<AppContext>(env.platform.contextOptions(closedOrigin(), data));
    QVERIFY(QCoro::waitFor(env.queue().enqueue(Json{{"desc", "x"}}, "k", "/repair/report", 1)));
    const std::optional<QString> photo = QCoro::waitFor(env.media().save("jpeg", "a.jpg"));
    QVERIFY(photo);
    env.ctx->formDrafts().save("repair_fault_1", Json{{"desc", "draft"}});
    // Brings the saved draft to disk, so the settings file is there when its permissions are read
    // below.
    env.ctx->preferences().sync();

    // Qt reports the rights of the owner and of the current user separately, and here they are the
    // same person, so both sets are expected. Comparing for equality makes any extra group or
    // other right fail.
    const auto folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                        | QFile::WriteUser | QFile::ExeUser;
    const auto file = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QCOMPARE(QFile::permissions(data), folder);
    QCOMPARE(QFile::permissions(env.media().folder()), folder);
    // queueFile still answers for the temporary folder, so its prefix is swapped for the subfolder
    // in use.
    QCOMPARE(QFile::permissions(env.queueFile().replace(env.dir.path(), data)), file);
    QCOMPARE(QFile::permissions(env.media().folder() + "/" + LocalMediaStore::name(*photo)), file);
    QCOMPARE(QFile::permissions(data + "/preferences.ini"), file); // the drafts live there
}

void QueueTest::unreadableQueueLeftUntouched()
{
    // A folder where the file should be: it exists but cannot be opened, as a locked or
    // forbidden file (which root could still read).
    Env env(closedOrigin());
    // Creates a folder under the queue file's own name, so it exists and yet cannot be opened as a
    // file.
    QVERIFY(QDir().mkpath(env.queueFile()));
    writeFile(env.queueFile() + "/marker", "earlier submissions");
    env.queue().setCurrentUserId(1);

    // The page hears why; nothing is queued or written over.
    auto offline = testsupport::outcomeOf(env.http().post("/repair/report", Json{{"desc", "new"}}));
    QVERIFY(offline.error);
    // The reason is the unreadable queue and not just the missing network, since the user has to
    // know that nothing was kept.
    QVERIFY(errorText(offline.error).contains(QStringLiteral("离线队列文件无法读取")));
    QVERIFY(!env.queue().isLoaded());
    // There is no answer at all instead of an empty list. An empty list would mean that no photo
    // is needed, and a clean-up could then delete photos the unread queue still names.
    QVERIFY(!env.queue().referencedMediaNames());
    // This sender would report success for anything, so a flush that treated the queue as empty
    // and tidied the file away would show in the next checks.
    QCoro::waitFor(env.queue().flush([](OfflineRequest) -> QCoro::Task<OfflineSendResult> {
        co_return OfflineSendResult::success();
    }));
    QVERIFY(QFileInfo(env.queueFile()).isDir());
    QVERIFY(QFile::exists(env.queueFile() + "/marker"));

    // Readable again: it is read then, its entries kept and the new one added.
    QVERIFY(QDir(env.queueFile()).removeRecursively());
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1)}));
    // A failed read is not final: this call reads the file again before adding, so a is kept and b
    // comes after it.
    QVERIFY(QCoro::waitFor(env.queue().enqueue(Json{{"desc", "new"}}, "b", "/repair/report", 1)));
    QCOMPARE(keysOf(env.queue().entries()), QStringList({"a", "b"}));
    QCOMPARE(env.queue().count(), 2);
}

// count covers the signed-in user's entries only, while the queue holds those of all users.
void QueueTest::countFollowsTheUser()
{
    Env env(closedOrigin());
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1), entryJson("b", 2), entryJson("c", 1)}));
    QSignalSpy counts(&env.queue(), &OfflineQueue::countChanged);
    env.queue().load();
    QCOMPARE(env.queue().count(), 0); // nobody signed in
    env.queue().setCurrentUserId(1);
    QCOMPARE(env.queue().count(), 2);
    // Another user must not see the first one's pending count.
    env.queue().setCurrentUserId(2);
    QCOMPARE(env.queue().count(), 1);
    env.queue().setCurrentUserId(std::nullopt);
    QCOMPARE(env.queue().count(), 0);
    // The changes are 0 to 2, 2 to 1 and 1 to 0. Loading with nobody signed in left the count at 0
    // and emitted nothing.
    QCOMPARE(counts.size(), 3);
}

// Follows one submission from a failed post, over a restart, to its delivery.
void QueueTest::unreachablePostIsQueuedAndResentWithItsKey()
{
    FakeServer server;
    server.on("POST", "/api/repair/report", FakeResponse::json(envelope(200, "ok")));
    Env env(closedOrigin());
    env.queue().setCurrentUserId(7);
    auto out = testsupport::outcomeOf(env.http().post("/repair/report", Json{{"desc", "漏油"}}));
    QVERIFY(out.value);
    // No server was reached, so this 202 was made on the device; isQueued tells it from an answer
    // that came over the network.
    QCOMPARE(out.value->code(), 202);
    QCOMPARE(out.value->msg(), std::optional<QString>(kQueuedText));
    QVERIFY(out.value->isQueued());
    QCOMPARE(env.queue().entries().size(), 1);
    const QString key = env.queue().entries()[0].key();
    // The caller gave no key, so one was generated: 16 digits, a dash and a further number.
    QVERIFY(QRegularExpression(R"(^\d{16}-\d+$)").match(key).hasMatch());
    QCOMPARE(env.queue().count(), 1);

    // Next start, network back.
    env.open(server.origin());
    env.queue().setCurrentUserId(7);
    // The new queue object got this from the file alone.
    QCOMPARE(env.queue().count(), 1);
    QCoro::waitFor(env.queue().flush());
    // The key is the one from the first attempt. With a new one the server could not tell a resend
    // from a second report.
    QCOMPARE(sentKeys(server), QByteArrayList({key.toUtf8()}));
    // Only the data member is sent as the body; id, userId and createdAt stay on the device.
    QCOMPARE(Json::parse(server.requests("POST", "/api/repair/report")[0].body.toStdString()),
             (Json{{"desc", "漏油"}}));
    QVERIFY(env.queue().entries().isEmpty());
    QCOMPARE(env.queue().count(), 0);
    // Once the last entry has gone, the file is removed and no empty list stays behind.
    QVERIFY(!QFile::exists(env.queueFile()));
}

// The stored order is a, x, b, c, with x belonging to user 2, so each user's pass has to skip over
// the other's entries.
void QueueTest::flushSendsOldestFirstOnlyForTheUser()
{
    FakeServer server;
    server.onSequence("POST", "/api/*", {FakeResponse::json(envelope(202)), FakeResponse::json(envelope(200))});
    Env env(server.origin());
    storeQueue(env.queueFile(),
               Json::array({entryJson("a", 1, "/inspection/morning-check"), entryJson("x", 2),
                            entryJson("b", 1, "/inspection/attendance/submit"), entryJson("c", 1)}));
    // Nobody signed in: nothing is sent.
    QCoro::waitFor(env.queue().flush());
    QCOMPARE(server.requests().size(), 0);
    // User 2 signed in: user 1's entries are neither sent nor removed.
    env.queue().setCurrentUserId(2);
    QCoro::waitFor(env.queue().flush());
    QCOMPARE(sentKeys(server, "/api/repair/report"), QByteArrayList({"x"}));
    QCOMPARE(keysOf(env.queue().entries()), QStringList({"a", "b", "c"}));
    // Forgets the request for x, so the order collected below holds user 1's pass alone.
    server.clearRequests();

    // User 1 back.
    env.queue().setCurrentUserId(1);
    QCOMPARE(env.queue().count(), 3);
    QCoro::waitFor(env.queue().flush());
    // The entries go to different paths, so path and key are noted together to check the order
    // across all of them.
    QStringList order;
    for (const auto& r : server.requests())
        order << r.path + " " + QString::fromUtf8(r.header("Idempotency-Key"));
    order.removeDuplicates();
    QCOMPARE(order, QStringList({"/api/inspection/morning-check a", "/api/inspection/attendance/submit b",
                                 "/api/repair/report c"}));
    QVERIFY(env.queue().entries().isEmpty());
    QCOMPARE(env.queue().count(), 0);
}

// The rows sort answers into three groups: delivered, try again later, and refused for good. Only
// the last one gives the user a notice.
void QueueTest::flushOutcomes_data()
{
    QTest::addColumn<QString>("answer"); // for the first entry
    QTest::addColumn<bool>("kept");      // the first entry stays and the pass ends
    QTest::addColumn<QString>("notice"); // told to the user when it is dropped
    QTest::newRow("200") << "200" << false << "";
    QTest::newRow("202") << "202" << false << "";
    // Kept along with 408 and 429, although it is a 4xx code: unlike 400 and 422, these do not say
    // that the submission itself is bad.
    QTest::newRow("409 conflict") << "409" << true << "";
    QTest::newRow("500 envelope") << "500" << true << "";
    QTest::newRow("503 envelope") << "503" << true << "";
    QTest::newRow("408 envelope") << "408" << true << "";
    QTest::newRow("429 envelope") << "429" << true << "";
    // A login page of a public network can answer in the server's place. Taking it for success
    // would lose the submission.
    QTest::newRow("page that is no envelope") << "portal" << true << "";
    QTest::newRow("HTTP 502 without envelope") << "502 html" << true << "";
    QTest::newRow("connection dropped") << "drop" << true << "";
    QTest::newRow("400 refused") << "400" << false << "参数错误";
    // Without a message from the server, the notice falls back to a fixed text with the code in
    // it.
    QTest::newRow("422 without msg") << "422" << false << "提交被服务器拒绝(422)";
}

void QueueTest::flushOutcomes()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    QFETCH(QString, notice);
    // The named cases come first, then the numbers. "503" becomes an envelope with code 503 and
    // HTTP status 503, while "422" reaches the last branch and puts its code in the envelope only,
    // without a message.
    FakeResponse first = answer == "portal"     ? FakeResponse::text("<html>请登录WiFi</html>")
        : answer == "502 html"                  ? FakeResponse::text("bad gateway", 502)
        : answer == "drop"                      ? FakeResponse::drop()
        : answer == "400"                       ? FakeResponse::json(envelope(400, "参数错误"), 400)
        : answer.toInt() >= 500                 ? FakeResponse::json(envelope(answer.toInt(), "忙"), answer.toInt())
                                                : FakeResponse::json(envelope(answer.toInt()));
    FakeServer server;
    // Entries b and c get 200, so whether they were sent depends only on what the answer to a did
    // to the pass.
    answerByKey(server, "/api/repair/report", {{"a", first}});
    Env env(server.origin());
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1), entryJson("b", 1), entryJson("c", 1)}));
    env.queue().setCurrentUserId(1);
    QSignalSpy discarded(&env.queue(), &OfflineQueue::submissionDiscarded);
    QCoro::waitFor(env.queue().flush());
    // After a retryable failure b and c are not tried either: they would likely fail the same way,
    // and sending them first would break the order.
    if (kept) {
        QCOMPARE(sentKeys(server), QByteArrayList({"a"}));
        QCOMPARE(keysOf(env.queue().entries()), QStringList({"a", "b", "c"}));
        QCOMPARE(env.queue().count(), 3);
        QCOMPARE(readJsonFile(env.queueFile()).size(), size_t(3));
    } else {
        // Delivered or refused for good, a leaves the queue and the pass goes on to b and c.
        QCOMPARE(sentKeys(server), QByteArrayList({"a", "b", "c"}));
        QVERIFY(env.queue().entries().isEmpty());
        QCOMPARE(env.queue().count(), 0);
    }
    if (notice.isEmpty()) {
        QCOMPARE(discarded.size(), 0);
    } else {
        QCOMPARE(discarded.size(), 1);
        QCOMPARE(discarded[0][0].toString(), QString("/repair/report"));
        QCOMPARE(discarded[0][1].toString(), notice);
    }
}

// An ordinary post that finds no network is queued. A resend has to be exempt, or each failed
// flush would add the entry again.
void QueueTest::failedResendIsNotQueuedAgain()
{
    Env env(closedOrigin());
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1)}));
    env.queue().setCurrentUserId(1);
    // Read in a lambda so that the file is closed again before the flush starts.
    const QByteArray before = [&] {
        QFile f(env.queueFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QCoro::waitFor(env.queue().flush());
    QCOMPARE(keysOf(env.queue().entries()), QStringList({"a"}));
    QFile f(env.queueFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares the bytes and not just the keys, so a changed stamp or key would be noticed as
    // well.
    QCOMPARE(f.readAll(), before);
    QVERIFY(!env.queue().isFlushing());
}

void QueueTest::oneFlushAtATime()
{
    FakeServer server;
    // The server holds back its answers until the gate opens, which keeps the first pass running
    // for as long as the test needs.
    const auto held = FakeGate::create();
    server.on("POST", "/api/repair/report", FakeResponse::json(envelope(200)).heldBy(held));
    Env env(server.origin());
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1), entryJson("b", 1)}));
    env.queue().setCurrentUserId(1);
    // The task starts at once and runs up to its first wait, so isFlushing is already true on the
    // next line.
    auto first = env.queue().flush();
    QVERIFY(env.queue().isFlushing());
    // Requested again while running (network back and sign-in at once): ignored.
    QCoro::waitFor(env.queue().flush());
    // The second flush came back while the answer was still held, so it neither waited for the
    // first pass nor ended it.
    QVERIFY(env.queue().isFlushing());
    // An entry queued during the pass waits for the next one.
    QVERIFY(QCoro::waitFor(env.queue().enqueue(Json::object(), "late", "/repair/report", 1)));
    held->open();
    QCoro::waitFor(std::move(first));
    QVERIFY(!env.queue().isFlushing());
    // Each key appears in one pass, and "late" is missing although it was in the queue before the
    // pass ended.
    QCOMPARE(sentKeys(server), QByteArrayList({"a", "b"}));
    QCOMPARE(keysOf(env.queue().entries()), QStringList({"late"}));
    QCOMPARE(env.queue().count(), 1);
}

// An exception from the sender goes on to the caller of flush, and the running state is cleared on
// the way.
void QueueTest::failingSenderEndsThePass()
{
    Env env(closedOrigin());
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1), entryJson("b", 1)}));
    env.queue().setCurrentUserId(1);
    int calls = 0;
    auto out = testsupport::outcomeOf(env.queue().flush([&calls](OfflineRequest) -> QCoro::Task<OfflineSendResult> {
        ++calls;
        throw AppError("boom");
        // Never reached, but a function is a coroutine only if its body has a co_return or
        // co_await.
        co_return OfflineSendResult::success();
    }));
    QCOMPARE(errorText(out.error), QString("boom"));
    // The pass stopped at a, and b was not tried.
    QCOMPARE(calls, 1);
    QVERIFY(!env.queue().isFlushing()); // the next trigger can flush again
    QCOMPARE(env.queue().entries().size(), 2);
}

void QueueTest::localPhotoUploadedBeforeTheResend()
{
    FakeServer server;
    server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/p1.jpg"}})"));
    server.on("POST", "/api/repair/report", FakeResponse::json(envelope(200)));
    Env env(server.origin());
    const std::optional<QString> ref = QCoro::waitFor(env.media().save("JPEGDATA", "a.jpg"));
    QVERIFY(ref);
    Json entry = entryJson("a", 1);
    // Replaces the whole data member, so the body has one local reference and one plain text that
    // must pass through unchanged.
    entry["data"] = Json{{"photos", Json::array({ref->toStdString()})}, {"desc", "x"}};
    storeQueue(env.queueFile(), Json::array({entry}));
    env.queue().setCurrentUserId(1);
    QCoro::waitFor(env.queue().flush());
    const QList<FakeRequest> reqs = server.requests();
    // Two requests in this order: the upload has to come first, because its answer supplies the
    // address that the report needs.
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].path, QString("/api/upload/single"));
    QVERIFY(reqs[0].body.contains("JPEGDATA"));
    QVERIFY(reqs[0].body.contains("filename=\"" + LocalMediaStore::name(*ref).toUtf8() + "\""));
    QCOMPARE(reqs[1].path, QString("/api/repair/report"));
    // The local reference means nothing to the server, so it has been replaced by the url from the
    // upload's answer.
    QCOMPARE(Json::parse(reqs[1].body.toStdString())["photos"], Json::array({"/uploads/p1.jpg"}));
    QVERIFY(env.queue().entries().isEmpty());
    // The photo stays until the clean-up's time has come.
    QVERIFY(env.media().exists(*ref));
}

// Uploads that succeeded before the connection broke are not repeated: the queue stores the body
// with the addresses obtained so far.
void QueueTest::partlyUploadedBodyIsQueuedAsFarAsResolved()
{
    FakeServer server;
    // The first photo gets through and the second loses the connection.
    server.onSequence("POST", "/api/upload/single",
                      {FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/1.jpg"}})"), FakeResponse::drop()});
    Env env(server.origin());
    const auto ref1 = QCoro::waitFor(env.media().save("ONE", "1.jpg"));
    const auto ref2 = QCoro::waitFor(env.media().save("TWO", "2.jpg"));
    QVERIFY(ref1 && ref2);
    env.queue().setCurrentUserId(5);
    const Json body{{"photos", Json::array({ref1->toStdString(), ref2->toStdString()})}};
    auto out = testsupport::outcomeOf(env.http().post("/hazards/report", body, {.idempotencyKey = "h-1"}));
    QVERIFY(out.value);
    QVERIFY(out.value->isQueued());
    // The report itself never went out, since its second photo had no address yet.
    QCOMPARE(server.count("POST", "/api/hazards/report"), 0);
    QCOMPARE(env.queue().entries().size(), 1);
    QCOMPARE(env.queue().entries()[0].key(), QString("h-1"));
    // The first photo is already a server address, the second still a local reference.
    QCOMPARE(env.queue().entries()[0].data()["photos"], Json::array({"/uploads/1.jpg", ref2->toStdString()}));

    // At the resend only the photo still local is uploaded.
    server.clearRoutes();
    // This answer gives a path and no url, and the path is then used as it stands, which yields
    // "2.jpg" in the body below.
    server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":200,"data":{"path":"2.jpg"}})"));
    server.on("POST", "/api/hazards/report", FakeResponse::json(envelope(200)));
    server.clearRequests();
    QCoro::waitFor(env.queue().flush());
    QCOMPARE(server.count("POST", "/api/upload/single"), 1);
    QVERIFY(server.requests("POST", "/api/upload/single")[0].body.contains("TWO"));
    QCOMPARE(Json::parse(server.requests("POST", "/api/hazards/report")[0].body.toStdString())["photos"],
             Json::array({"/uploads/1.jpg", "2.jpg"}));
    // The key chosen by the caller survives both the queueing and the resend.
    QCOMPARE(sentKeys(server, "/api/hazards/report"), QByteArrayList({"h-1"}));
}

// A missing photo cannot come back by waiting, so it counts as a final failure and not as a
// network one.
void QueueTest::missingLocalPhoto()
{
    FakeServer server;
    // The server accepts everything, so the failures below must come from the check on the device.
    server.on("POST", "/api/*", FakeResponse::json(envelope(200)));
    Env env(server.origin());
    env.queue().setCurrentUserId(1);
    // A direct post fails before anything is sent, and is not queued.
    auto out = testsupport::outcomeOf(
        env.http().post("/repair/report", Json{{"photos", Json::array({"local://123_4.jpg"})}}));
    QVERIFY(out.error);
    QCOMPARE(errorText(out.error), kLostPhoto);
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(env.queue().entries().isEmpty());

    // In the queue it can never succeed: dropped with a notice, and the next entry goes out.
    Json lost = entryJson("a", 1, "/inspection/evening-check");
    // This time the reference is a single text instead of a list item, and it has to be found
    // there as well.
    lost["data"]["photo"] = "local://123_4.jpg";
    storeQueue(env.queueFile(), Json::array({lost, entryJson("b", 1)}));
    // The queue of the first run has already been used, so the file written by hand is read by a
    // new one.
    env.open(server.origin());
    env.queue().setCurrentUserId(1);
    QSignalSpy discarded(&env.queue(), &OfflineQueue::submissionDiscarded);
    QCoro::waitFor(env.queue().flush());
    QCOMPARE(sentKeys(server), QByteArrayList({"b"}));
    QCOMPARE(server.count("POST", "/api/inspection/evening-check"), 0);
    QVERIFY(env.queue().entries().isEmpty());
    QCOMPARE(discarded.size(), 1);
    QCOMPARE(discarded[0][0].toString(), QString("/inspection/evening-check"));
    QCOMPARE(discarded[0][1].toString(), kLostPhoto);
}

// Three ways in which the sign-in can change while an entry is on its way.
void QueueTest::signInChangeEndsThePass_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("sign-out") << "sign-out";
    QTest::newRow("another user") << "another user";
    // The token changes before the sign-in state reaches the queue.
    QTest::newRow("another token") << "another token";
}

// A pass belongs to the user and token it started with. Going on after a change would send one
// person's submissions under another's sign-in.
void QueueTest::signInChangeEndsThePass()
{
    QFETCH(QString, change);
    Env env(closedOrigin());
    QCoro::waitFor(env.http().initToken(QStringLiteral("t1")));
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1), entryJson("b", 1), entryJson("c", 1)}));
    env.queue().setCurrentUserId(1);
    QStringList sent;
    // The change is made inside the sender, which is exactly the moment when entry a is under way.
    QCoro::waitFor(env.queue().flush([&](OfflineRequest e) -> QCoro::Task<OfflineSendResult> {
        sent << e.key();
        if (change == u"sign-out")
            env.queue().setCurrentUserId(std::nullopt);
        else if (change == u"another user")
            env.queue().setCurrentUserId(2);
        else
            co_await env.http().initToken(QStringLiteral("t2"));
        co_return OfflineSendResult::success();
    }));
    // The entry on its way is done; the others wait for their user's next pass.
    QCOMPARE(sent, QStringList({"a"}));
    // Entry a was delivered and is removed even though its user is no longer the current one; b
    // and c were not touched.
    QCOMPARE(keysOf(env.queue().entries()), QStringList({"b", "c"}));
}

// A refusal normally removes the entry and tells its user. With the user gone there is no one to
// tell, so the entry itself stays as the reminder.
void QueueTest::refusalWaitsForItsSignedOutUser()
{
    Env env(closedOrigin());
    QSignalSpy discarded(&env.queue(), &OfflineQueue::submissionDiscarded);
    storeQueue(env.queueFile(), Json::array({entryJson("a", 1)}));
    env.queue().setCurrentUserId(1);
    // Refused while its user signed out: kept on disk, where a restart cannot lose the notice.
    QCoro::waitFor(env.queue().flush([&](OfflineRequest) -> QCoro::Task<OfflineSendResult> {
        env.queue().setCurrentUserId(std::nullopt);
        co_return OfflineSendResult::drop(QStringLiteral("数据有误"));
    }));
    QCOMPARE(discarded.size(), 0);
    // The entry is still in the file, which is what lets the next run ask again and deliver the
    // notice.
    QCOMPARE(readJsonFile(env.queueFile()).size(), size_t(1));

    env.open(closedOrigin()); // the program starts again
    QSignalSpy told(&env.queue(), &OfflineQueue::submissionDiscarded);
    env.queue().setCurrentUserId(1);
    // Sent again with its user signed in, the same refusal now drops the entry and is reported
    // once.
    QCoro::waitFor(env.queue().flush([](OfflineRequest) -> QCoro::Task<OfflineSendResult> {
        co_return OfflineSendResult::drop(QStringLiteral("数据有误"));
    }));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][1].toString(), QString("数据有误"));
    QVERIFY(env.queue().entries().isEmpty());
}

void QueueTest::postKeepsItsSignInWhilePhotosUpload_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("post sent") << QByteArray("POST") << true;
    QTest::newRow("post queued") << QByteArray("POST") << false;
    QTest::newRow("put sent") << QByteArray("PUT") << true;
}

// A request keeps the token and user it was started with, even when both change while its photos
// are still being prepared.
void QueueTest::postKeepsItsSignInWhilePhotosUpload()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, reachable);
    FakeServer server;
    server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/p1.jpg"}})"));
    // The upload works in each row; only the request after it is cut off in the queued one.
    server.on(method, "/api/repair/report", reachable ? FakeResponse::json(envelope(200)) : FakeResponse::drop());
    Env env(server.origin());
    const std::optional<QString> ref = QCoro::waitFor(env.media().save("JPEGDATA", "a.jpg"));
    QVERIFY(ref);
    QCoro::waitFor(env.http().initToken(QStringLiteral("t1")));
    env.queue().setCurrentUserId(1);
    const Json body{{"photos", Json::array({ref->toStdString()})}};
    // The call starts running at once and stops at its first wait, so it has noted user 1 and t1
    // before the lines below change them.
    auto task = method == "PUT" ? env.http().put("/repair/report", body) : env.http().post("/repair/report", body);
    // Another user signs in while the photo is read from disk.
    QCoro::waitFor(env.http().initToken(QStringLiteral("t2")));
    env.queue().setCurrentUserId(2);
    auto out = testsupport::outcomeOf(std::move(task));
    QVERIFY(out.value);
    QCOMPARE(out.value->isQueued(), !reachable);
    const QList<FakeRequest> reqs = server.requests();
    // At least the upload and the request itself; a dropped connection may add resends, so the
    // number is not fixed.
    QVERIFY(reqs.size() >= 2);
    QCOMPARE(reqs.last().method, method);
    for (const FakeRequest& r : reqs)
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer t1"));
    if (!reachable) {
        QCOMPARE(env.queue().entries().size(), 1);
        // Queued for user 1 although user 2 is signed in by now. Otherwise the report would later
        // go out in the wrong person's name.
        QCOMPARE(env.queue().entries()[0].userId(), qint64(1));
    }
}

// Supplies the main function. The moc file is included below it because a Q_OBJECT class declared
// in a .cpp file needs its generated code in the same unit.
VARDELO_TEST_MAIN(QueueTest)
#include "queue_test.moc"
