// Collages turned into files: drafts, the JPEG render, video composing and the two save flows.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/app_error.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/collage_painter.h"
#include "features/camera/services/collage_save_flow.h"
#include "features/camera/services/collage_service.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Photos in the library: one colour each, landscape like a camera's.
QList<MediaItem> seedPhotos(CameraWorld& world, int count)
{
    QList<MediaItem> items;
    // The photos go into the library folder that the flow itself reports, so they lie where this
    // world's own photos would.
    const QString dir = CameraServices::of(*world.app).captureFlow().libraryDir();
    for (int i = 0; i < count; ++i) {
        // The index becomes the last digit of the time in the name, so names stay distinct and in
        // order. The 4 : 3 size is what decodesEachCell relies on when it expects 100 by 75.
        const QString path = writeFile(QDir(dir).filePath(u"IMG_2026010112000%1_000.jpg"_s.arg(i)),
                                       encodedImage(QSize(160, 120), QColor(40 * i, 90, 200)));
        items.append(MediaItem(path, false, QDateTime::currentDateTime()));
    }
    return items;
}

// A job for a new collage, as editing is left unset. Tests that overwrite an existing one set it
// afterwards.
CollageJob jobOf(const QList<MediaItem>& items, CollageLayout layout = CollageLayout::Grid4)
{
    CollageJob job;
    job.layout = layout;
    // The outer spaces are deliberate: the draft must keep them as typed.
    job.title = u" 3号采区 "_s;
    job.reporter = u"王师傅"_s;
    job.note = u"第一行\n第二行"_s;
    job.items = items;
    return job;
}

QStringList collageFiles(CameraWorld& world)
{
    // Sorting by name puts a picture before its draft, since "x.jpg" is a prefix of "x.jpg.json".
    // The tests rely on this when they take entry 0 as the picture.
    return QDir(CameraServices::of(*world.app).captureFlow().collageDir()).entryList(QDir::Files, QDir::Name);
}

// Blocks until the coroutine has finished, so a test can check files right after the call. The
// callback answers whether the page is still shown; with false the flow ends without a notice.
std::optional<CollageNotice> generateImage(CameraWorld& world, const CollageJob& job, bool shown = true)
{
    return QCoro::waitFor(CollageSaveFlow::generateImage(world.app.get(), job, [shown] { return shown; }));
}

// The index points into the job's items and names the one that plays as video; the rest are drawn
// as still pictures.
std::optional<CollageNotice> generateVideo(CameraWorld& world, const CollageJob& job, int videoIndex)
{
    return QCoro::waitFor(CollageSaveFlow::generateVideo(world.app.get(), job, videoIndex, [] { return true; }));
}

ChannelValue at(const ChannelMap& map, const QString& key)
{
    // A missing key becomes an empty value, so the check on it fails with a readable difference
    // instead of following a null pointer.
    const ChannelValue* value = map.find(key);
    return value ? *value : ChannelValue();
}

Json parsed(const QByteArray& bytes)
{
    // Text that is not JSON throws here, so this is for input a test knows to be well formed.
    // Broken drafts go through readDraft() instead.
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

} // namespace

