// The photo editing branch: what it lists and its empty texts, opening a photo in the editor,
// each finish saved as a new "EDIT_" photo with the opened file left as it was, leaving the
// editor (asked after changes), album photos fetched in full first, and a failed save.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "program/routes.h"
#include "core/spawn.h"
#include "features/camera/editor/crop_rotate_tool.h"
#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/editor_widgets.h"
#include "features/camera/editor/image_editor.h"
#include "features/camera/pages/edit/photo_edit_page.h"
#include "features/camera/services/album_feed.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/theme/accent.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/media_grid.h"
#include "features/camera/widgets/source_segments.h"
#include "support/fake_device_album.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace photoeditpage {

// Drives the editing branch the way a user would. The helpers build on each other: seed() first,
// since the list is not expected to follow later library changes, then open(), tap(), editor() and
// finish(). Those that can time out hand back null or false, so the calling test has to check them
// before going on.
struct EditWorld : testsupport::PageWorld {
    FakeDeviceAlbum album;

    explicit EditWorld(bool withAlbum = false)
    {
        // Set before start(), so the app finds the fake album in place when it comes up.
        if (withAlbum)
            platform.platform.deviceAlbum = &album;
        start({.role = u"driver"_s, .routes = cameraTestRoutes(), .size = QSize(900, 720)});
    }
    ~EditWorld()
    {
        // C++ destroys `album` before the base class destructor runs, while the platform still
        // holds its address. Stopping here ends the app while that pointer is still good.
        album.release();
        stop();
    }

    CaptureFlow& flow() const { return CameraServices::of(*app).captureFlow(); }
    // A photo (or a video: any bytes) in the library, dated `minutesAgo` before now.
    QString seed(const QString& name, int minutesAgo = 0)
    {
        const QString path = flow().libraryDir() + u'/' + name;
        // The 120 × 80 size matters to the tests: one quarter turn has to come out as 80 × 120.
        writeFile(path, name.endsWith(u".jpg") ? encodedImage(QSize(120, 80)) : QByteArray("video"));
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        // setFileTime() needs an open file, and ReadWrite opens it without truncating the bytes
        // just written. With `minutesAgo` 3 the file is dated 180 seconds back.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
        return path;
    }
    QStringList edits() const
    {
        // Read from the disk on each call, so it counts what was really written. The names come
        // sorted, and with a single edit first() is that edit.
        return QDir(flow().libraryDir()).entryList({u"EDIT_*.jpg"_s}, QDir::Files);
    }

    // The branch, its first list in.
    PhotoEditPage* open()
    {
        router->go(u"/camera/edit"_s);
        auto* page = qobject_cast<PhotoEditPage*>(router->branchNavigation()->branchPage(3));
        // Body 0 means the first list is still on its way; the tests meet 1 for the grid and 2 for
        // the empty text. A wrong page type or a timeout gives null.
        if (!page || !waitUntil([page] { return page->bodyIndex() != 0; }) || !settle())
            return nullptr;
        return page;
    }
    void tap(PhotoEditPage* page, const MediaItem& item)
    {
        const QRect tile = page->grid()->tileRect(item);
        // QVERIFY leaves just this helper, not the test that called it. The caller notices a
        // missed tap when editor() then returns null.
        QVERIFY(!tile.isEmpty());
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, tile.center());
    }
    // The editor on top, once its picture is in.
    ImageEditor* editor()
    {
        // The editor sits inside a page frame, so both casts have to succeed. Decoding takes time,
        // hence the 10 seconds; null covers a wrong page as well as a picture that did not load.
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        auto* editor = frame ? qobject_cast<ImageEditor*>(frame->child()) : nullptr;
        return editor && waitUntil([editor] { return editor->isLoaded(); }, 10000) ? editor : nullptr;
    }
    // Looks at the type of the current page alone, so unlike editor() it is also true while the
    // picture is still loading.
    bool editorOpen() const { return qobject_cast<CameraPageFrame*>(router->currentPage()) != nullptr; }
    // "完成", and the save it leads to.
    bool finish(ImageEditor* editor)
    {
        // Counted before the click, because isSaving() is also false before a save has begun.
        // Waiting for the count to grow, say from 1 to 2 on a second finish, proves that this
        // click wrote a file.
        const qsizetype before = edits().size();
        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorDone"_s), Qt::LeftButton);
        return waitUntil([&] { return !editor->isSaving() && edits().size() > before; }, 10000);
    }
    ConfirmDialog* confirm() { return waitUntil([this] { return qobject_cast<ConfirmDialog*>(topEntry()) != nullptr; }) ? qobject_cast<ConfirmDialog*>(topEntry()) : nullptr; }
};

} // namespace photoeditpage

