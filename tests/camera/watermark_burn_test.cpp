/*
 * Checks how the watermark card is measured, wrapped and painted, and how it ends up in the JPEG
 * bytes of a photo. Most tests draw a photo in memory, encode it, pass it through the burn and
 * decode the result to look at its size, orientation and pixels. Measuring, wrapping and painting
 * are also called directly, where exact numbers can be compared without JPEG loss. The burn is a
 * coroutine, so each call is waited for before its result is read. The test class has no fields,
 * and the tests build their own photos.
 */
#include "support/test_main.h"

#include "features/camera/models/watermark.h"
#include "features/camera/services/brand_logos.h"
#include "features/camera/services/watermark_service.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

// Burning the watermark card into camera photos.
class WatermarkBurnTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void cardMeasures_data();
    void cardMeasures();
    void burnShrinksToTheLongestSide();
    void rotatedPortraitComesOutUpright();
    void mirroredPhotoKeepsReadableText();
    void wrapAndEllipsis_data();
    void wrapAndEllipsis();
    void logoOnlyCard();
    void nothingToDrawLeavesThePhoto();
    void notAnImageComesBackUnchanged();
    void logoLoadIsRetriedAfterAFailure();
    void rendersASample();
};

namespace {
// High quality keeps flat colours close to what was drawn, so the later pixel checks can use small
// tolerances. If writing fails the result is empty.
QByteArray jpeg(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    if (!writer.write(image))
        return {};
    return out;
}

// What a reader over `bytes` says (QImageReader's own constructor takes a file name).
struct BytesReader {
    // Each member points at the one before it and members are built in the order they are
    // declared, so data, buffer and reader must keep that order. The reader works lazily on the
    // buffer, so the whole struct has to live as long as it is read.
    explicit BytesReader(QByteArray bytes) : data(std::move(bytes)), buffer(&data), reader(&buffer) {}
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
};

// The program's white logo, as the capture page hands it to the burn.
QImage whiteLogo() { return BrandLogos().white(); }

// One common pixel format, whatever the decoder picks, so pixels from different results can be
// compared.
QImage decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

// `jpegBytes` with an EXIF block that records the orientation (6: turn 90° clockwise to view).
QByteArray withOrientation(const QByteArray& jpegBytes, quint16 orientation)
{
    QByteArray tiff;
    // The length is given because the text holds a zero byte, which would otherwise end it early.
    // These four bytes and the offset after them form an 8-byte header, which is why the first
    // directory is at offset 8.
    tiff.append("II*\0", 4);
    auto u16 = [&](quint16 v) { const quint16 le = qToLittleEndian(v); tiff.append(reinterpret_cast<const char*>(&le), 2); };
    auto u32 = [&](quint32 v) { const quint32 le = qToLittleEndian(v); tiff.append(reinterpret_cast<const char*>(&le), 4); };
    u32(8);           // first directory
    u16(1);           // one entry
    u16(0x0112);      // orientation
    u16(3);           // SHORT
    u32(1);
    u16(orientation);
    // The value field of an entry is four bytes wide and a SHORT fills only the first two, so the
    // rest is padded.
    u16(0);
    u32(0);           // no next directory
    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    QByteArray segment("\xFF\xE1", 2);
    // Unlike the block inside, the segment length is big-endian. It counts its own two bytes but
    // not the marker: 6 bytes of Exif header and 26 of directory data give 32, so 34 is written.
    const quint16 length = qToBigEndian(quint16(app1.size() + 2));
    segment.append(reinterpret_cast<const char*>(&length), 2);
    segment += app1;
    // The first two bytes are the JPEG start marker, which must stay in front; the new segment
    // goes directly behind it.
    return jpegBytes.left(2) + segment + jpegBytes.mid(2);
}

// Compares each colour channel on its own and ignores alpha. The default tolerance leaves room for
// JPEG loss.
bool nearColor(QColor a, QColor b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

WatermarkData sampleData()
{
    WatermarkData d;
    d.captureTime = QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9));
    d.title = QStringLiteral("设备巡检");
    d.note = QStringLiteral("3号皮带机检修");
    d.placeName = QStringLiteral("西藏自治区拉萨市甲玛矿区");
    d.altitude = 4520;
    d.weather = QStringLiteral("多云");
    d.temperature = -3;
    return d;
}

} // namespace

