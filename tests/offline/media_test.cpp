#include "support/test_main.h"

#include "core/clock.h"
#include "offline/offline_helpers.h"
#include "services/form_draft_store.h"
#include "services/upload_service.h"
#include "utils/local_stamp.h"

#include <QDir>
#include <QRegularExpression>

using namespace offlinetest;

namespace {

// Backdates the modification time through an open file, as Qt requires. Call it after the content
// is written, because a later write would make the file new again. A failed check here marks the
// test as failed but returns only from this helper.
void ageFile(const QString& path, qint64 days)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

} // namespace

class MediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedNames_data();
    void storedNames();
    void saveAndRead();
    void referenceNames_data();
    void referenceNames();
    void readsStayInTheFolder();
    void cleanupKeepsWhatIsStillReferenced();
    void uploadAnswers_data();
    void uploadAnswers();
    void uploadFallsBackToLocalCopyWhenOffline();
};

void MediaTest::storedNames_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("extension");
    // The extension is what follows the last dot, with its case kept. If that part is empty or
    // holds a hyphen, a blank or non-ASCII letters, ".jpg" takes its place.
    QTest::newRow("upper case kept") << "IMG_1.PNG" << ".PNG";
    QTest::newRow("last dot") << "scan.v2.jpeg" << ".jpeg";
    QTest::newRow("no dot") << "photo" << ".jpg";
    QTest::newRow("hyphen") << "a.b-c" << ".jpg";
    QTest::newRow("blank") << "x.jp g" << ".jpg";
    QTest::newRow("trailing dot") << "x." << ".jpg";
    QTest::newRow("non-ASCII letters") << "照片.图" << ".jpg";
}

void MediaTest::storedNames()
{
    QFETCH(QString, filename);
    QFETCH(QString, extension);
    const QString name = LocalMediaStore::newStoredName(filename);
    // The extension is escaped so that its dot matches only a dot.
    QVERIFY2(QRegularExpression("^\\d{16}_\\d+" + QRegularExpression::escape(extension) + "$").match(name).hasMatch(),
             qPrintable(name));
    // For a name such as "1234567890123456_42.jpg" the two cuts leave "42", which must stay below
    // 2 to the power of 31.
    QVERIFY(name.section('_', 1).section('.', 0, 0).toLongLong() < 2147483648LL);
}

void MediaTest::saveAndRead()
{
    Env env(closedOrigin());
    // The length is given because the bytes are binary: two escaped bytes and twelve characters,
    // without the closing null.
    const QByteArray bytes("\xff\xd8 photo bytes", 14);
    const std::optional<QString> ref = QCoro::waitFor(env.media().save(bytes, "IMG_1.PNG"));
    QVERIFY(ref);
    QVERIFY(ref->startsWith("local://"));
    QVERIFY(ref->endsWith(".PNG"));
    // In the program's own data folder.
    const QString file = env.dir.path() + "/offline_media/" + ref->mid(8);
    QVERIFY(QFile::exists(file));
    QCOMPARE(QCoro::waitFor(env.media().read(*ref)), std::optional<QByteArray>(bytes));
    QVERIFY(QFile::remove(file));
    QCOMPARE(QCoro::waitFor(env.media().read(*ref)), std::nullopt);
    QCOMPARE(QCoro::waitFor(env.media().read(file)), std::nullopt); // not a reference
}

void MediaTest::referenceNames_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "local://1_2.jpg" << "1_2.jpg";
    // Slashes and backslashes both separate, and only the last segment survives, so no reference
    // can name a parent folder.
    QTest::newRow("climbing") << "local://../../etc/passwd" << "passwd";
    QTest::newRow("backslashes") << "local://a\\..\\b\\c.jpg" << "c.jpg";
    QTest::newRow("mixed separators") << "local://a/b\\c/d.png" << "d.png";
    // Each character outside the accepted set becomes one underscore: two Chinese characters and a
    // blank give three, and the colon gives the fourth.
    QTest::newRow("other characters") << "local://照片 1:x.jpg" << "___1_x.jpg";
    QTest::newRow("without scheme") << "dir/5_6.jpg" << "5_6.jpg";
}

void MediaTest::referenceNames()
{
    QFETCH(QString, reference);
    QFETCH(QString, name);
    QCOMPARE(LocalMediaStore::name(reference), name);
}

void MediaTest::readsStayInTheFolder()
{
    Env env(closedOrigin());
    // This file sits one level above the media folder, exactly where "../secret.jpg" would lead if
    // it were joined to the path unchanged.
    writeFile(env.dir.path() + "/secret.jpg", "SECRET");
    // The folder must exist, or the reads below would come back empty merely for lack of it.
    QDir().mkpath(env.media().folder());
    QCOMPARE(QCoro::waitFor(env.media().read("local://../secret.jpg")), std::nullopt);
    QCOMPARE(QCoro::waitFor(env.media().read("local://..")), std::nullopt);
    QCOMPARE(QCoro::waitFor(env.media().read("local://")), std::nullopt);
    // With a file of the same name inside the folder, the same reference now finds that one, which
    // shows the climb is dropped and the rest of the name is used.
    writeFile(env.media().folder() + "/secret.jpg", "INSIDE");
    QCOMPARE(QCoro::waitFor(env.media().read("local://../secret.jpg")), std::optional<QByteArray>("INSIDE"));
}

