/*
 * Runs the download service against a fake HTTP server and checks what the user would be left
 * with: the saved file, the share and reveal calls, or the text of the failure. Each test scripts
 * its answers on the server first, then builds a fixture whose context points at that server and
 * saves into a temporary folder. The download coroutine is then driven to its end, either for the
 * saved path or for the failure message. The server's request log and the fixture's fakes show
 * what happened on the way.
 */
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/peak_memory.h"
#include "support/test_main.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "files/files_helpers.h"
#include "services/download_service.h"
#include "services/file_saver_io.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// Stands in for the desktop's file manager: it records each path it is asked to show and returns
// whatever answer the test has set, so no window opens.
class QuietRevealer : public FileRevealer {
public:
    bool answer = true;
    QStringList asked;
    // The path is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference could outlive the caller's string.
    QCoro::Task<bool> reveal(QString path) override
    {
        asked << path;
        co_return answer;
    }
};

// A context pointed at the fake server, saving into a temporary Downloads folder.
struct Fixture {
    // Reads the origin from a server that is already there, so tests declare the server first;
    // being destroyed in reverse order, it also outlives the context that talks to it. A non-empty
    // folder replaces the temporary one, which failedWriteIsFailure uses to pass a path that
    // cannot be a folder.
    explicit Fixture(FakeServer& server, QString folder = {})
    {
        AppContext::Options options;
        options.apiHost = server.origin();
        options.dataDir = data.path();
        options.secureStorage = &platform.secureStorage;
        // Keeps the waits between attempts to milliseconds, since several tests go through a
        // retry.
        options.retryDelayUnitMs = 5;
        options.timeouts.receiveMs = 3000;
        context = std::make_unique<AppContext>(options);
        downloadsFolder = folder.isEmpty() ? downloads.path() : folder;
        // The revealer is shared with the saver, so a test can still change its answer or read its
        // list afterwards. The share sheet is passed as a plain pointer and stays owned by the
        // platform fake.
        context->fileSaver().init(
            std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloadsFolder, revealer));
    }
    DownloadService& service() { return context->downloads(); }
    // Bare names of the plain files directly in the folder; subfolders and hidden files are not
    // listed.
    QStringList savedFiles() const { return QDir(downloadsFolder).entryList(QDir::Files); }

    QTemporaryDir data;
    QTemporaryDir downloads;
    QString downloadsFolder;
    FakePlatform platform;
    std::shared_ptr<QuietRevealer> revealer = std::make_shared<QuietRevealer>();
    // Stays the last member so that it is destroyed first: it holds pointers into platform and
    // works in the temporary folders, which must still exist while it shuts down.
    std::unique_ptr<AppContext> context;
};

constexpr char kXlsxBytes[] = "PK\x03\x04 fake xlsx \x00\x01\x02";
// The array has 19 bytes with the literal's own terminator, so 18 are taken. Without the explicit
// length the copy would stop at the embedded zero, after 15.
const QByteArray kXlsx(kXlsxBytes, sizeof kXlsxBytes - 1); // the zero bytes included

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs before its namesake and
// supplies the rows, and the namesake then runs once per row.
class DownloadServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void xlsxSavedUnderGivenName();
    void xlsxShareOnlyWhenAsked();
    void xlsxFailures_data();
    void xlsxFailures();
    void failedWriteIsFailure();
    void revealFailureStillSaved();
    void sameExportTwiceOverwrites();
    void expiredSignInEndsSession();
    void binaryGetSavesAndShares();
    void binaryGetFailures_data();
    void binaryGetFailures();
    void unsafeServerNameStaysInDownloads();
    void largeFileGoesToDiskNotMemory();
    void retriedDownloadStartsTheFileOver();
    void missingFileSaverIsStartupFault();
};

