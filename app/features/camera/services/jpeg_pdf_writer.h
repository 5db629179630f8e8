#pragma once
// A PDF document of JPEG pictures, one per page, written by hand: each picture's bytes go into
// the file unchanged (no decoding, no re-encoding), which no general PDF painter promises.
// The file holds a catalog, the page tree and per page the page, its image and its content;
// no document information. Numbers are written with "." whatever the locale.
#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

class APP_EXPORT JpegPdfWriter {
public:
    // What the frame header of a JPEG says.
    struct JpegInfo {
        int width = 0;
        int height = 0;
        int components = 0; // 1 grey, 3 colour
        int bitsPerComponent = 8;
    };
    // None when the bytes are not a JPEG with a readable frame header.
    static std::optional<JpegInfo> readJpegInfo(const QByteArray& jpeg);
    // The frame header of a picture a page can hold; AppError when the bytes are no JPEG or
    // neither grey nor colour.
    static JpegInfo requireJpegInfo(const QByteArray& jpeg);

    // A page of `pageSize` points holding the picture at `placement` (points, origin at the
    // page's bottom left). AppError when the bytes are no JPEG or neither grey nor colour.
    void addPage(const QByteArray& jpeg, QSizeF pageSize, QRectF placement);
    int pageCount() const { return int(m_pages.size()); }
    // The whole file.
    QByteArray toBytes() const;

    // A number as PDF writes it: at most 4 decimals, no trailing zeros, "." as separator.
    static QByteArray number(double v);

private:
    struct Page {
        QByteArray jpeg;
        JpegInfo info;
        QSizeF size;
        QRectF placement;
    };
    QList<Page> m_pages;
};