void WatermarkBurnTest::cardMeasures_data()
{
    // The expected numbers scale with the shorter side, except the text width, which is 0.62 of
    // the photo's width. For 1000 x 1500 the shorter side is 1000: padding 0.03 gives 30, strong
    // font 0.027 gives 27, plain font 0.022 gives 22. At 1920 the padding would be 57.6 and is
    // held at 46, and the plain font 42.24 is held at 42. At 480 the fonts would be 12.96 and
    // 10.56 and are raised to 20 and 17.
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<double>("padding");
    QTest::addColumn<double>("strong");
    QTest::addColumn<double>("plain");
    QTest::addColumn<double>("logoHeight");
    QTest::addColumn<double>("maxTextWidth");
    QTest::newRow("2560 x 1920, upper clamps") << QSize(2560, 1920) << 46.0 << 51.84 << 42.0 << 60.0 << 1587.2;
    QTest::newRow("640 x 480, lower clamps") << QSize(640, 480) << 14.4 << 20.0 << 17.0 << 25.5 << 396.8;
    QTest::newRow("portrait 1000 x 1500") << QSize(1000, 1500) << 30.0 << 27.0 << 22.0 << 33.0 << 620.0;
}

void WatermarkBurnTest::cardMeasures()
{
    QFETCH(QSize, photo);
    QFETCH(double, padding);
    QFETCH(double, strong);
    QFETCH(double, plain);
    QFETCH(double, logoHeight);
    QFETCH(double, maxTextWidth);
    // The logo is 240 x 80, three times as wide as high, so the card's logo must keep that ratio
    // at whatever height the row gives.
    const WatermarkService::Card c = WatermarkService::card(photo.width(), photo.height(), QSizeF(240, 80));
    QCOMPARE(c.padding, padding);
    QCOMPARE(c.strongFont, strong);
    QCOMPARE(c.plainFont, plain);
    QCOMPARE(c.logoHeight, logoHeight);
    QCOMPARE(c.maxTextWidth, maxTextWidth);
    QCOMPARE(c.logoWidth, logoHeight * 3);
    QCOMPARE(c.logoSpace, 0.9 * padding);
    QCOMPARE(c.lineGap, 0.45 * padding);
    // An empty logo size stands for no logo: its width and the gap beside it both fall to zero.
    const WatermarkService::Card bare = WatermarkService::card(photo.width(), photo.height(), QSizeF());
    QCOMPARE(bare.logoWidth, 0.0);
    QCOMPARE(bare.logoSpace, 0.0);
}

void WatermarkBurnTest::burnShrinksToTheLongestSide()
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(90, 140, 60));
    const QByteArray bytes = jpeg(photo);
    // The longest side goes from 4000 to 2560, a factor of 0.64, so the height becomes 3000 × 0.64
    // = 1920.
    const QByteArray out = QCoro::waitFor(WatermarkService::burn(bytes, sampleData(), 2560, false, whiteLogo()));
    // The burn hands back its input when it cannot read it, so equal bytes would mean that nothing
    // was done.
    QVERIFY(out != bytes);
    BytesReader burnt(out);
    QCOMPARE(burnt.reader.format(), QByteArray("jpeg"));
    QCOMPARE(burnt.reader.size(), QSize(2560, 1920));
    // Baseline, not progressive.
    QVERIFY(out.contains(QByteArray("\xFF\xC0", 2)));
    QVERIFY(!out.contains(QByteArray("\xFF\xC2", 2)));
    // Halves round away from zero (1000 × 5 at 500: 2.5 → 3); a photo within the side keeps its size.
    QImage thin(1000, 5, QImage::Format_RGB32);
    thin.fill(Qt::gray);
    WatermarkData none;
    // All four items are off and no text is set, so these calls are about the size alone.
    none.items = {false, false, false, false};
    QCOMPARE(BytesReader(QCoro::waitFor(WatermarkService::burn(jpeg(thin), none, 500, false, whiteLogo()))).reader.size(),
             QSize(500, 3));
    QCOMPARE(BytesReader(QCoro::waitFor(WatermarkService::burn(jpeg(thin), none, 1000, false, whiteLogo()))).reader.size(),
             QSize(1000, 5));
}