void DownloadServiceTest::xlsxSavedUnderGivenName()
{
    FakeServer server;
    server.on("POST", "/api/repair/export", FakeResponse::bytes(kXlsx, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    Fixture f(server);
    // The token has to be in place before the request, or there would be no Authorization header
    // to compare below.
    QCoro::waitFor(f.context->http().initToken(QStringLiteral("tok-1")));
    const QString name = QStringLiteral("维修工单明细_2026-12-14.xlsx");
    // The service is given the path without the /api prefix, while the server is scripted with it,
    // so this also covers how the address is put together.
    const QString path = filestest::run(
        f.service().downloadXlsx("/repair/export", Json{{"status", "done"}, {"page", 1}}, name, false));
    QCOMPARE(QFileInfo(path).fileName(), name);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(f.downloadsFolder).absolutePath());
    QCOMPARE(filestest::readAll(path), kXlsx);
    QCOMPARE(f.revealer->asked, QStringList{path});

    const FakeRequest request = server.requests().first();
    // Compared as exact text, so key order counts: status comes before page as written above,
    // where alphabetical sorting would put page first.
    QCOMPARE(request.body, QByteArray(R"({"status":"done","page":1})"));
    QVERIFY(request.header("Content-Type").startsWith("application/json"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
    QVERIFY(!request.hasHeader("Idempotency-Key"));
}

// The first call passes false for sharing, the second leaves the argument out and so covers the
// default.
void DownloadServiceTest::xlsxShareOnlyWhenAsked()
{
    FakeServer server;
    server.on("POST", "/api/x", FakeResponse::bytes(kXlsx, "application/octet-stream"));
    Fixture f(server);
    filestest::run(f.service().downloadXlsx("/x", Json::object(), QStringLiteral("a.xlsx"), false));
    QVERIFY(f.platform.shareSheet.shared.isEmpty());
    const QString path = filestest::run(f.service().downloadXlsx("/x", Json::object(), QStringLiteral("a.xlsx")));
    // Sharing may finish after the download has returned its path, so the check polls for up to
    // two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.platform.shareSheet.shared.size(), 1, 2000);
    QCOMPARE(f.platform.shareSheet.shared.first(), QStringList{path});
    QCOMPARE(f.revealer->asked.size(), 2); // the file manager opens either way
}

// Messages come in two forms. Where the service judges the answer itself, the text starts with
// 导出失败; where the HTTP client has already given up, as on a 500 without an envelope or a dropped
// connection, its own text comes through without that prefix.
void DownloadServiceTest::xlsxFailures_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty 200") << FakeResponse::bytes({}, "application/octet-stream")
                               << "导出失败：服务器无数据返回";
    QTest::newRow("500 without envelope: the client's text")
        << FakeResponse::text("Internal Server Error", 500) << "服务器响应异常(500)";
    QTest::newRow("404 html") << FakeResponse::text("<html>404</html>", 404, "text/html") << "服务器响应异常(404)";
    QTest::newRow("envelope refusal carries its msg")
        << FakeResponse::json(R"({"code":403,"msg":"无导出权限"})", 403) << "导出失败：无导出权限";
    QTest::newRow("envelope without msg") << FakeResponse::json(R"({"code":400})", 400) << "导出失败：服务器错误 400";
    // The body is the same valid workbook as in the passing tests, so the status alone causes the
    // refusal: 201 is not accepted in place of 200.
    QTest::newRow("other success status") << FakeResponse::bytes(kXlsx, "application/octet-stream", 201)
                                          << "导出失败：服务器错误 201";
    QTest::newRow("dropped") << FakeResponse::drop() << "无法连接服务器，请检查网络或服务器状态";
    // A 200 answer is the file only when it is a workbook.
    QTest::newRow("200 refusal envelope") << FakeResponse::json(R"({"code":403,"msg":"无导出权限"})")
                                          << "导出失败：无导出权限";
    // Blanks before the brace must not hide the envelope. With no msg to show, the number comes
    // from the body's code, 500, not from the HTTP status, which is 200.
    QTest::newRow("200 refusal envelope, blanks first, no msg")
        << FakeResponse::json(" \r\n{\"code\":500,\"data\":null}") << "导出失败：服务器错误 500";
    QTest::newRow("200 html page") << FakeResponse::text("<html><body>网关维护中</body></html>", 200, "text/html")
                                   << "导出失败：服务器返回的不是表格文件";
    // A code of 200 is no refusal, so there is no server message to pass on and the answer fails
    // as not being a workbook.
    QTest::newRow("200 success envelope is no workbook") << FakeResponse::json(R"({"code":200,"data":null})")
                                                         << "导出失败：服务器返回的不是表格文件";
    // Three bytes, one short of the PK\x03\x04 start that the accepted bodies in these tests
    // share.
    QTest::newRow("200 truncated signature") << FakeResponse::bytes("PK\x03", "application/octet-stream")
                                             << "导出失败：服务器返回的不是表格文件";
}

void DownloadServiceTest::xlsxFailures()
{
    QFETCH(FakeResponse, response);
    QFETCH(QString, message);
    FakeServer server;
    server.on("POST", "/api/x", response);
    Fixture f(server);
    QCOMPARE(filestest::failure(f.service().downloadXlsx("/x", Json::object(), QStringLiteral("a.xlsx"))), message);
    // A refused answer must leave nothing behind in the folder, not even a partial file under the
    // requested name.
    QVERIFY(f.savedFiles().isEmpty());
    QVERIFY(f.revealer->asked.isEmpty());
}

void DownloadServiceTest::failedWriteIsFailure()
{
    FakeServer server;
    server.on("POST", "/api/x", FakeResponse::bytes(kXlsx, "application/octet-stream"));
    server.on("GET", "/api/y", FakeResponse::bytes("%PDF-1.4", "application/pdf"));
    QTemporaryDir root;
    const QString blocked = root.filePath(QStringLiteral("Downloads"));
    // Opening for writing creates the file, and its name then blocks a folder of the same name.
    QFile file(blocked); // a file where the folder should be
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Fixture f(server, blocked);
    // Both kinds of download report the same write error, each behind its own prefix: 导出失败 for the
    // export, 下载失败 for the GET.
    QCOMPARE(filestest::failure(f.service().downloadXlsx("/x", Json::object(), QStringLiteral("a.xlsx"))),
             QStringLiteral("导出失败：文件保存失败"));
    QCOMPARE(filestest::failure(f.service().downloadBinaryGet("/y", QStringLiteral("a.pdf"))),
             QStringLiteral("下载失败：文件保存失败"));
    QVERIFY(f.platform.shareSheet.shared.isEmpty());
}

// Showing the file is an extra: when the revealer answers false, the call still succeeds and
// returns the path of the complete file.
void DownloadServiceTest::revealFailureStillSaved()
{
    FakeServer server;
    server.on("POST", "/api/x", FakeResponse::bytes(kXlsx, "application/octet-stream"));
    Fixture f(server);
    f.revealer->answer = false; // no file manager on this desktop
    const QString path = filestest::run(f.service().downloadXlsx("/x", Json::object(), QStringLiteral("a.xlsx"), false));
    QCOMPARE(filestest::readAll(path), kXlsx);
}

void DownloadServiceTest::sameExportTwiceOverwrites()
{
    FakeServer server;
    // The first body is longer, 26 bytes against 11, so writing over the old file without
    // truncating it would leave 15 stale bytes and fail the content check.
    server.onSequence("POST", "/api/x", {FakeResponse::bytes("PK\x03\x04 first version, longer", "application/octet-stream"),
                                         FakeResponse::bytes("PK\x03\x04 second", "application/octet-stream")});
    Fixture f(server);
    const QString name = QStringLiteral("维修工单明细_2026-12-14.xlsx");
    const QString a = filestest::run(f.service().downloadXlsx("/x", Json::object(), name, false));
    const QString b = filestest::run(f.service().downloadXlsx("/x", Json::object(), name, false));
    QCOMPARE(a, b);
    QCOMPARE(filestest::readAll(b), QByteArray("PK\x03\x04 second"));
    // One name in the folder means the second export replaced the first instead of being saved
    // beside it under a numbered name.
    QCOMPARE(f.savedFiles(), QStringList{name});
}

void DownloadServiceTest::expiredSignInEndsSession()
{
    FakeServer server;
    server.on("POST", "/api/x", FakeResponse::json(R"({"code":401,"msg":"登录已过期"})", 401));
    Fixture f(server);
    int expired = 0;
    f.context->http().setOnUnauthorized([&expired] { ++expired; });
    // The server's own msg is shown without the export prefix, unlike the 403 envelope in
    // xlsxFailures_data.
    QCOMPARE(filestest::failure(f.service().downloadXlsx("/x", Json::object(), QStringLiteral("a.xlsx"))),
             QStringLiteral("登录已过期"));
    // The callback may run after the failure has been delivered, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(expired, 1, 2000);
}

void DownloadServiceTest::binaryGetSavesAndShares()
{
    FakeServer server;
    // The 503 is used up by the first attempt, so the file can only come from a second one.
    server.onSequence("GET", "/api/safety/assessment/17/pdf",
                      {FakeResponse::text("busy", 503), FakeResponse::bytes("%PDF-1.4 body", "application/pdf")});
    Fixture f(server);
    QCoro::waitFor(f.context->http().initToken(QStringLiteral("tok-2")));
    const QString path = filestest::run(
        f.service().downloadBinaryGet("/safety/assessment/17/pdf", QStringLiteral("考核通报_17.pdf")));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("考核通报_17.pdf"));
    QCOMPARE(filestest::readAll(path), QByteArray("%PDF-1.4 body"));
    QCOMPARE(server.count("GET", "/api/safety/assessment/17/pdf"), 2); // retried like every GET
    // The last request is the retry, which must carry the token as well.
    QCOMPARE(server.requests().last().header("Authorization"), QByteArray("Bearer tok-2"));
    QTRY_COMPARE_WITH_TIMEOUT(f.platform.shareSheet.shared.size(), 1, 2000);
}

void DownloadServiceTest::binaryGetFailures_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << FakeResponse::bytes({}, "application/pdf") << "下载失败：服务器无数据返回";
    QTest::newRow("no content") << FakeResponse::empty(204) << "下载失败：服务器错误 204";
    // The same answer is given to every attempt, so retrying cannot help and the client's text for
    // the last status comes out.
    QTest::newRow("500 three times") << FakeResponse::text("oops", 500) << "服务器响应异常(500)";
    // Here the envelope's msg is not used and the status is reported instead, whereas the export
    // passes on the msg of a 403. A refusal sent with status 200, as in the next row, does show
    // its msg.
    QTest::newRow("envelope refusal") << FakeResponse::json(R"({"code":404,"msg":"无此文件"})", 404)
                                      << "下载失败：服务器错误 404";
    QTest::newRow("200 refusal envelope") << FakeResponse::json(R"({"code":403,"msg":"无权查看该通报"})")
                                          << "下载失败：无权查看该通报";
}

