#include "support/fake_platform.h"
#include "support/service_world.h"
#include "support/test_main.h"

#include "core/app_error.h"
#include "features/camera/services/system_album.h"
#include "files/files_helpers.h"
#include "pages/photos/photo_grid.h"
#include "services/app_context.h"
#include "services/download_service.h"
#include "utils/durable_file.h"
#include "widgets/video_preview_page.h"

#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

enum class Maker { PhotoCache, VideoPreview, AlbumThumbnails, DownloadSpool };

constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
// What Qt reports of a folder: the owner's bits and the user's (the same person here).
QFileDevice::Permissions modeOf(const QString& path)
{
    return QFileInfo(path).permissions();
}

// Another user than this one and the system: "nobody" on Debian.
constexpr uint kOtherUser = 65534;

// Paths given away where this test cannot change an owner (not root): the owner check is told.
QSet<QString>& fakedForeign()
{
    static QSet<QString> paths;
    return paths;
}

// Hands `path` (the entry itself, a link not followed) to another user.
void giveAway(const QString& path)
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0) {
        QVERIFY(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0);
        return;
    }
#endif
    fakedForeign().insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    setFolderOwnerProbe([](const QString& p) -> std::optional<uint> {
        if (fakedForeign().contains(QDir::cleanPath(p)))
            return kOtherUser;
        return std::nullopt;
    });
}

} // namespace

class PrivateFoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        fakedForeign().clear();
        setFolderOwnerProbe({});
    }
    void programFoldersAreTheUsersAlone_data();
    void programFoldersAreTheUsersAlone();
    void foreignFolderRefused_data();
    void foreignFolderRefused();
    void foreignTemporaryFolderStopsItsUsers();
};

void PrivateFoldersTest::programFoldersAreTheUsersAlone_data()
{
    QTest::addColumn<Maker>("maker");
    QTest::addColumn<bool>("existedWide"); // left 0755 by an older version
    const QList<QPair<const char*, Maker>> makers{{"photo cache", Maker::PhotoCache},
                                                  {"video preview", Maker::VideoPreview},
                                                  {"album thumbnails", Maker::AlbumThumbnails},
                                                  {"download spool", Maker::DownloadSpool}};
    for (const auto& [name, maker] : makers) {
        QTest::addRow("%s, new", name) << maker << false;
        QTest::addRow("%s, existing 0755", name) << maker << true;
    }
}

// Each folder is made by the program as it works (not by calling the helper), so a place that
// went back to QDir::mkpath shows here with the system's default 0755.
void PrivateFoldersTest::programFoldersAreTheUsersAlone()
{
    QFETCH(Maker, maker);
    QFETCH(bool, existedWide);
    testsupport::ServiceWorld world;
    AppContext& app = *world.env.ctx;
    const QString temp = app.tempDir();
    const QString folder = maker == Maker::PhotoCache        ? world.env.dir.path() + QStringLiteral("/photo_cache")
                           : maker == Maker::VideoPreview    ? temp
                           : maker == Maker::AlbumThumbnails ? temp + QStringLiteral("/sys_album_thumbs")
                                                             : temp + QStringLiteral("/downloads");
    QVERIFY(!QFileInfo::exists(folder));
    if (existedWide) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, kPrivate | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
    }

    switch (maker) {
    case Maker::PhotoCache: {
        // The cache is made by the first picture a list asks for.
        world.server.on("GET", "/uploads/p.png", FakeResponse::bytes("not a picture", "image/png"));
        PhotoImageLoader loader(&app.media());
        QSignalSpy done(&loader, &PhotoImageLoader::finished);
        loader.request(world.server.origin() + QStringLiteral("/uploads/p.png"), 50);
        QVERIFY(done.count() == 1 || done.wait());
        break;
    }
    case Maker::VideoPreview: {
        FakeUrlLauncher launcher;
        VideoPreviewPage page(QStringLiteral("https://h/v.mp4"), &launcher, nullptr, folder);
        QSignalSpy closed(&page, &VideoPreviewPage::closeRequested);
        page.show();
        QVERIFY(closed.count() == 1 || closed.wait());
        QCOMPARE(launcher.launched.size(), 1);
        break;
    }
    case Maker::AlbumThumbnails: {
        SystemAlbum album(&app);
        QCOMPARE(album.thumbDir(), folder);
        break;
    }
    case Maker::DownloadSpool:
        world.server.on("GET", "/api/f", FakeResponse::bytes("%PDF-1.4 x", "application/pdf"));
        filestest::failure(app.downloads().downloadBinaryGet(QStringLiteral("/f"), QStringLiteral("a.pdf")));
        QCOMPARE(world.server.count("GET", "/api/f"), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList()); // the spool file is gone
        break;
    }

    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QCOMPARE(modeOf(folder), kPrivate);
    // The program's temporary folder above it, made on the way, is no wider.
    if (folder.startsWith(temp + QLatin1Char('/')) && !existedWide)
        QCOMPARE(modeOf(temp), kPrivate);
}