void WatermarkBurnTest::rotatedPortraitComesOutUpright()
{
    // Stored landscape: red left, blue right; the EXIF block says "turn clockwise", so upright
    // it is a portrait with red on top.
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 200, 200, Qt::red);
    const QByteArray bytes = withOrientation(jpeg(stored), 6);
    // Tests the helper first: if Qt did not read the handmade block as a turn, the checks below
    // would say nothing about the burn.
    QCOMPARE(BytesReader(bytes).reader.transformation(), QImageIOHandler::TransformationRotate90);

    WatermarkData data;
    data.items = {false, false, false, false};
    const QByteArray out = QCoro::waitFor(WatermarkService::burn(bytes, data, 2560, false, whiteLogo()));
    // The turn has to be in the pixels and no longer in the metadata, or a viewer would turn the
    // picture a second time.
    QCOMPARE(BytesReader(out).reader.transformation(), QImageIOHandler::TransformationNone);
    const QImage image = decoded(out);
    QCOMPARE(image.size(), QSize(200, 400));
    // Turning clockwise brings the stored left edge to the top, so red is near the top and blue
    // near the bottom.
    QVERIFY(nearColor(image.pixelColor(100, 10), Qt::red));
    QVERIFY(nearColor(image.pixelColor(190, 390), Qt::blue));
    // The logo card at the bottom-left of the upright picture: blue under black at 70 %.
    QVERIFY(nearColor(image.pixelColor(12, 390), QColor(0, 0, 77)));
}

void WatermarkBurnTest::mirroredPhotoKeepsReadableText()
{
    // Red left and blue right above; an even grey band below, where the card goes.
    QImage photo(640, 480, QImage::Format_RGB32);
    // The grey is the same across the whole width, so mirroring does not change what lies under
    // the card, and a difference there can only come from the card itself.
    photo.fill(QColor(128, 128, 128));
    QPainter p(&photo);
    p.fillRect(0, 0, 320, 240, Qt::red);
    p.fillRect(320, 0, 320, 240, Qt::blue);
    // Painting has to be finished before the image is encoded.
    p.end();
    const QByteArray bytes = jpeg(photo);
    WatermarkData data;
    data.title = QStringLiteral("前置镜头 ABC");
    data.items = {false, false, false, false};
    const QImage straight = decoded(QCoro::waitFor(WatermarkService::burn(bytes, data, 2560, false, whiteLogo())));
    const QImage mirrored = decoded(QCoro::waitFor(WatermarkService::burn(bytes, data, 2560, true, whiteLogo())));
    QVERIFY(nearColor(straight.pixelColor(20, 20), Qt::red));
    QVERIFY(nearColor(mirrored.pixelColor(20, 20), Qt::blue));
    QVERIFY(nearColor(mirrored.pixelColor(620, 20), Qt::red));
    // The card and its text are drawn after the flip: the same pixels either way.
    const QRect card(0, 400, 300, 80);
    // Counts the pixels that differ by more than 6 in some channel. The tolerance is small because
    // both results went through the same encoding, yet their upper halves differ.
    int differing = 0;
    for (int y = card.top(); y <= card.bottom(); ++y)
        for (int x = card.left(); x <= card.right(); ++x)
            differing += !nearColor(straight.pixelColor(x, y), mirrored.pixelColor(x, y), 6);
    QCOMPARE(differing, 0);
    // And there is text in it: white pixels.
    int white = 0;
    // Two pictures without a card would match just as well, so light pixels are counted to prove
    // that something was drawn.
    for (int y = card.top(); y <= card.bottom(); ++y)
        for (int x = card.left(); x <= card.right(); ++x)
            white += straight.pixelColor(x, y).lightness() > 200;
    QVERIFY(white > 50);
}