// Each test builds its own CameraWorld, so files, services and canned channel answers are not
// shared between tests. The save flows are run to their end, then judged by the notice returned,
// the files on disk and, for videos, the arguments recorded on the channel.
class CollageServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix how strict reading is. A missing text reads as empty, but a text of the wrong
    // type, or an unknown or missing layout, rejects the whole draft. In sources a wrong container
    // rejects the draft too, while single entries that are not strings are only dropped.
    void draftFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("read"); // layout|title|reporter|note|sources, or "-"
        QTest::newRow("whole") << uR"({"v":1,"layout":"grid6","title":"日报","reporter":"王","note":"a\nb","sources":["/p/1.jpg"]})"_s
                               << u"grid6|日报|王|a\nb|/p/1.jpg"_s;
        QTest::newRow("no layout") << uR"({"title":"日报"})"_s << u"-"_s;
        QTest::newRow("grid5") << uR"({"layout":"grid5"})"_s << u"-"_s;
        // The label shown to users is not accepted as a layout; drafts hold the internal name.
        QTest::newRow("layout label") << uR"({"layout":"四格"})"_s << u"-"_s;
        QTest::newRow("title a number") << uR"({"layout":"grid2","title":3})"_s << u"-"_s;
        QTest::newRow("reporter null") << uR"({"layout":"grid2","reporter":null})"_s << u"-"_s;
        QTest::newRow("sources not a list") << uR"({"layout":"grid2","sources":"/p/1.jpg"})"_s << u"-"_s;
        // The version is not checked on reading: even a string in its place does no harm.
        QTest::newRow("only a layout, v ignored") << uR"({"v":"x","layout":"grid9"})"_s << u"grid9||||"_s;
        QTest::newRow("sources: strings kept in order")
            << uR"({"layout":"grid4","sources":["/p/a.jpg",1,null,"/p/b.mp4"]})"_s << u"grid4||||/p/a.jpg,/p/b.mp4"_s;
    }
    void draftFromJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, read);
        const std::optional<CollageDraft> draft = CollageDraft::fromJson(parsed(json.toUtf8()));
        // Flattening the draft to one string lets a row state all fields at once, with "-" for a
        // rejected draft. A draft with only a layout reads as "grid9||||".
        const QString shown = draft ? QStringList{collageLayoutName(draft->layout), draft->title, draft->reporter,
                                                  draft->note, draft->sources.join(u',')}
                                          .join(u'|')
                                    : u"-"_s;
        QCOMPARE(shown, read);
    }

    void draftFiles()
    {
        CameraWorld world;
        const QString collage = world.dir.filePath(u"collage/IMG_20260101120000_123.jpg"_s);
        // The suffix is added to the complete file name, so a picture and a video with the same
        // stem have separate drafts.
        QCOMPARE(CollageService::draftFileOf(collage), collage + u".json"_s);
        QVERIFY(!CollageService::readDraft(collage)); // none yet

        CollageDraft draft;
        draft.layout = CollageLayout::Grid6;
        // Outer spaces, an empty line and quotation marks must all survive the round trip through
        // JSON.
        draft.title = u"  日报 "_s;
        draft.reporter = u"王师傅"_s;
        draft.note = u"第一行\n\n第三行 \"引号\""_s;
        draft.sources = {u"/data/photos/IMG_1.jpg"_s, u"/data/photos/IMG_2.mp4"_s};
        CollageService::writeDraft(collage, draft);
        const Json written = parsed(fileBytes(collage + u".json"_s));
        QStringList keys;
        for (const auto& [key, value] : written.items())
            keys.append(QString::fromStdString(key));
        // The expected order is not alphabetical, so this also checks that Json keeps the order in
        // which keys were inserted.
        QCOMPARE(keys, (QStringList{u"v"_s, u"layout"_s, u"title"_s, u"reporter"_s, u"note"_s, u"sources"_s}));
        QCOMPARE(written.at("v").get<int>(), 1);
        QCOMPARE(CollageService::readDraft(collage), draft);

        // A new draft replaces the old one whole.
        draft.note.clear();
        // With the note emptied and a source removed, the second draft is shorter than the first.
        // If the file were not cut to the new length, old bytes would remain at its end and
        // reading would fail.
        draft.sources.removeLast();
        CollageService::writeDraft(collage, draft);
        QCOMPARE(CollageService::readDraft(collage), draft);

        // Unreadable drafts read as nothing.
        for (const QByteArray& bad : {QByteArray("[1,2]"), QByteArray("{\"layout\":"), QByteArray("\"grid4\"")}) {
            // The three cases differ: a list is valid JSON but no object, the second text is cut
            // off in the middle, and the third is a bare string that happens to be a layout's
            // name.
            writeFile(collage + u".json"_s, bad);
            QVERIFY2(!CollageService::readDraft(collage), bad.constData());
        }
        // A draft that cannot be written is let be.
        CollageService::writeDraft(writeFile(world.dir.filePath(u"a-file"_s), "x") + u"/x.jpg"_s, draft);
    }

    void logoIsTheColourBrandMark()
    {
        CameraWorld world;
        BrandLogos& logos = CameraServices::of(*world.app).logos();
        QCOMPARE(logos.colourPath(), QString::fromLatin1(BrandLogos::kColourPath));
        const QImage logo = logos.colour();
        QVERIFY(!logo.isNull());
        // Equal cache keys mean that both calls returned the same shared pixels, not just equal
        // ones. The painter needs this, as a separately loaded logo would count as a change.
        QVERIFY(logo.cacheKey() == logos.colour().cacheKey()); // loaded once

        // A logo that cannot be loaded is not kept: the next call tries again.
        const QString path = world.dir.filePath(u"logo.png"_s);
        // A new path must also drop the logo already loaded, otherwise the next line would still
        // get the old image.
        logos.setColourPath(path);
        QVERIFY(logos.colour().isNull());
        writeFile(path, encodedImage(QSize(40, 20), Qt::darkRed, "png"));
        QCOMPARE(logos.colour().size(), QSize(40, 20));
        // Another context keeps its own.
        CameraWorld other;
        // The first world's path was changed above. The second must still load the default logo,
        // so neither path nor cached image may be global.
        QCOMPARE(CameraServices::of(*other.app).logos().colour().size(), logo.size());
    }

    // One cell for each way a picture can be present or absent: a photo, a video with a thumbnail,
    // a video without one, a broken file, a missing file and a cell with no item. The result has
    // to stay aligned with the cells, so failures leave a null image in place and are not skipped.
    void decodesEachCell()
    {
        CameraWorld world;
        QList<MediaItem> items = seedPhotos(world, 1);
        const QString thumb = writeFile(world.dir.filePath(u"thumbs/v.mp4.jpg"_s), encodedImage(QSize(90, 160), Qt::green));
        items.append(MediaItem(world.dir.filePath(u"v.mp4"_s), true, {}, {.thumb = thumb}));
        items.append(MediaItem(world.dir.filePath(u"w.mp4"_s), true, {})); // no thumbnail
        items.append(MediaItem(writeFile(world.dir.filePath(u"broken.jpg"_s), "not a picture"), false, {}));
        items.append(MediaItem(world.dir.filePath(u"gone.jpg"_s), false, {}));
        const QList<QImage> images = QCoro::waitFor(CollageService::decodeFor(CollageLayout::Grid6, items, 100));
        QCOMPARE(images.size(), 6);
        QCOMPARE(images[0].size(), QSize(100, 75));
        // The width is brought to the 100 asked for even when that enlarges: 90 by 160 becomes 100
        // by 177.8, rounded to 178.
        QCOMPARE(images[1].size(), QSize(100, 178)); // the video's thumbnail
        for (int i = 2; i < 6; ++i)
            QVERIFY2(images[i].isNull(), qPrintable(QString::number(i)));
    }

    void newCollageIsSavedInTheAppOnly()
    {
        CameraWorld world;
        const QList<MediaItem> items = seedPhotos(world, 3);
        const int revision = CameraServices::of(*world.app).captureFlow().libraryRevision();
        // The notice holds the text, then whether it is an error, then whether it offers an
        // action. A copy that only failed to reach the phone's gallery still counts as success.
        QCOMPARE(generateImage(world, jobOf(items)),
                 (CollageNotice{u"已保存到 App（相册没存上）"_s, false, true}));
        const QStringList files = collageFiles(world);
        // One collage makes two files, the picture and its draft.
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].startsWith(u"IMG_"_s) && files[0].endsWith(u".jpg"_s));
        QCOMPARE(files[1], files[0] + u".json"_s);
        // The revision has to rise so that views of the library know to reload; by how much is
        // left open.
        QVERIFY(CameraServices::of(*world.app).captureFlow().libraryRevision() > revision);

        const QString path = QDir(CameraServices::of(*world.app).captureFlow().collageDir()).filePath(files[0]);
        const QImage jpeg = QImage::fromData(fileBytes(path), "JPEG");
        // Null images will do here, since the height depends on the layout, the texts and the logo
        // but not on the photos.
        const CollageSpec spec{CollageLayout::Grid4, u" 3号采区 "_s, u"王师傅"_s, u"第一行\n第二行"_s, QList<QImage>(4)};
        QCOMPARE(jpeg.size(), QSize(1440, qRound(collageHeight(spec, CameraServices::of(*world.app).logos().colour(), 1440))));
        // The fourth cell has no photo.
        const QList<QRectF> cells = layoutCollage(jpeg.size(), spec, CameraServices::of(*world.app).logos().colour()).cells;
        // Three photos in four cells leave the last one empty. JPEG is lossy, so the grey may be
        // off by a few levels.
        const QColor empty = jpeg.pixelColor(cells[3].center().toPoint());
        QVERIFY2(std::abs(empty.red() - 0xE9) < 4 && std::abs(empty.blue() - 0xEF) < 4, qPrintable(empty.name()));

        CollageDraft expected = jobOf(items).draft();
        // The draft has to equal the job's own, spaces in the title included, so that editing the
        // collage again starts from what was typed.
        QCOMPARE(CollageService::readDraft(path), expected);
        QCOMPARE(expected.title, u" 3号采区 "_s); // as typed
    }

    void regeneratingAnEditedJpegOverwritesIt()
    {
        CameraWorld world;
        const QList<MediaItem> items = seedPhotos(world, 2);
        // Besides creating the collage to edit, this checks that a notice came back; an empty one
        // would mean that the flow had stopped early.
        QVERIFY(generateImage(world, jobOf(items)));
        const QString first = QDir(CameraServices::of(*world.app).captureFlow().collageDir()).filePath(collageFiles(world)[0]);
        const QByteArray before = fileBytes(first);

        CollageJob job = jobOf(items, CollageLayout::Grid2);
        job.title = u"改过的标题"_s;
        job.editing = first; // the collage being edited
        QCOMPARE(generateImage(world, job), (CollageNotice{u"已更新原来那张"_s, false, true}));
        // Still one picture and one draft: the edited file was replaced and no second collage was
        // added.
        QCOMPARE(collageFiles(world).size(), 2);
        QVERIFY(fileBytes(first) != before);
        QCOMPARE(CollageService::readDraft(first)->title, u"改过的标题"_s);
        QCOMPARE(CollageService::readDraft(first)->layout, CollageLayout::Grid2);

        // Editing a video collage and now without video: a new picture, the video left alone.
        job.editing = world.dir.filePath(u"IMG_1.mp4"_s);
        QCOMPARE(generateImage(world, job)->text, u"已保存到 App（相册没存上）"_s);
        // Two collages now, each with its draft. The edited path is an .mp4, which a picture must
        // not overwrite, so a new name was chosen.
        QCOMPARE(collageFiles(world).size(), 4);
    }

    void undecodablePhotoStillGivesACollage()
    {
        CameraWorld world;
        // The file exists but holds no image. Its cell is left empty and the render still has to
        // deliver a full JPEG at the usual width of 1440.
        QList<MediaItem> items{MediaItem(writeFile(world.dir.filePath(u"bad.jpg"_s), "garbage"), false, {})};
        const std::optional<QByteArray> bytes = QCoro::waitFor(
            CollageService::render(items, CollageLayout::Grid2, {}, {}, {}, CameraServices::of(*world.app).logos().colour()));
        QVERIFY(bytes);
        QCOMPARE(QImage::fromData(*bytes, "JPEG").width(), 1440);
    }

    void pageGoneMeanwhileStopsSilently()
    {
        CameraWorld world;
        // The page is reported as gone, so there is no notice, and the next check makes sure that
        // neither picture nor draft was left behind.
        QCOMPARE(generateImage(world, jobOf(seedPhotos(world, 1)), false), std::nullopt);
        QVERIFY(collageFiles(world).isEmpty());
    }

    void saveFailureIsReported()
    {
        CameraWorld world;
        CollageJob job = jobOf(seedPhotos(world, 1));
        // A regular file stands where a folder is needed, so nothing can be created beneath it.
        // This makes the write fail without relying on permissions.
        job.editing = writeFile(world.dir.filePath(u"a-file"_s), "x") + u"/IMG_1.jpg"_s;
        const std::optional<CollageNotice> notice = generateImage(world, job);
        QVERIFY(notice && notice->error && !notice->showsAction);
        // Only the beginning is compared, as the rest of the message depends on the temporary
        // folder.
        QVERIFY2(notice->text.startsWith(u"保存失败：无法写入文件："_s), qPrintable(notice->text));
    }

    void videoCollageGoesToTheNativeComposer()
    {
        CameraWorld world;
        // Eight photos and the video put in front of them fill the nine cells, with the video at
        // index 0.
        QList<MediaItem> items = seedPhotos(world, 8);
        const QString video = writeFile(world.dir.filePath(u"VID.mp4"_s), "movie");
        items.prepend(MediaItem(video, true, {})); // no aspect known: 3 : 4
        // The answer has to be registered before the flow runs. No video is really composed; the
        // test looks at what was sent to the composer.
        world.channel.answer(u"composeCollageVideo"_s, ChannelMap{{u"path"_s, u"/out.mp4"_s}});
        const int revision = CameraServices::of(*world.app).captureFlow().libraryRevision();
        QCOMPARE(generateVideo(world, jobOf(items, CollageLayout::Grid9), 0),
                 (CollageNotice{u"视频已保存到 App（相册没存上）"_s, false, true}));
        QVERIFY(CameraServices::of(*world.app).captureFlow().libraryRevision() > revision);

        QCOMPARE(world.channel.count(u"composeCollageVideo"_s), 1);
        const ChannelMap args = world.channel.argumentsOf(u"composeCollageVideo"_s)[0].toMap();
        const QString out = at(args, u"outPath"_s).toText();
        // A video collage is written to the library folder itself, whereas picture collages go to
        // the collage folder.
        QCOMPARE(QFileInfo(out).path(), CameraServices::of(*world.app).captureFlow().libraryDir());
        QVERIFY(out.endsWith(u".mp4"_s));
        QCOMPARE(at(args, u"videoPath"_s).toText(), video);
        QCOMPARE(at(args, u"width"_s).toInt(), 1080);
        // The corner radius is sent in pixels, 0.02 of the width or 21.6 here.
        QCOMPARE(at(args, u"radiusPx"_s).toDouble(), 0.02 * 1080);
        const CollageSpec spec{CollageLayout::Grid9, u" 3号采区 "_s, u"王师傅"_s, u"第一行\n第二行"_s, QList<QImage>(9)};
        const double height = collageHeight(spec, CameraServices::of(*world.app).logos().colour(), 1080);
        QCOMPARE(at(args, u"height"_s).toInt(), qRound(height));
        // Left, top, right and bottom as fractions of the canvas. Without a known aspect the video
        // takes the whole cell, so the right edge is 0.045 + 0.294 = 0.339.
        const ChannelList rect = at(args, u"contentRect"_s).toList();
        QCOMPARE(rect.size(), 4);
        const QRectF cell = layoutCollage(QSizeF(1080, height), spec, CameraServices::of(*world.app).logos().colour()).cells[0];
        QVERIFY(std::abs(rect[0].toDouble() - 0.045) < 1e-9);
        QVERIFY(std::abs(rect[2].toDouble() - 0.339) < 1e-9);
        QVERIFY(std::abs(rect[1].toDouble() - cell.top() / height) < 1e-9);
        // The fractions are taken from the exact height, although the height sent beside them is
        // rounded to whole pixels.
        QVERIFY(std::abs(rect[3].toDouble() - cell.bottom() / height) < 1e-9);

        // The base layer: 1080 wide, the video's cell plain grey, the photos drawn.
        const QImage base = QImage::fromData(at(args, u"baseLayerPng"_s).toBytes(), "PNG");
        QCOMPARE(base.size(), QSize(1080, qRound(height)));
        QCOMPARE(base.pixel(cell.center().toPoint()) | 0xFF000000, 0xFFE9EBEF);
        // A cell is 317.52 wide and the gap 15.12, so moving right by 332 pixels ends at the
        // centre of the next cell, where a photo has to cover the grey.
        QVERIFY((base.pixel(cell.center().toPoint() + QPoint(int(cell.width() + 15), 0)) | 0xFF000000) != 0xFFE9EBEF);

        QCOMPARE(CollageService::readDraft(out), jobOf(items, CollageLayout::Grid9).draft());
    }

    void editedVideoCollageIsOverwritten()
    {
        CameraWorld world;
        QList<MediaItem> items = seedPhotos(world, 1);
        const QString thumb = writeFile(world.dir.filePath(u"t.jpg"_s), encodedImage(QSize(160, 90), Qt::green));
        // Here the aspect is known, so the cell must be letterboxed for the video and not filled
        // as in the test above.
        items.append(MediaItem(world.dir.filePath(u"VID.mp4"_s), true, {}, {.thumb = thumb, .videoAspect = 16.0 / 9}));
        // An empty answer counts as success as well; the flow does not need a path in return.
        world.channel.answer(u"composeCollageVideo"_s, ChannelValue());
        CollageJob job = jobOf(items, CollageLayout::Grid2);
        // The upper-case extension shows that the check for a video ignores case. Without that the
        // collage would get a new name and not replace the old one.
        job.editing = world.dir.filePath(u"collage/IMG_1.MP4"_s);
        QVERIFY(generateVideo(world, job, 1));
        const ChannelMap args = world.channel.argumentsOf(u"composeCollageVideo"_s)[0].toMap();
        QCOMPARE(at(args, u"outPath"_s).toText(), *job.editing);
        // A 16 : 9 video is letterboxed in its cell.
        const ChannelList rect = at(args, u"contentRect"_s).toList();
        // The video takes the cell's full width, 0.448 * 1080 = 483.84, and a height of 272.16.
        const double width = (rect[2].toDouble() - rect[0].toDouble()) * 1080;
        const double height = (rect[3].toDouble() - rect[1].toDouble()) * at(args, u"height"_s).toDouble();
        // The tolerance is wider here because the height sent is rounded while the fractions come
        // from the exact one, which shifts the ratio slightly.
        QVERIFY(std::abs(width / height - 16.0 / 9) < 1e-3);
        QVERIFY(std::abs(width - 0.448 * 1080) < 1e-6);
    }

    // Two different causes must lead to the same notice: a platform that has no composer, and a
    // composer that reports an error.
    void videoCollageFails_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("the desktop: no native composer") << true;
        QTest::newRow("the composer fails") << false;
    }
    void videoCollageFails()
    {
        QFETCH(bool, desktop);
        CameraWorld world(!desktop);
        // The failure is set up for both rows. Its own message does not appear in the notice,
        // which gives general advice instead.
        world.channel.fail(u"composeCollageVideo"_s, u"视频太长"_s);
        QList<MediaItem> items = seedPhotos(world, 1);
        items.append(MediaItem(world.dir.filePath(u"VID.mp4"_s), true, {}));
        QCOMPARE(generateVideo(world, jobOf(items, CollageLayout::Grid2), 1),
                 (CollageNotice{u"视频生成失败，换一段短一点的再试"_s, true, false}));
        // A failed video must leave neither a file nor a draft in the collage folder.
        QVERIFY(collageFiles(world).isEmpty());
    }
};

VARDELO_TEST_MAIN(CollageServiceTest)
#include "collage_service_test.moc"
