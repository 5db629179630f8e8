// A small spreadsheet for the demo's exports: one sheet of inline strings and numbers in an
// uncompressed zip, enough for a spreadsheet program to open.
#include "demo_core.h"

#include <QVariant>

namespace {

// Bitwise CRC-32 with the reflected polynomial and no lookup table, so each byte costs eight
// steps. Empty input gives 0, because the all-ones start value is inverted straight back.
quint32 workbookCrc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // The cast keeps a byte of 0x80 or more, as in UTF-8 Chinese text, from being
        // sign-extended where char is signed, which would flip the upper 24 bits too.
        crc ^= quint8(ch);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the lowest byte first: 0x0800 in 2 bytes becomes 00 08. Higher bytes are dropped without
// notice, so the value must fit the width.
void putWorkbookLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Each file's header and data go to `out` while its directory entry collects in `central`, which
// follows the last file. Sizes and offsets have 32 bits and the file count 16, so the archive must
// stay within those limits.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& files)
{
    QByteArray out, central;
    for (const auto& [name, data] : files) {
        // Taken before the header is appended, since the directory entry must point at the
        // header's first byte; it is 0 for the first file.
        const quint32 offset = quint32(out.size());
        const quint32 crc = workbookCrc32(data);
        putWorkbookLe(out, 0x04034b50, 4);
        putWorkbookLe(out, 20, 2);
        putWorkbookLe(out, 0x0800, 2); // UTF-8 names
        putWorkbookLe(out, 0, 2);      // stored
        putWorkbookLe(out, 0, 4);      // time, date
        putWorkbookLe(out, crc, 4);
        // Compressed and uncompressed size, equal because the data is stored as it is.
        putWorkbookLe(out, quint32(data.size()), 4);
        putWorkbookLe(out, quint32(data.size()), 4);
        putWorkbookLe(out, quint32(name.size()), 2);
        // No extra field, so the data follows the name directly: for "_rels/.rels" it starts 30 +
        // 11 = 41 bytes after `offset`.
        putWorkbookLe(out, 0, 2);
        out += name + data;
        // The directory repeats the local header's flags, CRC, sizes and name length; a change to
        // one must be made in both.
        putWorkbookLe(central, 0x02014b50, 4);
        putWorkbookLe(central, 20, 2);
        putWorkbookLe(central, 20, 2);
        putWorkbookLe(central, 0x0800, 2);
        putWorkbookLe(central, 0, 2);
        putWorkbookLe(central, 0, 4);
        putWorkbookLe(central, crc, 4);
        putWorkbookLe(central, quint32(data.size()), 4);
        putWorkbookLe(central, quint32(data.size()), 4);
        putWorkbookLe(central, quint32(name.size()), 2);
        putWorkbookLe(central, 0, 2);
        putWorkbookLe(central, 0, 2);
        putWorkbookLe(central, 0, 2);
        putWorkbookLe(central, 0, 2);
        putWorkbookLe(central, 0, 4);
        putWorkbookLe(central, offset, 4);
        central += name;
    }
    // Must be read before `central` is appended, as the end record gives the directory's start.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    putWorkbookLe(out, 0x06054b50, 4);
    putWorkbookLe(out, 0, 4);
    putWorkbookLe(out, quint32(files.size()), 2);
    putWorkbookLe(out, quint32(files.size()), 2);
    putWorkbookLe(out, quint32(central.size()), 4);
    putWorkbookLe(out, centralOffset, 4);
    putWorkbookLe(out, 0, 2);
    return out;
}

} // namespace

// Wraps every value as a string variant, so "007" stays text and keeps its zeros.
QByteArray demo::workbook(const QString& sheetName, const QList<QStringList>& rows)
{
    QList<QVariantList> cells;
    for (const QStringList& row : rows) {
        QVariantList line;
        for (const QString& value : row)
            line << value;
        cells << line;
    }
    return workbook(sheetName, cells);
}

QByteArray demo::workbook(const QString& sheetName, const QList<QVariantList>& rows)
{
    auto cell = [](const QVariant& value) -> QByteArray {
        const int type = value.typeId();
        // Other types, bool among them, are written as text. Fifteen digits hide binary rounding:
        // 0.1 + 0.2 is written as 0.3.
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
            return "<c><v>" + QByteArray::number(value.toDouble(), 'g', 15) + "</v></c>";
        // Escaping keeps "a<b" from breaking the XML.
        return "<c t=\"inlineStr\"><is><t>" + value.toString().toHtmlEscaped().toUtf8() + "</t></is></c>";
    };
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (const QVariantList& row : rows) {
        sheet += "<row>";
        // Cells carry no reference, so their order sets the column; an empty value still writes a
        // cell and keeps later ones in place.
        for (const QVariant& value : row)
            sheet += cell(value);
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The parts find each other by path and id: the root relationship leads to xl/workbook.xml,
    // whose rId1 leads to the sheet. Renaming a part means changing its relationship and content
    // type too.
    return storedZip({
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
         "PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
         "name=\"" + sheetName.toHtmlEscaped().toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

