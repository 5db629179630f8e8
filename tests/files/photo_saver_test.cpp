/*
 * Checks saving a photo from a URL into an album, over real HTTP against a local fake server. A
 * test registers a response, points a FakePhotoAlbum at a temporary folder, runs
 * DesktopPhotoSaver::savePhoto and then looks at the returned text or error and at the files in
 * the folder. Failure cases cover the connection, the response and the album write. The last test
 * calls uniquePhotoName directly with a fixed time.
 */
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/images.h"
#include "support/test_main.h"

#include "core/app_error.h"
#include "files/files_helpers.h"
#include "services/photo_saver_io.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace {

// Called once for the response and again for the comparison, so it has to yield the same bytes
// each time.
QByteArray pngBytes()
{
    return testsupport::pngOf(Qt::red);
}

} // namespace

class PhotoSaverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesIntoAlbumWithoutToken();
    void twoSavedPhotosKeepTwoFiles();
    void failures_data();
    void failures();
    void connectTimeout();
    void untrustedCertificate();
    void unsetSaverFailsWithStartupText();
    void namesCarryTheImageType_data();
    void namesCarryTheImageType();
};

void PhotoSaverTest::savesIntoAlbumWithoutToken()
{
    FakeServer server;
    server.on("GET", "/uploads/a.png", FakeResponse::bytes(pngBytes(), "image/png"));
    QTemporaryDir album;
    FakePhotoAlbum photoAlbum;
    photoAlbum.folder = album.path();
    DesktopPhotoSaver saver(&photoAlbum);
    // The result is the text meant for the user, not a path; the file has to be found by listing
    // the album.
    const QString text = filestest::run(saver.savePhoto(server.url("/uploads/a.png").toString()));
    QCOMPARE(text, QStringLiteral("已保存到相册"));
    const QStringList files = QDir(album.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(QStringLiteral(".png")));
    QFile saved(album.filePath(files.first()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), pngBytes());
    QCOMPARE(server.requests().size(), 1);
    // The request must go out without the login header, as a photo URL may lead to any host.
    QVERIFY(!server.requests().first().hasHeader("Authorization"));
}

void PhotoSaverTest::twoSavedPhotosKeepTwoFiles()
{
    FakeServer server;
    server.on("GET", "/uploads/*", FakeResponse::bytes("\xFF\xD8\xFF\xE0jpegdata", "image/jpeg"));
    QTemporaryDir album;
    FakePhotoAlbum photoAlbum;
    photoAlbum.folder = album.path();
    DesktopPhotoSaver saver(&photoAlbum);
    filestest::run(saver.savePhoto(server.url("/uploads/1.jpg").toString()));
    filestest::run(saver.savePhoto(server.url("/uploads/2.jpg").toString()));
    // Two URLs but three saves give three files: neither the URL nor equal content may decide the
    // file name, or an earlier photo would be overwritten.
    filestest::run(saver.savePhoto(server.url("/uploads/1.jpg").toString())); // the same photo again
    QCOMPARE(QDir(album.path()).entryList(QDir::Files).size(), 3);
}

void PhotoSaverTest::failures_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty body") << FakeResponse::bytes({}, "image/jpeg") << "下载的文件为空";
    QTest::newRow("not found") << FakeResponse::text("no such file", 404) << "服务器响应异常(404)";
    // The msg field in the body is not shown; the text is built from the status code alone, as for
    // the 404 above.
    QTest::newRow("server error with msg") << FakeResponse::json(R"({"code":500,"msg":"磁盘错误"})", 500)
                                           << "服务器响应异常(500)";
    QTest::newRow("dropped") << FakeResponse::drop() << "无法连接服务器，请检查网络或服务器状态";
    // The server takes the request and stays silent, so this row ends through the short second
    // timeout set in the test.
    QTest::newRow("silent server") << FakeResponse::hang() << "服务器响应超时，请重试";
}