void MediaTest::cleanupKeepsWhatIsStillReferenced()
{
    Env env(closedOrigin());
    const QString folder = env.media().folder();
    QDir().mkpath(folder + "/sub");
    const QStringList names{"old.jpg", "fresh.jpg", "queued.jpg", "drafted.jpg", "eight.jpg"};
    for (const QString& n : names)
        writeFile(folder + "/" + n, "x");
    // The ages lie on both sides of the default limit: 6 days stays and 8 days goes. The two files
    // of 30 days can survive only through a reference.
    ageFile(folder + "/old.jpg", 8);
    ageFile(folder + "/queued.jpg", 30);
    ageFile(folder + "/drafted.jpg", 30);
    ageFile(folder + "/fresh.jpg", 6);
    ageFile(folder + "/eight.jpg", 8);
    // A queued post of some other user and a saved draft still hold two of the old photos.
    Json entry{{"id", "k"},
               {"path", "/repair/report"},
               {"data", {{"photos", Json::array({"local://queued.jpg"})}}},
               {"key", "k"},
               {"userId", 99},
               {"createdAt", localStamp(Clock::now()).toStdString()}};
    // Written straight to disk, so the context already open knows nothing of this entry. Its user,
    // 99, is never signed in here, so references must count whoever owns the post.
    writeFile(env.queueFile(), QByteArray::fromStdString(Json::array({entry}).dump()));
    env.ctx->formDrafts().save("repair_fault_3", Json{{"photos", Json::array({"local://drafted.jpg"})}});
    // A new run: the clean-up must read the queue itself before it judges the files.
    env.open(closedOrigin());
    // Guards the point of the test: if the queue were already loaded, the clean-up would not have
    // to load it.
    QVERIFY(!env.queue().isLoaded());
    QCoro::waitFor(env.media().cleanupOlderThan());
    QStringList left = QDir(folder).entryList(QDir::Files);
    // Sorted so that the comparison does not hang on the order of the listing.
    left.sort();
    QCOMPARE(left, QStringList({"drafted.jpg", "fresh.jpg", "queued.jpg"}));
    QVERIFY(QDir(folder + "/sub").exists());
}

void MediaTest::uploadAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");
    // In these rows an empty url means the upload must fail with the text in the error column.
    QTest::newRow("url") << QByteArray(R"({"code":200,"data":{"url":"/uploads/a.jpg","path":"p"}})") << 200
                         << "/uploads/a.jpg" << "";
    // A body code of 202 also counts as success, and "path" serves when "url" is missing.
    QTest::newRow("path without url") << QByteArray(R"({"code":202,"data":{"path":"up/a.jpg"}})") << 200
                                      << "up/a.jpg" << "";
    QTest::newRow("data a text") << QByteArray(R"({"code":200,"data":"a.jpg"})") << 200 << "a.jpg" << "";
    QTest::newRow("empty url") << QByteArray(R"({"code":200,"data":{"url":""}})") << 200 << ""
                               << "上传返回格式异常";
    QTest::newRow("data a number") << QByteArray(R"({"code":200,"data":12})") << 200 << "" << "上传返回格式异常";
    QTest::newRow("no data") << QByteArray(R"({"code":200})") << 200 << "" << "上传返回格式异常";
    // The body's code decides even under HTTP 200, and its msg becomes the error text.
    QTest::newRow("refused with msg") << QByteArray(R"({"code":500,"msg":"文件过大"})") << 200 << ""
                                      << "文件过大";
    QTest::newRow("refused without msg") << QByteArray(R"({"code":500})") << 500 << "" << "上传失败";
    // Without a readable envelope the error text is built from the HTTP status, unlike the row
    // above, which has the same status.
    QTest::newRow("HTTP 500 without envelope") << QByteArray("oops") << 500 << "" << "服务器响应异常(500)";
}

void MediaTest::uploadAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(QString, error);
    FakeServer server;
    server.on("POST", "/api/upload/single", FakeResponse::json(body, status));
    Env env(server.origin());
    auto out = testsupport::outcomeOf(env.ctx->uploads().uploadImage("BYTES", "a.jpg"));
    if (url.isEmpty()) {
        QVERIFY(out.error);
        QCOMPARE(errorText(out.error), error);
    } else {
        QCOMPARE(out.value, std::optional<QString>(url));
    }
    // Exactly one request, so neither a refusal nor a malformed answer is retried.
    QCOMPARE(server.count("POST", "/api/upload/single"), 1);
    // Only a network failure keeps a local copy.
    QVERIFY(QDir(env.media().folder()).entryList(QDir::Files).isEmpty());
}

void MediaTest::uploadFallsBackToLocalCopyWhenOffline()
{
    Env env(closedOrigin());
    // With nobody answering, the upload still yields a value: a local reference that keeps the
    // extension and reads back the same bytes.
    auto out = testsupport::outcomeOf(env.ctx->uploads().uploadImage("BYTES", "shot.png"));
    QVERIFY(out.value);
    QVERIFY(out.value->startsWith("local://"));
    QVERIFY(out.value->endsWith(".png"));
    QCOMPARE(QCoro::waitFor(env.media().read(*out.value)), std::optional<QByteArray>("BYTES"));
}

VARDELO_TEST_MAIN(MediaTest)
#include "media_test.moc"