using namespace photoeditpage;

// Each test builds its own EditWorld, so exact counts of edits and snacks hold without cleaning
// up. Page and editor pointers are good for that world only.
class PhotoEditPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTexts_data()
    {
        QTest::addColumn<QStringList>("files");
        // `withAlbum` plugs in the fake album; `album` says whether the test switches to the
        // system source. The last row sets only the second, giving a source with nothing behind
        // it.
        QTest::addColumn<bool>("withAlbum");
        QTest::addColumn<bool>("album");
        QTest::addColumn<QString>("text");
        QTest::newRow("only videos") << QStringList{u"IMG_1.mp4"_s, u"IMG_2.mov"_s} << false << false
                                     << u"这里只有视频\n（照片编辑只处理照片）"_s;
        QTest::newRow("empty library") << QStringList{} << false << false << u"还没有照片\n先回取景页拍几张"_s;
        // The library does hold a photo here, so the empty text also shows that the album source
        // does not fall back to the app's own photos.
        QTest::newRow("empty album") << QStringList{u"IMG_1.jpg"_s} << true << true << u"这里没有可编辑的照片"_s;
        QTest::newRow("no album on this desktop") << QStringList{u"IMG_1.jpg"_s} << false << true
                                                  << u"这里没有可编辑的照片"_s;
    }
    void emptyTexts()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, withAlbum);
        QFETCH(bool, album);
        QFETCH(QString, text);
        EditWorld w(withAlbum);
        for (const QString& name : files)
            w.seed(name);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        if (album) {
            QTest::mouseClick(page->sources()->segment(AlbumSource::System), Qt::LeftButton);
            QCOMPARE(page->feed()->source(), AlbumSource::System);
            // The source changes with the click, but its list arrives later. The seeded photo had
            // the body at 1, so reaching 2 means the new, empty list is in.
            QVERIFY(w.waitUntil([&] { return page->bodyIndex() == 2; }));
        }
        QCOMPARE(page->emptyText(), text);
        QVERIFY(!page->grid()->isVisible());
        w.snapshot(u"photo_edit_empty_%1"_s.arg(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    // Photos only, under the hint; the two sources in order, no collages.
    void listsPhotos()
    {
        EditWorld w;
        // The ages fix the expected order, newest first: 1 minute (a), then 3 minutes (c), with
        // the video between them left out.
        w.seed(u"IMG_a.jpg"_s, 1);
        w.seed(u"IMG_b.mp4"_s, 2);
        w.seed(u"IMG_c.jpg"_s, 3);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->bodyIndex(), 1);
        QVERIFY(page->grid()->isVisible());
        QVERIFY(page->findChild<EditHint*>()->isVisible());
        QStringList names;
        for (const MediaGridModel::Row& row : page->grid()->gridModel()->rows())
            if (const auto* tiles = std::get_if<MediaGridModel::TileRow>(&row))
                for (const MediaItem& item : tiles->items)
                    names << item.name();
        QCOMPARE(names, (QStringList{u"IMG_a.jpg"_s, u"IMG_c.jpg"_s}));
        QVERIFY(page->sources()->segment(AlbumSource::App)->isChecked());
        QVERIFY(page->sources()->segment(AlbumSource::System));
        QVERIFY(!page->sources()->segment(AlbumSource::Collages));
    }

    // Each finish is a new "EDIT_" photo; the opened one stays as it was; the editor stays
    // open; closing it tells where the edit went. The list does not follow the library.
    void finishingSavesNewPhotos()
    {
        EditWorld w;
        const QString opened = w.seed(u"IMG_a.jpg"_s);
        // Taken before the editor opens, to be compared byte for byte after two finishes.
        const QByteArray before = fileBytes(opened);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        w.tap(page, page->feed()->items().first());
        ImageEditor* editor = w.editor();
        QVERIFY(editor);
        QCOMPARE(editor->file(), opened);
        QStringList tools;
        for (EditorButton* tool : editor->tools())
            tools << tool->text();
        QCOMPARE(tools, (QStringList{u"裁剪旋转"_s, u"涂画"_s, u"文字"_s}));

        QVERIFY(w.finish(editor));
        QCOMPARE(w.edits().size(), 1);
        QVERIFY(w.editorOpen());
        // Nothing changed since the first finish, yet a second file is expected rather than the
        // first one overwritten.
        QVERIFY(w.finish(editor));
        QCOMPARE(w.edits().size(), 2);
        QCOMPARE(fileBytes(opened), before);
        // Saving is silent while the editor is open; the message is due on closing.
        QVERIFY(w.snacks.isEmpty());

        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorClose"_s), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已另存一张到「我的照片」"_s));
        QVERIFY(!w.editorOpen());
        // The folder now holds three photos, but the feed still has the one it was loaded with.
        QCOMPARE(page->feed()->items().size(), 1);
    }

    // After a change, leaving asks first (also after a finish); "取消" stays.
    void leavingAfterChangesAsks()
    {
        EditWorld w;
        w.seed(u"IMG_a.jpg"_s);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        w.tap(page, page->feed()->items().first());
        ImageEditor* editor = w.editor();
        QVERIFY(editor);
        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorCropTool"_s), Qt::LeftButton);
        QTest::mouseClick(editor->cropTool()->findChild<QAbstractButton*>(u"cropRotate"_s), Qt::LeftButton);
        // Back inside the tool leaves the tool, not the editor.
        QVERIFY(w.router->back());
        QVERIFY(!editor->cropTool());
        QVERIFY(w.editorOpen());
        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorCropTool"_s), Qt::LeftButton);
        QTest::mouseClick(editor->cropTool()->findChild<QAbstractButton*>(u"cropRotate"_s), Qt::LeftButton);
        QTest::mouseClick(editor->cropTool()->findChild<QAbstractButton*>(u"cropDone"_s), Qt::LeftButton);
        QVERIFY(w.finish(editor));
        // Also proves that the turn abandoned with back() was dropped: one quarter turn makes 120
        // × 80 into 80 × 120, while two would have given 120 × 80 again.
        QImage saved(w.flow().libraryDir() + u'/' + w.edits().first());
        QCOMPARE(saved.size(), QSize(80, 120));

        // Escape and the close button are both tried, and both have to lead to the same question.
        QTest::keyClick(editor, Qt::Key_Escape);
        ConfirmDialog* dialog = w.confirm();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<QLabel*>().first()->text(), u"退出编辑器？"_s);
        QCOMPARE(dialog->confirmButton()->text(), u"确定"_s);
        QCOMPARE(dialog->cancelButton()->text(), u"取消"_s);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // The dialog must be gone first, or the next confirm() could pick up this old one instead
        // of a new one.
        QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
        QVERIFY(w.editorOpen());

        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorClose"_s), Qt::LeftButton);
        dialog = w.confirm();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已另存一张到「我的照片」"_s));
        QVERIFY(!w.editorOpen());
    }

    // The editor wears the section's accent, and a new accent recolours it at once.
    void editorFollowsTheAccent()
    {
        EditWorld w;
        w.seed(u"IMG_a.jpg"_s);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        w.tap(page, page->feed()->items().first());
        ImageEditor* editor = w.editor();
        QVERIFY(editor);
        const QColor gold = buildAppTheme(QColor::fromRgba(kDefaultAccentArgb)).scheme.primary;
        const QColor indigo = buildAppTheme(QColor::fromRgba(0xFF1565C0)).scheme.primary;
        QCOMPARE(editorThemeOf(editor).colors.accent, gold);
        const QColor bar = editorThemeOf(editor).colors.bar;
        // The selection runs as a task, so the new colour is waited for rather than read straight
        // away.
        spawn(editor, w.store->read(accentProvider).select(0xFF1565C0));
        QVERIFY(w.waitUntil([&] { return editorThemeOf(editor).colors.accent == indigo; }));
        // The accent must not tint the bar, which is why its colour was kept from before the
        // switch.
        QCOMPARE(editorThemeOf(editor).colors.bar, bar);
        QCOMPARE(mainEditorStyleOf(editor).background, canvasSurfaceOf(page));
    }

    // With no change made, back() has to leave without a question; a dialog holding the editor
    // open would make the wait below fail. settle() then gives a late file or snack the chance to
    // show up.
    void closingWithoutFinishing()
    {
        EditWorld w;
        w.seed(u"IMG_a.jpg"_s);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        w.tap(page, page->feed()->items().first());
        QVERIFY(w.editor());
        QVERIFY(w.router->back());
        QVERIFY(w.waitUntil([&] { return !w.editorOpen(); }));
        w.settle();
        QVERIFY(w.edits().isEmpty());
        QVERIFY(w.snacks.isEmpty());
    }

    // Videos get no tile to click, so edit() is called directly with an item made by hand.
    void videosAreRefused()
    {
        EditWorld w;
        const QString video = w.seed(u"IMG_b.mp4"_s);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        spawn(page, page->edit(MediaItem(video, true, QDateTime::currentDateTime())));
        QVERIFY(w.snackReads(u"视频不支持编辑"_s));
        QVERIFY(!w.editorOpen());
    }

    // An album photo opens on its full-size file; without one the editor stays shut.
    void albumPhotos_data()
    {
        QTest::addColumn<bool>("fullSize");
        QTest::newRow("full size at hand") << true;
        QTest::newRow("full size missing") << false;
    }
    void albumPhotos()
    {
        QFETCH(bool, fullSize);
        EditWorld w(true);
        w.album.entries = {FakeDeviceAlbum::entry(0)};
        // The file is written in both rows but registered with the album only in the first, so the
        // rows differ in nothing but whether the album can supply it.
        const QString full = writeFile(w.dataDir->filePath(u"album/full_0.jpg"_s), encodedImage(QSize(60, 40)));
        if (fullSize)
            w.album.fullFiles.insert(w.album.entries.first().id, full);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        QTest::mouseClick(page->sources()->segment(AlbumSource::System), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->bodyIndex() == 1; }));
        w.tap(page, page->feed()->items().first());
        if (fullSize) {
            ImageEditor* editor = w.editor();
            QVERIFY(editor);
            // The path must be the full-size file itself, which rules out a thumbnail or a copy.
            QCOMPARE(editor->file(), full);
        } else {
            QVERIFY(w.snackReads(u"原图加载失败：可能在 iCloud 或网络不可用"_s));
            // Lets anything still pending finish, so that an editor opening late or a dialog left
            // behind would be caught.
            w.settle();
            QVERIFY(!w.editorOpen());
            QVERIFY(!w.topEntry());
        }
    }

    // A save that fails says so at once, over the editor, and no success follows.
    void failedSave()
    {
        EditWorld w;
        w.seed(u"IMG_a.jpg"_s);
        PhotoEditPage* page = w.open();
        QVERIFY(page);
        w.tap(page, page->feed()->items().first());
        ImageEditor* editor = w.editor();
        QVERIFY(editor);
        const QString library = w.flow().libraryDir();
        // Done after the picture has loaded, so that the save fails and not the opening. A plain
        // file under the folder's name keeps the folder from being created again.
        QVERIFY(QDir(library).removeRecursively());
        writeFile(library, "not a folder");
        const QString message = u"无法创建文件夹：%1"_s.arg(QDir::toNativeSeparators(library));
        // Has to be set up before the click. Qt Test also fails the test if the warning does not
        // come, so this checks the log line too. The path is escaped because it may hold
        // characters with a meaning in a pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[PhotoEdit\\] 保存失败: "_s
                                                              + QRegularExpression::escape(message) + u'$'));
        // Clicked directly, since finish() waits for a new file and none can appear here.
        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorDone"_s), Qt::LeftButton);
        QVERIFY(w.snackReads(u"保存失败："_s + message, ColorRole::Danger));
        QVERIFY(w.editorOpen());
        QVERIFY(!editor->isSaving());

        // Clears the error message, so that the last check sees only what closing brings up.
        w.dropSnacks();
        QTest::mouseClick(editor->findChild<QAbstractButton*>(u"editorClose"_s), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return !w.editorOpen(); }));
        w.settle();
        QVERIFY(w.snacks.isEmpty());
    }
};

// The class with Q_OBJECT lives in a source file, so the moc output has to be included after it;
// without that its meta-object would be undefined at link time.
VARDELO_TEST_MAIN(PhotoEditPageTest)
#include "photo_edit_page_test.moc"
