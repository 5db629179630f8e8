// The PDF writer of scanned pages: JPEG frame headers, refused pictures and the whole file.
#include "core/app_error.h"
#include "features/camera/services/jpeg_pdf_writer.h"
#include "support/test_main.h"

namespace {

// A JPEG's start and frame header only, enough for the writer.
QByteArray tinyJpeg(int components, uchar frame = 0xC0)
{
    // The explicit length keeps the zero byte inside the literal. The segment's length 4 counts
    // its own two bytes and "xx", so a reader has to skip it to reach the frame header.
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x04xx", 8); // an APP0 segment first
    b += char(0xFF);
    b += char(frame);
    b += char(0);
    // Two length bytes, one for precision, four for the size, one for the count and three per
    // component: 17 for colour, 11 for grey.
    b += char(8 + 3 * components);
    b += QByteArray("\x08\x00\x02\x00\x03", 5); // 8 bits, height 2, width 3
    b += char(components);
    b += QByteArray(3 * components, '\x11');
    b += QByteArray("\xFF\xD9", 2);
    return b;
}

} // namespace

// Works on hand-built headers whose size and component count are known, so the PDF can be compared
// byte for byte.
class JpegPdfWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("components"); // 0: none
        QTest::newRow("colour") << tinyJpeg(3) << 3;
        QTest::newRow("grey") << tinyJpeg(1) << 1;
        QTest::newRow("progressive") << tinyJpeg(3, 0xC2) << 3;
        QTest::newRow("not a JPEG") << QByteArray("%PDF-1.4") << 0;
        // 14 bytes end after the first height byte, so the marker is found but the size is
        // incomplete.
        QTest::newRow("cut inside the header") << tinyJpeg(3).left(14) << 0;
        QTest::newRow("image data first") << QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6) << 0;
    }
    void frameHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, components);
        const auto info = JpegPdfWriter::readJpegInfo(bytes);
        QCOMPARE(info ? info->components : 0, components);
        if (info)
            QCOMPARE(QSize(info->width, info->height), QSize(3, 2));
    }

    void refusesOtherJpegs()
    {
        JpegPdfWriter writer;
        for (const QByteArray& bytes : {tinyJpeg(4), QByteArray("junk")}) {
            try {
                writer.addPage(bytes, QSizeF(100, 100), QRectF(0, 0, 10, 10));
                QFAIL("accepted");
            } catch (const AppError&) {
            }
        }
        // A refused picture leaves no half-added page behind.
        QCOMPARE(writer.pageCount(), 0);
    }

    // The whole file: objects, verbatim image bytes, the drawing, exact cross-reference offsets.
    void file()
    {
        QLocale::setDefault(QLocale(QLocale::German)); // numbers keep their "."
        JpegPdfWriter writer;
        writer.addPage(tinyJpeg(3), QSizeF(595.28, 841.89), QRectF(14, 122.5, 567.25, 597));
        writer.addPage(tinyJpeg(1), QSizeF(595.28, 841.89), QRectF(53.4735, 14, 488.3, 813.89));
        const QByteArray pdf = writer.toBytes();
        // Reset before the checks, because a failing QVERIFY returns at once and would leave the
        // German locale to later tests.
        QLocale::setDefault(QLocale::c());

        QVERIFY(pdf.startsWith("%PDF-1.4\n"));
        QVERIFY(pdf.endsWith("%%EOF\n"));
        QVERIFY(!pdf.contains("/Info"));
        // Pages 3 and 6 mean two shared objects and three per page, so two pages make 2 + 2 * 3 =
        // 8 objects.
        QVERIFY(pdf.contains("/Type /Pages /Kids [3 0 R 6 0 R] /Count 2"));
        QVERIFY(pdf.contains("/MediaBox [0 0 595.28 841.89]"));
        QVERIFY(pdf.contains("/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length "
                             + QByteArray::number(tinyJpeg(3).size()) + " >>\nstream\n" + tinyJpeg(3) + "\nendstream"));
        QVERIFY(pdf.contains("/ColorSpace /DeviceGray"));
        // The rectangle's y is written as given, measured from the bottom of the page; a flipped
        // one would be 841.89 - 122.5 - 597 = 122.39.
        QVERIFY(pdf.contains("stream\nq 567.25 0 0 597 14 122.5 cm /Im0 Do Q\nendstream"));
        QVERIFY(pdf.contains("q 488.3 0 0 813.89 53.4735 14 cm /Im0 Do Q"));

        const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
        QVERIFY(pdf.contains("startxref\n" + QByteArray::number(xref) + "\n%%EOF"));
        const QList<QByteArray> lines = pdf.mid(xref).split('\n');
        QCOMPARE(lines[1], QByteArray("0 9"));
        // The trailing space counts: with the line feed each entry is exactly 20 bytes, as the PDF
        // format demands.
        QCOMPARE(lines[2], QByteArray("0000000000 65535 f "));
        for (int object = 1; object <= 8; ++object) {
            const qsizetype at = pdf.indexOf("\n" + QByteArray::number(object) + " 0 obj\n") + 1;
            QCOMPARE(lines[2 + object], QByteArray::number(at).rightJustified(10, '0') + " 00000 n ");
        }
        QVERIFY(pdf.contains("trailer\n<< /Size 9 /Root 1 0 R >>"));
    }
};

VARDELO_TEST_MAIN(JpegPdfWriterTest)
#include "jpeg_pdf_writer_test.moc"