void PhotoSaverTest::failures()
{
    QFETCH(FakeResponse, response);
    QFETCH(QString, message);
    FakeServer server;
    server.on("GET", "/uploads/a.jpg", response);
    QTemporaryDir album;
    FakePhotoAlbum photoAlbum;
    photoAlbum.folder = album.path();
    DesktopPhotoSaver saver(&photoAlbum);
    // In milliseconds: the first value limits connecting, the second the wait for the response.
    // 300 keeps the silent row quick.
    saver.setTimeouts(2000, 300);
    QCOMPARE(filestest::failure(saver.savePhoto(server.url("/uploads/a.jpg").toString())), message);
    // No failure may leave an empty or partial file in the album.
    QVERIFY(QDir(album.path()).entryList(QDir::Files).isEmpty());
}

void PhotoSaverTest::connectTimeout()
{
    NeverAcceptingPort port;
    // Skipped where the system does not allow a connection to be held half open, since the timeout
    // could then not be provoked.
    if (!port.isValid())
        QSKIP("cannot hold a connection in the SYN stage here");
    // Needs no folder, because the attempt ends before there is anything to write.
    FakePhotoAlbum photoAlbum;
    DesktopPhotoSaver saver(&photoAlbum);
    // The limits are swapped in size compared with failures(), so the connect limit is the one
    // that expires first.
    saver.setTimeouts(300, 5000);
    const QString url = QStringLiteral("http://127.0.0.1:%1/uploads/a.jpg").arg(port.port());
    QCOMPARE(filestest::failure(saver.savePhoto(url)), QStringLiteral("连接超时，请检查网络"));
}

void PhotoSaverTest::untrustedCertificate()
{
    FakeServer::Options options;
    // The server's certificate is not one the client trusts, so the handshake must fail before the
    // image is sent.
    options.tls = true;
    FakeServer server(options);
    server.on("GET", "/a.png", FakeResponse::bytes(pngBytes(), "image/png"));
    QTemporaryDir album;
    FakePhotoAlbum photoAlbum;
    photoAlbum.folder = album.path();
    DesktopPhotoSaver saver(&photoAlbum);
    QCOMPARE(filestest::failure(saver.savePhoto(server.url("/a.png").toString())), QStringLiteral("SSL证书验证失败"));
    QVERIFY(QDir(album.path()).entryList(QDir::Files).isEmpty());
}

void PhotoSaverTest::unsetSaverFailsWithStartupText()
{
    PhotoSaver holder;
    QVERIFY(!holder.isSet());
    try {
        holder.instance();
        QFAIL("expected a failure");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("PhotoSaver not initialized. Call PhotoSaver.init() in main."));
    }
    // An album that cannot take the photo is a failure, not a success text.
    FakeServer server;
    server.on("GET", "/a.png", FakeResponse::bytes(pngBytes(), "image/png"));
    // The download succeeds here, so the error text can only come from the step that writes to the
    // album.
    FakePhotoAlbum broken; // no folder: writing fails
    DesktopPhotoSaver saver(&broken);
    QCOMPARE(filestest::failure(saver.savePhoto(server.url("/a.png").toString())), QStringLiteral("无法写入相册"));
}

void PhotoSaverTest::namesCarryTheImageType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ext");
    QTest::newRow("png") << pngBytes() << ".png";
    // The length is given because the data holds a zero byte; without it the array would end after
    // the first four bytes.
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << ".jpg";
    // Bytes of no known image type fall back to .jpg, so the name always has an extension.
    QTest::newRow("unknown") << QByteArray("????") << ".jpg";
}

void PhotoSaverTest::namesCarryTheImageType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, ext);
    // Gives the prefix by hand: 14 December 2026, 09:30:05.123 becomes 20261214_093005_123.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 30, 5, 123));
    const QString a = uniquePhotoName(bytes, now);
    // Same bytes and same time on purpose: only the part after the prefix can keep the two names
    // apart.
    const QString b = uniquePhotoName(bytes, now);
    QVERIFY(a.startsWith(QStringLiteral("IMG_20261214_093005_123_")));
    QVERIFY(a.endsWith(ext));
    QVERIFY(a != b); // same millisecond, still two names
}

VARDELO_TEST_MAIN(PhotoSaverTest)
#include "photo_saver_test.moc"