void WatermarkBurnTest::wrapAndEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    // Seven characters. With the plain font of 17 px for this photo size, one unit is about 119 px
    // wide and fits the 396.8 px line. Five units need about 595 px and so two lines; twenty need
    // about 2380 px, more than two lines hold, and are cut.
    const QString unit = QStringLiteral("矿区皮带机检修");
    QTest::newRow("fits") << unit << 1 << false;
    QTest::newRow("wraps to two") << unit.repeated(5) << 2 << false;
    QTest::newRow("cut with an ellipsis") << unit.repeated(20) << 2 << true;
    // Each emoji is a surrogate pair, two QChars, so a cut at an odd place would leave half a
    // character.
    QTest::newRow("cut between emoji") << QStringLiteral("😀").repeated(120) << 2 << true;
}

void WatermarkBurnTest::wrapAndEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    const QImage device(640, 480, QImage::Format_RGB32);
    const WatermarkService::Card c = WatermarkService::card(640, 480, QSizeF());
    // Font, wrapping and metrics all use the same image as device, because text widths depend on
    // its resolution.
    const QFont font = WatermarkService::lineFont(c.plainFont, false, device);
    const QStringList out = WatermarkService::wrapLine(text, font, c.maxTextWidth, &device);
    QCOMPARE(out.size(), lines);
    const QFontMetricsF metrics(font, &device);
    for (const QString& line : out)
        QVERIFY2(metrics.horizontalAdvance(line) <= c.maxTextWidth + 0.5, qPrintable(line));
    QCOMPARE(out.last().endsWith(QStringLiteral("…")), cut);
    if (!cut) {
        // Wrapping may only split the text: nothing is lost, added or trimmed at the break.
        QCOMPARE(out.join(QString()), text);
        return;
    }
    QString kept = out.join(QString());
    // Takes off the ellipsis, a single QChar, leaving what was kept of the text, which must be its
    // unchanged beginning.
    kept.chop(1);
    QVERIFY(text.startsWith(kept));
    QVERIFY(!kept.back().isHighSurrogate());
    // Cut as late as it fits: one more character and the ellipsis would not.
    const qsizetype start = out.first().size();
    // The second line begins in the text where the first one ends, and its kept part is its length
    // without the ellipsis. One more character adds two QChars for a surrogate pair, otherwise
    // one. With 22 kept characters, for example, 23 are measured with the ellipsis and have to
    // reach the limit.
    const qsizetype next = out.last().size() - 1 + (text.at(start + out.last().size() - 1).isHighSurrogate() ? 2 : 1);
    QVERIFY(metrics.horizontalAdvance(text.mid(start, next) + QStringLiteral("…")) > c.maxTextWidth - 0.5);
}

void WatermarkBurnTest::logoOnlyCard()
{
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::white);
    const QImage logo = whiteLogo();
    QVERIFY(!logo.isNull());
    // With no lines, only the logo calls for a card. paintCard() draws straight into the photo and
    // returns the rectangle it covered.
    const QRectF card = WatermarkService::paintCard(photo, {}, logo);
    const WatermarkService::Card c = WatermarkService::card(640, 480, QSizeF(logo.size()));
    QCOMPARE(card.height(), c.logoHeight + 2 * c.padding); // 25.5 + 28.8
    QCOMPARE(card.left(), 0.0);
    QCOMPARE(card.bottom(), 480.0);
    // The gap beside the logo is kept even when there is no text next to it.
    QCOMPARE(card.width(), c.padding + c.logoSpace + c.logoWidth + c.padding);
    // White under black at 70 %, white just above the card and beside it.
    QVERIFY(nearColor(photo.pixelColor(5, 460), QColor(77, 77, 77), 3));
    // The card's top is at 480 - 54.3 = 425.7, so row 423 is checked: two pixels clear of the
    // edge, which may be blended.
    QCOMPARE(photo.pixelColor(5, int(480 - card.height()) - 2), QColor(Qt::white));
    QCOMPARE(photo.pixelColor(int(card.right()) + 2, 470), QColor(Qt::white));
}