void PrivateFoldersTest::foreignFolderRefused_data()
{
    QTest::addColumn<QString>("given");   // the entry another user holds
    QTest::addColumn<QString>("wanted");  // the folder the program asks for
    QTest::addColumn<QString>("refused"); // the folder the message names
    QTest::newRow("the folder itself") << "vardelo" << "vardelo" << "vardelo";
    QTest::newRow("a folder above it") << "vardelo" << "vardelo/capture" << "vardelo";
    QTest::newRow("a link to the user's own folder") << "link" << "link" << "link";
}

void PrivateFoldersTest::foreignFolderRefused()
{
    QFETCH(QString, given);
    QFETCH(QString, wanted);
    QFETCH(QString, refused);
    QTemporaryDir base;
    const QString root = base.path();
    QVERIFY(QDir(root).mkdir(QStringLiteral("vardelo")));
    QVERIFY(QDir(root).mkdir(QStringLiteral("mine")));
    const QFileDevice::Permissions wide = kPrivate | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(root + QStringLiteral("/vardelo"), wide));
    QVERIFY(QFile::link(root + QStringLiteral("/mine"), root + QStringLiteral("/link")));
    giveAway(root + QLatin1Char('/') + given);

    QString problem;
    QVERIFY(!makePrivateFolder(root + QLatin1Char('/') + wanted, &problem));
    QCOMPARE(problem, QStringLiteral("文件夹 %1 属于其他用户，为保护数据已拒绝使用")
                          .arg(QDir::toNativeSeparators(root + QLatin1Char('/') + refused)));
    // Nothing was made in it or changed about it.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/vardelo/capture")));
    QCOMPARE(modeOf(root + QStringLiteral("/vardelo")), wide);
    // The user's own folder beside it is still fine.
    QVERIFY(makePrivateFolder(root + QStringLiteral("/mine/sub"), &problem));
}

// A program-named folder in the shared temporary folder made by someone else first: the
// program's work that would put files there fails with the reason instead.
void PrivateFoldersTest::foreignTemporaryFolderStopsItsUsers()
{
    testsupport::ServiceWorld world;
    AppContext& app = *world.env.ctx;
    const QString temp = app.tempDir();
    QVERIFY(QDir().mkpath(temp));
    giveAway(temp);
    const QString message =
        QStringLiteral("文件夹 %1 属于其他用户，为保护数据已拒绝使用").arg(QDir::toNativeSeparators(temp));

    SystemAlbum album(&app);
    QString thrown;
    try {
        album.thumbDir();
    } catch (const AppError& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);

    world.server.on("GET", "/api/f", FakeResponse::bytes("%PDF-1.4 x", "application/pdf"));
    QCOMPARE(filestest::failure(app.downloads().downloadBinaryGet(QStringLiteral("/f"), QStringLiteral("a.pdf"))),
             QStringLiteral("下载失败：文件保存失败"));
    QCOMPARE(world.server.count("GET", "/api/f"), 0); // refused before anything was fetched
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

VARDELO_TEST_MAIN(PrivateFoldersTest)
#include "private_folders_test.moc"
