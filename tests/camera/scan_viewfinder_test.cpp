// The scan guide: the default frame with its veil and corner marks, the outline of a detected
// document, lists of another length, repaints only for new corners, and the hint line.
#include "features/camera/widgets/scan_viewfinder.h"
#include "support/test_main.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using Corners = std::optional<QList<double>>;

namespace {

// The guide over a mid-grey window of 200 × 400.
QImage guideOverGrey(const Corners& corners)
{
    QImage image(200, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    paintScanGuide(painter, QSizeF(image.size()), corners);
    return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

} // namespace

class ScanViewfinderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultGuide_data()
    {
        QTest::addColumn<Corners>("corners");
        QTest::newRow("none") << Corners();
        QTest::newRow("six numbers") << Corners(QList<double>{0.1, 0.1, 0.9, 0.1, 0.9, 0.9});
        QTest::newRow("empty list") << Corners(QList<double>{});
    }
    void defaultGuide()
    {
        QFETCH(Corners, corners);
        const QImage image = guideOverGrey(corners);
        // The veil outside the frame (0.32 black), the window inside untouched.
        QCOMPARE(at(image, 4, 4).red(), qRound(128 * 0.68));
        QCOMPARE(at(image, 100, 200), QColor(128, 128, 128));
        // The frame from (16, 22) to (184, 378): a thin line mid-edge, bright marks 24 long
        // at the corners, pointing inwards.
        const int edge = at(image, 100, 22).red();
        QVERIFY2(edge > 128 && edge < 230, qPrintable(QString::number(edge)));
        QVERIFY(at(image, 16 + 20, 22).red() > 235);
        QVERIFY(at(image, 16, 22 + 20).red() > 235);
        QVERIFY(at(image, 184 - 20, 378).red() > 235);
        QVERIFY(at(image, 16 + 30, 22).red() < 230); // past the mark: only the thin frame
        QCOMPARE(at(image, 16 + 20, 22).red(), at(image, 16 + 20, 22).green()); // white, not green
    }

    void detectedDocument()
    {
        const QImage image = guideOverGrey(QList<double>{0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75});
        // A lighter veil (0.18) outside the quadrilateral; inside untouched.
        QCOMPARE(at(image, 4, 4).red(), qRound(128 * 0.82));
        QCOMPARE(at(image, 100, 200), QColor(128, 128, 128));
        // The green outline mid-edge and the dots on the corners.
        const QColor outline = at(image, 100, 100);
        QVERIFY(outline.green() > outline.red() + 40);
        const QColor dot = at(image, 50 + 2, 100 + 2);
        QCOMPARE(dot.rgb(), QColor::fromRgba(scanlook::kDetectedGreen).rgb());
        // No default frame or marks.
        QCOMPARE(at(image, 16 + 20, 22).red(), qRound(128 * 0.82));
    }

    void repaintsOnlyForNewCorners()
    {
        ScanGuide guide;
        QVERIFY(guide.testAttribute(Qt::WA_TransparentForMouseEvents));
        guide.setCorners(std::nullopt);
        QCOMPARE(guide.repaints(), 0);
        const QList<double> quad{0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1, 0.9};
        guide.setCorners(quad);
        guide.setCorners(QList<double>(quad)); // a new list, the same numbers
        QCOMPARE(guide.repaints(), 1);
        QList<double> moved = quad;
        moved[7] = 0.8;
        guide.setCorners(moved);
        guide.setCorners(std::nullopt);
        QCOMPARE(guide.repaints(), 3);
    }

    void hint_data()
    {
        QTest::addColumn<bool>("forTable");
        QTest::addColumn<bool>("hasCorners");
        QTest::addColumn<QString>("text");
        QTest::newRow("document") << false << false << u"将纸张对齐取景框，轻触快门逐页拍摄"_s;
        QTest::newRow("document found") << false << true << u"已识别 · 轻触快门拍下这一页"_s;
        QTest::newRow("table") << true << false << u"把表格对齐取景框，拍一张自动识别"_s;
        QTest::newRow("table found") << true << true << u"已识别 · 轻触快门拍下并提取表格"_s;
    }
    void hint()
    {
        QFETCH(bool, forTable);
        QFETCH(bool, hasCorners);
        QFETCH(QString, text);
        QCOMPARE(scanHintText(forTable, hasCorners), text);
        QCOMPARE(scanHintColour(hasCorners), hasCorners ? QColor::fromRgba(0xFF2E9E5B) : QColor::fromRgbF(1, 1, 1, 0.78f));
    }
};

VARDELO_TEST_MAIN(ScanViewfinderTest)
#include "scan_viewfinder_test.moc"