void WatermarkBurnTest::nothingToDrawLeavesThePhoto()
{
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::white);
    // The copy shares its pixels until one of the two is written to, so painting into photo would
    // leave this one as it was.
    const QImage before = photo;
    QVERIFY(WatermarkService::paintCard(photo, {}, QImage()).isEmpty());
    QCOMPARE(photo, before);
    // Text without a logo: the card ends right after the text.
    const QRectF card = WatermarkService::paintCard(photo, {{QStringLiteral("巡检"), true}}, QImage());
    QVERIFY(!card.isEmpty());
    const WatermarkService::Card c = WatermarkService::card(320, 240, QSizeF());
    // One strong line takes 1.25 times its font size, so a 20 px font adds 25 px to the two
    // paddings.
    QCOMPARE(card.height(), c.strongFont * 1.25 + 2 * c.padding);
    // Two full-width characters need about two font sizes; a limit of three avoids depending on
    // the exact font installed.
    QVERIFY(card.width() < 2 * c.padding + 3 * c.strongFont);
}

void WatermarkBurnTest::notAnImageComesBackUnchanged()
{
    // Each call expects exactly one message, so two are needed for the two JPEG warnings. A
    // warning that does not come fails the test as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("JPEG"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("JPEG"));
    // Plain text, nothing at all, and a JPEG that stops after its first markers. The same bytes
    // must come back, so a caller keeps its file when it cannot be decoded.
    for (const QByteArray& bytes : {QByteArray("not a photo"), QByteArray(), QByteArray("\xFF\xD8\xFF\xE0", 4)})
        QCOMPARE(QCoro::waitFor(WatermarkService::burn(bytes, sampleData(), 2560, false, whiteLogo())), bytes);
}

void WatermarkBurnTest::logoLoadIsRetriedAfterAFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("logo.png");
    BrandLogos logos;
    // Nothing is at this path yet, so the first load fails. The failure must not be remembered,
    // because the same object has to find the file once it is copied there.
    logos.setWhitePath(path);
    QVERIFY(logos.white().isNull());
    // Without the logo the card keeps no room for it, and the burn still works.
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QVERIFY(!QCoro::waitFor(WatermarkService::burn(jpeg(photo), sampleData(), 2560, false, logos.white())).isEmpty());
    QVERIFY(QFile::copy(QString::fromLatin1(BrandLogos::kWhitePath), path));
    const QImage logo = logos.white();
    QVERIFY(!logo.isNull());
    // Held from now on, even when the file goes.
    QVERIFY(QFile::remove(path));
    QCOMPARE(logos.white().size(), logo.size());
    // Equal cache keys mean the same image data is handed out again, not a second load that
    // happens to look alike.
    QCOMPARE(logos.white().cacheKey(), logo.cacheKey());
}

void WatermarkBurnTest::rendersASample()
{
    QImage photo(1600, 1200, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(170, 150, 110));
    p.fillRect(photo.rect(), sky);
    p.end();
    WatermarkData data = sampleData();
    // Long enough to need wrapping, so the sample picture shows more than short lines.
    data.note = QStringLiteral("3号皮带机检修：托辊异响，已更换两组，试运行正常，待班组长复核签字确认后恢复生产");
    const QByteArray out = QCoro::waitFor(WatermarkService::burn(jpeg(photo), data, 2560, false, whiteLogo()));
    QVERIFY(BytesReader(out).reader.canRead());
    // The picture is written out to be looked at; the test itself only asks that the result can be
    // read.
    QFile file(testsupport::outputDir() + "/camera_watermark_burnt.jpg");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(out);
}

VARDELO_TEST_MAIN(WatermarkBurnTest)
#include "watermark_burn_test.moc"
