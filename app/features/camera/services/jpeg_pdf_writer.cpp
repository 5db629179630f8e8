/*
 * Wraps JPEG bytes in a PDF using only what their frame header says. A picture is checked when its
 * page is added, and the parsed header is kept beside the bytes, so writing needs no second parse.
 * Writing leaves the pages as they are and builds the file in memory, noting where each object
 * starts for the cross-reference table at the end.
 */
#include "features/camera/services/jpeg_pdf_writer.h"

#include "core/app_error.h"

namespace {

// Big-endian: 0x05 0xA0 gives 1440. The uchar casts stop bytes from 0x80 up being sign-extended.
// The caller checks that at + 1 is in range.
int be16(const QByteArray& b, qsizetype at)
{
    return (uchar(b[at]) << 8) | uchar(b[at + 1]);
}

// Frame headers of every coding process (not DHT C4, JPG C8 or DAC CC).
bool isFrameHeader(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

QByteArray ref(int object)
{
    return QByteArray::number(object) + " 0 R";
}

} // namespace

std::optional<JpegPdfWriter::JpegInfo> JpegPdfWriter::readJpegInfo(const QByteArray& jpeg)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return std::nullopt;
    qsizetype at = 2;
    while (at + 1 < jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return std::nullopt;
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // From here `at` is on the segment's length field, which counts its own two bytes.
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        if (marker == 0xD9 || marker == 0xDA || at + 2 > jpeg.size())
            return std::nullopt; // image data before any frame header
        const int length = be16(jpeg, at);
        if (length < 2 || at + length > jpeg.size())
            return std::nullopt;
        if (isFrameHeader(marker)) {
            // The component count is read at offset 7, so the segment needs 8 bytes.
            if (length < 8)
                return std::nullopt;
            JpegInfo info;
            info.bitsPerComponent = uchar(jpeg[at + 2]);
            info.height = be16(jpeg, at + 3);
            info.width = be16(jpeg, at + 5);
            info.components = uchar(jpeg[at + 7]);
            return info;
        }
        at += length;
    }
    return std::nullopt;
}

JpegPdfWriter::JpegInfo JpegPdfWriter::requireJpegInfo(const QByteArray& jpeg)
{
    const std::optional<JpegInfo> info = readJpegInfo(jpeg);
    // A header can parse and still give 0 for a side.
    if (!info || info->width <= 0 || info->height <= 0)
        throw AppError(QStringLiteral("页面图片不是有效的 JPEG"));
    if (info->components != 1 && info->components != 3)
        throw AppError(QStringLiteral("页面图片的颜色格式不受支持"));
    return *info;
}

void JpegPdfWriter::addPage(const QByteArray& jpeg, QSizeF pageSize, QRectF placement)
{
    // The check throws before the append, so a refused picture leaves the page list unchanged.
    m_pages.append(Page{jpeg, requireJpegInfo(jpeg), pageSize, placement});
}

QByteArray JpegPdfWriter::number(double v)
{
    // Four decimals guarantee a point, so stripping zeros cannot shorten a whole number: 100.0000
    // becomes 100. A tiny negative ends as "-0" and is written as 0.
    QByteArray s = QByteArray::number(v, 'f', 4);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s == "-0" ? QByteArray("0") : s;
}

QByteArray JpegPdfWriter::toBytes() const
{
    QByteArray out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets; // of objects 1..n
    // Objects must be begun in number order, because offsets[n - 1] is taken as the place of
    // object n.
    auto begin = [&](int object) {
        Q_ASSERT(offsets.size() == object - 1);
        offsets.append(out.size());
        out += QByteArray::number(object) + " 0 obj\n";
    };
    const QByteArray end = "endobj\n";

    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\n" + end;
    QByteArray kids;
    // Page numbers are known before the pages are written: two pages are objects 3 and 6, each
    // followed by its image and content.
    for (int k = 0; k < m_pages.size(); ++k)
        kids += (k ? " " : "") + ref(3 + 3 * k);
    begin(2);
    out += "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + " >>\n" + end;

    for (int k = 0; k < m_pages.size(); ++k) {
        const Page& p = m_pages[k];
        const int page = 3 + 3 * k, image = page + 1, content = page + 2;
        begin(page);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(p.size.width()) + ' '
               + number(p.size.height()) + "] /Resources << /XObject << /Im0 " + ref(image)
               + " >> >> /Contents " + ref(content) + " >>\n" + end;
        begin(image);
        out += "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(p.info.width) + " /Height "
               + QByteArray::number(p.info.height) + " /ColorSpace "
               + (p.info.components == 1 ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent "
               + QByteArray::number(p.info.bitsPerComponent) + " /Filter /DCTDecode /Length "
               + QByteArray::number(p.jpeg.size()) + " >>\nstream\n";
        out += p.jpeg;
        out += "\nendstream\n" + end;
        // The matrix stretches the unit-square image to the placement: 500 by 300 at (40, 60)
        // gives "500 0 0 300 40 60 cm".
        const QByteArray draw = "q " + number(p.placement.width()) + " 0 0 " + number(p.placement.height()) + ' '
                                + number(p.placement.x()) + ' ' + number(p.placement.y()) + " cm /Im0 Do Q";
        begin(content);
        out += "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream\n" + end;
    }

    const qsizetype xref = out.size();
    // One more than the objects, for the free entry 0.
    const int count = int(offsets.size()) + 1;
    out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    // Entries must be exactly 20 bytes, hence the padding and the space before the newline. Object
    // 1 starts at byte 15, after the header.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(count) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}
