// The day-grouped media grid: layout, tiles and their marks, placeholders, taps, the ring and
// the next-page trigger.
#include "features/camera/theme/accent.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/media_grid.h"
#include "support/test_main.h"
#include "widgets/ui/busy_indicator.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace gridtest {

// Noon leaves room on both sides, so taking off a few seconds per item never crosses into another
// calendar day: 89 seconds back is 11:58:31, still 4 March.
const QDateTime kDay(QDate(2026, 3, 4), QTime(12, 0));

// Three upright stripes (blue, green, red) 600 × 200: a square cover shows only the green.
QString stripes(const QTemporaryDir& dir, const QString& name)
{
    QImage image(600, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 200, 200, Qt::blue);
    p.fillRect(200, 0, 200, 200, Qt::green);
    p.fillRect(400, 0, 200, 200, Qt::red);
    p.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// The file exists but holds plain text, so whatever its extension says, decoding must fail. QFile
// closes when the function returns, so the text is on disk before a caller uses the path.
QString junk(const QTemporaryDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write("not a picture");
    return f.fileName();
}

// A larger `i` is an older item: photo(f, 1, 2) is 3 March at 11:59:58. Counting `i` upwards
// therefore gives newest first.
MediaItem photo(const QString& file, int daysBack = 0, int i = 0)
{
    return MediaItem(file, false, kDay.addDays(-daysBack).addSecs(-i));
}

// Passing nullopt leaves the item without a thumbnail. The video file itself is never written by
// these tests, only its path is used.
MediaItem video(const QString& file, std::optional<QString> thumb, int daysBack = 0)
{
    MediaItem::Extras extras;
    extras.thumb = thumb;
    return MediaItem(file, true, kDay.addDays(-daysBack), extras);
}

// The suffix gives each item a path of its own ("a.png?0", "a.png?1"), so a lookup such as
// tileRect can tell them apart. Only the file without the suffix is on disk.
QList<MediaItem> many(const QString& file, int count, int daysBack = 0)
{
    QList<MediaItem> items;
    for (int i = 0; i < count; ++i)
        items << photo(file + u"?%1"_s.arg(i), daysBack, i);
    return items;
}

// A grid in the camera theme, shown at `size`, its pictures decoded.
struct GridWorld {
    // This must stay above `grid`: members are initialised in order of declaration, and the grid's
    // initialiser takes the address of the scope.
    CameraThemeScope scope{QColor::fromRgba(kDefaultAccentArgb)};
    MediaGrid* grid = new MediaGrid(&scope);

    // The grid sits at the scope's origin with the same size. That lets the tests use a rectangle
    // from tileRect directly as a position in a picture of the whole scope.
    explicit GridWorld(QSize size = {360, 640})
    {
        scope.resize(size);
        grid->setGeometry(QRect(QPoint(), size));
        scope.show();
    }
    // Paints once, so the tiles ask for their pictures, and waits for the decoding.
    void settle()
    {
        scope.grab();
        // By default a timeout here records the failure and returns from settle() only, so the
        // calling test still runs on with what has been decoded so far.
        QTRY_COMPARE_WITH_TIMEOUT(grid->images()->underWay(), 0, 5000);
        QCoreApplication::processEvents();
    }
    // Two grabs are needed: the one in settle() starts the decoding, this one shows the result.
    // Pixel reads in the tests treat widget coordinates as image coordinates, which holds at a
    // device pixel ratio of 1.
    QImage shot()
    {
        settle();
        return scope.grab().toImage();
    }
    // Computed on every call, because scrolling or a new set of days moves the tiles.
    QPoint centreOf(const MediaItem& item) const { return grid->tileRect(item).center(); }
};


// Each private slot is a test of its own, and a slot ending in _data supplies the rows for its
// namesake. Tests that need files declare the temporary directory before the GridWorld, so the
// window is destroyed before its files are.
class MediaGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        GridWorld w;
        // Four items on one day fill a row of three and start a second; the single older item
        // forces a second header.
        const QList<MediaItem> first = many(file, 4);
        const QList<MediaItem> second = many(file, 1, 1);
        w.grid->setBottomInset(90);
        w.grid->setDays(groupByDay(first + second));
        const auto& rows = w.grid->gridModel()->rows();
        QCOMPARE(rows.size(), 6); // header, 2 rows, header, 1 row, end space
        // The first header has less space above it (10) than one that follows another day's tiles
        // (18).
        QCOMPARE(std::get<MediaGridModel::Header>(rows[0]).top, 10);
        QCOMPARE(std::get<MediaGridModel::Header>(rows[3]).top, 18);
        QCOMPARE(std::get<MediaGridModel::EndSpace>(rows[5]).height, 90);

        // 12 px margins on both sides and two 8 px gaps leave 320 px for three tiles. Integer
        // division gives 106, and the 2 px left over go to no tile.
        const int tile = (360 - 24 - 16) / 3;
        QCOMPARE(w.grid->tileSize(), tile);
        const QRect a = w.grid->tileRect(first[0]);
        const QRect b = w.grid->tileRect(first[1]);
        const QRect d = w.grid->tileRect(first[3]);
        QCOMPARE(a.left(), 12);
        QCOMPARE(a.width(), a.height());
        // QRect::right() is the last pixel inside, hence the extra 1: the first tile covers 12 to
        // 117, the second starts at 126, and 126 - 117 - 1 = 8.
        QCOMPARE(b.left() - a.right() - 1, 8);
        QCOMPARE(d.left(), 12);
        QCOMPARE(d.top() - a.bottom() - 1, 8);
        // Row 0 is the header, so its accessible text is the day's label, without leading zeros.
        QCOMPARE(w.grid->model()->data(w.grid->model()->index(0, 0), Qt::AccessibleTextRole).toString(), u"2026年3月4日"_s);
    }

    void emptyDaysShowOnlyTheEndSpace()
    {
        GridWorld w;
        // The inset must survive an empty list: the end space is still a row, with no header or
        // tiles before it.
        w.grid->setBottomInset(120);
        w.grid->setDays({});
        QCOMPARE(w.grid->gridModel()->rows().size(), 1);
        QVERIFY(std::holds_alternative<MediaGridModel::EndSpace>(w.grid->gridModel()->rows()[0]));
    }

    void picturesAreCoverCroppedAt300()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        // Decoding shrinks the picture but keeps its 3:1 shape, so nothing is cropped yet; the
        // square cut is left to the drawing of the tile.
        QCOMPARE(MediaTileImages::decode(file).size(), QSize(300, 100));
        QVERIFY(MediaTileImages::decode(junk(dir, u"b.jpg"_s)).isNull());

        GridWorld w;
        const MediaItem item = photo(file);
        w.grid->setDays(groupByDay({item}));
        const QImage shot = w.shot();
        const QRect r = w.grid->tileRect(item);
        // Covering a 106 px tile scales 300 × 100 to 318 × 106, of which the middle 106 px are
        // exactly the green stripe. Reading 6 px inside each edge avoids blended border pixels; a
        // squeezed picture would show blue and red there.
        QCOMPARE(shot.pixelColor(r.left() + 6, r.center().y()), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(r.right() - 6, r.center().y()), QColor(Qt::green));
        // Rounded corners: the very corner is not the picture.
        QVERIFY(shot.pixelColor(r.topLeft()) != QColor(Qt::green));
    }

    void placeholders()
    {
        QTemporaryDir dir;
        GridWorld w;
        const ColorScheme scheme = colorSchemeOf(w.grid);
        // Two ways to have no picture: a video without a thumbnail, and a photo whose file cannot
        // be decoded. The photo is a second older, so both share one day and one row.
        const MediaItem noThumb = video(dir.filePath(u"v.mp4"_s), std::nullopt);
        const MediaItem broken = photo(junk(dir, u"b.jpg"_s), 0, 1);
        w.grid->setDays(groupByDay({noThumb, broken}));
        const QImage shot = w.shot();

        // The middle 32 × 32 px of a tile, where the placeholder icon is expected.
        const auto crop = [&](const MediaItem& item) {
            const QRect r = w.grid->tileRect(item);
            return shot.copy(QRect(r.center() - QPoint(16, 16), QSize(32, 32)));
        };
        for (const MediaItem& item : {noThumb, broken}) {
            const QRect r = w.grid->tileRect(item);
            // A point 14 px in from the corner is clear of both the rounding and the central icon,
            // so it must be the plain background.
            QCOMPARE(shot.pixelColor(r.left() + 14, r.top() + 14), scheme.surfaceContainerHigh);
            const QImage icon = crop(item);
            // One pixel that differs from the background is enough to prove an icon was drawn; its
            // shape is not checked here.
            bool drawn = false;
            for (int y = 0; y < icon.height() && !drawn; ++y)
                for (int x = 0; x < icon.width() && !drawn; ++x)
                    drawn = icon.pixelColor(x, y) != scheme.surfaceContainerHigh;
            QVERIFY2(drawn, qPrintable(item.name()));
        }
        QVERIFY(crop(noThumb) != crop(broken)); // a film, a broken picture

        // The video mark: white near the bottom right corner of the video only.
        const auto hasWhite = [&](const MediaItem& item) {
            const QRect r = w.grid->tileRect(item);
            for (int y = r.bottom() - 19; y <= r.bottom() - 4; ++y)
                for (int x = r.right() - 19; x <= r.right() - 4; ++x)
                    if (shot.pixelColor(x, y) == QColor(Qt::white))
                        return true;
            return false;
        };
        QVERIFY(hasWhite(noThumb));
        QVERIFY(!hasWhite(broken));
    }

    void selectionBadge()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        GridWorld w;
        const MediaItem chosen = photo(file, 0, 0);
        const MediaItem other = photo(file + u"?"_s, 0, 1);
        // The callback returns an item's place in the selection counted from 1, and 0 means not
        // selected. The grid draws and announces whatever number it gets, so a lone 3 is valid.
        w.grid->setOrderOf([&](const MediaItem& item) { return item == chosen ? 3 : 0; });
        w.grid->setDays(groupByDay({chosen, other}));
        const QImage shot = w.shot();
        const ColorScheme scheme = colorSchemeOf(w.grid);
        // The badge's centre is taken as 15 px in from the top and right edges. The spot read lies
        // 6 px up and left of it, about 8.5 px away, which is on the badge's fill but clear of the
        // number in the middle.
        const auto badgeSpot = [&](const MediaItem& item) {
            const QRect r = w.grid->tileRect(item);
            return shot.pixelColor(r.right() - 4 - 11 - 6, r.top() + 4 + 11 - 6);
        };
        QCOMPARE(badgeSpot(chosen), scheme.primary);
        QVERIFY(badgeSpot(other) != scheme.primary);
        // Row 1 is the first row of tiles. Its text joins the tiles with a full-width semicolon
        // and adds the selection place only to those that have one.
        const QString text = w.grid->model()->data(w.grid->model()->index(1, 0), Qt::AccessibleTextRole).toString();
        QCOMPARE(text, u"照片 a.png，已选第3项；照片 a.png?"_s);

        // A new selection: the rows say so and the badge moves.
        QSignalSpy rowsChanged(w.grid->model(), &QAbstractItemModel::dataChanged);
        w.grid->setOrderOf([&](const MediaItem& item) { return item == other ? 1 : 0; });
        QCOMPARE(rowsChanged.size(), 1);
        QCOMPARE(w.grid->model()->data(w.grid->model()->index(1, 0), Qt::AccessibleTextRole).toString(),
                 u"照片 a.png；照片 a.png?，已选第1项"_s);
        const QImage again = w.shot();
        const QRect r = w.grid->tileRect(other);
        QCOMPARE(again.pixelColor(r.right() - 4 - 11 - 6, r.top() + 4 + 11 - 6), scheme.primary);
    }

    void tapAndLongPress()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        GridWorld w;
        const MediaItem first = photo(file, 0, 0);
        const MediaItem second = photo(file + u"?"_s, 0, 1);
        w.grid->setDays(groupByDay({first, second}));
        QList<MediaItem> taps;
        QList<MediaItem> holds;
        w.grid->setOnTap([&](const MediaItem& item) { taps << item; });

        // No long-press callback: a right-click does nothing.
        QTest::mouseClick(w.grid->viewport(), Qt::RightButton, {}, w.centreOf(first));
        // This tap goes to the other tile, so the comparison below also proves that the earlier
        // right-click was not taken for a tap.
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.centreOf(second));
        QCOMPARE(taps, QList<MediaItem>({second}));

        w.grid->setOnLongPress([&](const MediaItem& item) { holds << item; });
        // Once a callback is set, a right-click is a long press at once, with no waiting time.
        QTest::mouseClick(w.grid->viewport(), Qt::RightButton, {}, w.centreOf(first));
        QCOMPARE(holds, QList<MediaItem>({first}));
        // With a delay of 0 the press counts as long as soon as the event loop runs, which
        // QTRY_COMPARE below does while the button is still down.
        w.grid->setLongPressMs(0);
        QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, w.centreOf(second));
        QTRY_COMPARE(holds.size(), 2);
        QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, w.centreOf(second));
        QCOMPARE(holds.last(), second);
        QCOMPARE(taps.size(), 1); // a long press is no tap
        // Between the tiles nothing is hit.
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(5, w.centreOf(first).y()));
        QCOMPARE(taps.size(), 1);
    }

    void theRingShowsWhileLoading()
    {
        QTemporaryDir dir;
        GridWorld w;
        const QList<MediaItem> items = many(stripes(dir, u"a.png"_s), 3);
        w.grid->setDays(groupByDay(items));
        QVERIFY(!w.grid->ring());
        w.grid->setLoadingMore(true);
        // The ring is not expected straight after setLoadingMore, so pending events run first.
        QCoreApplication::processEvents();
        QVERIFY(w.grid->ring());
        QTRY_VERIFY(w.grid->ring()->isVisible());
        // Mapped into the viewport, the coordinates that tileRect uses too, so the two can be
        // compared.
        const QRect ring(w.grid->ring()->mapTo(w.grid->viewport(), QPoint()), w.grid->ring()->size());
        QCOMPARE(ring.size(), QSize(22, 22));
        // Three items make a single row, so the bottom of the first tile is also the bottom of the
        // last row; the ring starts 18 px below it.
        QCOMPARE(ring.top() - w.grid->tileRect(items[0]).bottom() - 1, 18);
        // QRect::center() rounds down: a 22 px ring centred in 360 px covers 169 to 190, and its
        // centre is 179, one less than half the width.
        QCOMPARE(ring.center().x(), w.grid->viewport()->width() / 2 - 1);
        w.grid->setLoadingMore(false);
        // Retried, because the ring may go only after further events have run.
        QTRY_VERIFY(!w.grid->ring());
    }

    void loadMoreNearTheEnd_data()
    {
        QTest::addColumn<int>("fromEnd");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<bool>("asked");
        // The pair 601 and 600 pins the limit: the next page is asked for at a distance of 600 px
        // or less.
        QTest::newRow("far from the end") << 601 << false << true << false;
        QTest::newRow("600 from the end") << 600 << false << true << true;
        QTest::newRow("at the end") << 0 << false << true << true;
        // Distance 0 is well within reach, so only the loading state can hold the request back.
        QTest::newRow("while loading") << 0 << true << true << false;
        QTest::newRow("no further page") << 0 << false << false << false;
    }
    void loadMoreNearTheEnd()
    {
        QFETCH(int, fromEnd);
        QFETCH(bool, loading);
        QTemporaryDir dir;
        GridWorld w;
        // 90 items make 30 rows, about 3400 px of tiles, so 601 px from the end is a real position
        // well below the top.
        w.grid->setDays(groupByDay(many(stripes(dir, u"a.png"_s), 90)));
        w.grid->setLoadingMore(loading);
        QFETCH(bool, withCallback);
        int count = 0;
        if (withCallback)
            w.grid->setOnLoadMore([&] { ++count; });
        QScrollBar* bar = w.grid->verticalScrollBar();
        // The range is known only after layout, and the positions below are counted from the
        // maximum.
        QTRY_VERIFY(bar->maximum() > 2000);
        bar->setValue(bar->maximum() - fromEnd);
        QFETCH(bool, asked);
        QCOMPARE(count > 0, asked);
        if (asked) {
            // Every further change within reach asks again; the feed ignores the repeats.
            bar->setValue(bar->maximum() - 300);
            // Position 300 differs from both 600 and 0, so the scroll bar really changes and emits
            // once more. A total of exactly 2 also shows the first scroll asked only once.
            QCOMPARE(count, 2);
        }
    }

    void aGridThatFitsAsksForNothing()
    {
        QTemporaryDir dir;
        GridWorld w;
        int asked = 0;
        // Set before the days, so a request made during layout would be counted too. The view
        // starts 0 px from the end, and still nothing may be asked without scrolling.
        w.grid->setOnLoadMore([&] { ++asked; });
        w.grid->setDays(groupByDay(many(stripes(dir, u"a.png"_s), 3)));
        w.settle();
        QCOMPARE(w.grid->verticalScrollBar()->maximum(), 0);
        QCOMPARE(asked, 0);
    }

    void appendedPagesKeepTheScrollPosition()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        GridWorld w;
        const QList<MediaItem> page0 = many(file, 40);
        w.grid->setDays(groupByDay(page0));
        QScrollBar* bar = w.grid->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 500);
        bar->setValue(500);
        // Item 20 is in the seventh row, in view at position 500, so any shift of the rows above
        // it would show here.
        const QRect before = w.grid->tileRect(page0[20]);
        // The order a page load goes through: ring on, longer list in, ring off. Adding or
        // removing the ring must move the content as little as the new day does.
        w.grid->setLoadingMore(true);
        w.grid->setDays(groupByDay(page0 + many(file + u"#"_s, 40, 1)));
        w.grid->setLoadingMore(false);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 500);
        QCOMPARE(w.grid->tileRect(page0[20]), before);
    }

    void rendersTwoDays()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        QImage warm(400, 400, QImage::Format_RGB32);
        warm.fill(QColor(0xE0, 0x9A, 0x3C));
        warm.save(dir.filePath(u"warm.jpg"_s));
        GridWorld w({360, 560});
        const QList<MediaItem> today = {photo(file, 0, 0), video(dir.filePath(u"v.mp4"_s), dir.filePath(u"warm.jpg"_s)),
                                        photo(dir.filePath(u"warm.jpg"_s), 0, 2), photo(junk(dir, u"x.jpg"_s), 0, 3)};
        const QList<MediaItem> yesterday = {video(dir.filePath(u"w.mp4"_s), std::nullopt, 1), photo(file, 1, 1)};
        w.grid->setOutlined(true);
        // Items compare by value, so copies handed over by the grid still match the ones in the
        // lists. The places 1 and 3 leave a gap on purpose of showing two different numbers.
        w.grid->setOrderOf([&](const MediaItem& item) { return item == today[2] ? 1 : item == yesterday[1] ? 3 : 0; });
        w.grid->setDays(groupByDay(today + yesterday));
        w.grid->setLoadingMore(true);
        const QImage shot = w.shot();
        QVERIFY(shot.save(QDir(testsupport::outputDir()).filePath(u"media_grid_two_days.png"_s)));
        const QAbstractItemModel* model = w.grid->model();
        // The last row is the end space and is left out; each header and tile row before it must
        // have something to read out.
        for (int row = 0; row < model->rowCount() - 1; ++row)
            QVERIFY(!model->data(model->index(row, 0), Qt::AccessibleTextRole).toString().isEmpty());
        QCOMPARE(w.grid->ring()->accessibleName(), u"正在加载更多"_s);
    }

    // Keys alone: the arrows, Home/End and PageUp/PageDown move the current tile (rows are per
    // day), Enter or Space opens it, the Menu key or Shift+F10 selects it.
    void keysOpenChooseAndSelect()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        // Six rows of tiles need over 630 px, so a window 400 px high must scroll to reach the
        // last one.
        GridWorld w({360, 400});
        const QList<MediaItem> today = many(file, 5);        // rows of 3 and 2
        const QList<MediaItem> earlier = many(file + u"b"_s, 12, 1);
        w.grid->setDays(groupByDay(today + earlier));
        QList<MediaItem> opened;
        QList<MediaItem> selected;
        w.grid->setOnTap([&](const MediaItem& item) { opened << item; });
        w.grid->setOnLongPress([&](const MediaItem& item) { selected << item; });
        // indexOf gives -1 for an item that is not selected, which becomes the 0 the grid expects;
        // the first selected item gets 1.
        w.grid->setOrderOf([&](const MediaItem& item) { return int(selected.indexOf(item)) + 1; });
        QApplication::setActiveWindow(&w.scope);
        QVERIFY(QTest::qWaitForWindowActive(&w.scope));
        // The window gave the grid the keys as it was activated: without them, no ring.
        w.grid->clearFocus();
        const QImage before = w.shot();
        w.grid->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.grid->currentItem(), std::optional(today[0]));
        QVERIFY(w.shot() != before); // the ring shows where the keys are

        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(w.grid, key, modifiers);
            return w.grid->currentItem().value_or(MediaItem(QString(), false, {}));
        };
        QCOMPARE(press(Qt::Key_Right), today[1]);
        // Down keeps the column: from column 1 of the first row to column 1 of the short second
        // row, index 3 + 1 = 4.
        QCOMPARE(press(Qt::Key_Down), today[4]);
        QCOMPARE(press(Qt::Key_Down), earlier[1]); // the next day's first row
        QCOMPARE(press(Qt::Key_Left), earlier[0]);
        QCOMPARE(press(Qt::Key_Left), today[4]); // left runs back over the rows
        QCOMPARE(press(Qt::Key_Up), today[1]);
        QCOMPARE(press(Qt::Key_Up), today[1]);   // nothing above the first row
        QCOMPARE(press(Qt::Key_End), earlier.last());
        QVERIFY(w.grid->viewport()->rect().contains(w.grid->tileRect(earlier.last()))); // scrolled to it
        QCOMPARE(press(Qt::Key_Home), today[0]);
        const MediaItem paged = press(Qt::Key_PageDown);
        // today[3] is directly below today[0], so a page has to move further than a single row.
        QVERIFY(paged != today[0] && paged != today[3]);
        QCOMPARE(press(Qt::Key_PageUp), today[0]);
        // Moving about must neither open nor select anything.
        QVERIFY(opened.isEmpty() && selected.isEmpty());

        press(Qt::Key_Right);
        press(Qt::Key_Return);
        QCOMPARE(opened, QList<MediaItem>({today[1]}));
        press(Qt::Key_Space);
        QCOMPARE(opened.size(), 2);
        press(Qt::Key_Menu);
        press(Qt::Key_Right);
        press(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(selected, QList<MediaItem>({today[1], today[2]}));
        QCOMPARE(opened.size(), 2);
    }

    // A screen reader meets one item per tile, named by kind, day, time and selection, whose
    // press is the tap and whose menu action the long press.
    void tilesForScreenReaders()
    {
        QTemporaryDir dir;
        const QString file = stripes(dir, u"a.png"_s);
        GridWorld w;
        const MediaItem shot = photo(file, 0, 0);
        const MediaItem clip = video(dir.filePath(u"v.mp4"_s), std::nullopt, 1);
        w.grid->setDays(groupByDay({shot, clip}));
        QList<MediaItem> opened;
        w.grid->setOnTap([&](const MediaItem& item) { opened << item; });
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.grid);
        QVERIFY(grid);
        // Only the tiles are children; headers and the end space are not counted, although the
        // model has rows for them.
        QCOMPARE(grid->childCount(), 2);
        QAccessibleInterface* first = grid->child(0);
        QCOMPARE(first->role(), QAccessible::ListItem);
        QCOMPARE(first->text(QAccessible::Name), u"照片 2026年3月4日 12:00"_s);
        QCOMPARE(grid->child(1)->text(QAccessible::Name), u"视频 2026年3月3日 12:00"_s);
        QCOMPARE(grid->indexOfChild(first), 0);
        // Position and index must lead back to the same interface as child(0), so a reader that
        // explores by point meets the same item.
        QCOMPARE(grid->childAt(first->rect().center().x(), first->rect().center().y()), first);
        // Without a long-press callback only the press action is offered; the menu action appears
        // once one is set.
        QCOMPARE(first->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened, QList<MediaItem>({shot}));

        // While the page selects: selected or not, and the menu action selects.
        QList<MediaItem> selected;
        w.grid->setOnLongPress([&](const MediaItem& item) { selected << item; });
        w.grid->setOrderOf([&](const MediaItem& item) { return int(selected.indexOf(item)) + 1; });
        // Unselected tiles are announced as such only now; before the selection callback was set,
        // the name ended with the time.
        QCOMPARE(grid->child(1)->text(QAccessible::Name), u"视频 2026年3月3日 12:00，未选"_s);
        QVERIFY(grid->child(1)->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        grid->child(1)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QCOMPARE(selected, QList<MediaItem>({clip}));
        QCOMPARE(grid->child(1)->text(QAccessible::Name), u"视频 2026年3月3日 12:00，已选第1项"_s);
        QVERIFY(grid->child(1)->state().selected);
        QVERIFY(!grid->child(0)->state().selected);
    }
};

} // namespace gridtest

using gridtest::MediaGridTest;
VARDELO_TEST_MAIN(MediaGridTest)
#include "media_grid_test.moc"