void DownloadServiceTest::binaryGetFailures()
{
    QFETCH(FakeResponse, response);
    QFETCH(QString, message);
    FakeServer server;
    server.on("GET", "/api/f", response);
    Fixture f(server);
    QCOMPARE(filestest::failure(f.service().downloadBinaryGet("/f", QStringLiteral("a.pdf"))), message);
    QVERIFY(f.savedFiles().isEmpty());
    QVERIFY(f.platform.shareSheet.shared.isEmpty());
}

// A name with path parts is not rejected: the download succeeds, and the file ends up directly in
// the downloads folder under a name without any double dots.
void DownloadServiceTest::unsafeServerNameStaysInDownloads()
{
    FakeServer server;
    server.on("GET", "/api/f", FakeResponse::bytes("%PDF", "application/pdf"));
    Fixture f(server);
    const QString path = filestest::run(
        f.service().downloadBinaryGet("/f", QStringLiteral("考核通报_../../../etc/cron.d/x.pdf")));
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(f.downloadsFolder).absolutePath());
    QCOMPARE(f.savedFiles().size(), 1);
    QVERIFY(!f.savedFiles().first().contains(QStringLiteral("..")));
}

// A file far larger than any answer kept in memory is saved whole, while the program's memory
// grows by a fraction of it: the answer goes to disk as it arrives.
void DownloadServiceTest::largeFileGoesToDiskNotMemory()
{
    // 384 MiB lies above both limits below, 96 MiB and 352 MiB under the sanitizer, so holding the
    // whole body in memory would fail the test in either build.
    constexpr qint64 size = 384LL * 1024 * 1024;
    // Under the address sanitizer freed memory waits in its quarantine (256 MiB by default).
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 growthLimit = (96LL + 256) * 1024 * 1024;
#else
    constexpr qint64 growthLimit = 96LL * 1024 * 1024;
#endif
    FakeServer server;
    server.on("GET", "/api/big", FakeResponse::hugeContentLength(size));
    Fixture f(server);
    // Taken after the server and fixture are up, so their memory does not count towards the
    // growth.
    const qint64 peakBefore = testsupport::peakResidentBytes();
    const QString path = filestest::run(f.service().downloadBinaryGet("/big", QStringLiteral("big.bin")));
    // Only the size is compared; reading the file back here would itself raise the peak measured
    // next.
    QCOMPARE(QFileInfo(path).size(), size);
    QVERIFY2(testsupport::peakResidentBytes() - peakBefore < growthLimit,
             qPrintable(QString::number((testsupport::peakResidentBytes() - peakBefore) / (1024 * 1024))));
}

// A download cut off part way is fetched again; the saved file is the second answer alone.
void DownloadServiceTest::retriedDownloadStartsTheFileOver()
{
    FakeServer server;
    // The first answer promises 100 bytes but delivers 15, so it can be recognised as incomplete
    // despite its 200 status.
    server.onSequence("GET", "/api/f",
                      {FakeResponse::raw("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 100\r\n\r\n"
                                         "%PDF-first half"),
                       FakeResponse::bytes("%PDF-1.4 whole", "application/pdf")});
    Fixture f(server);
    const QString path = filestest::run(f.service().downloadBinaryGet("/f", QStringLiteral("a.pdf")));
    QCOMPARE(server.count("GET", "/api/f"), 2);
    // Had the first 15 bytes been kept, the file would hold 29 bytes instead of these 14.
    QCOMPARE(filestest::readAll(path), QByteArray("%PDF-1.4 whole"));
}

void DownloadServiceTest::missingFileSaverIsStartupFault()
{
    FakeServer server;
    server.on("GET", "/api/f", FakeResponse::bytes("%PDF", "application/pdf"));
    Fixture f(server);
    // Replaces the saver that the fixture has just set up with none. The failure then carries the
    // set-up message itself, without the 下载失败 prefix, so it cannot be mistaken for a server or
    // disk error.
    f.context->fileSaver().init(nullptr);
    QCOMPARE(filestest::failure(f.service().downloadBinaryGet("/f", QStringLiteral("a.pdf"))),
             QStringLiteral("FileSaver not initialized. Call FileSaver.init() in main."));
}

// The generated include has to follow the class, because the class is defined in this source file
// and the meta-object code needs its full definition.
VARDELO_TEST_MAIN(DownloadServiceTest)
#include "download_service_test.moc"
