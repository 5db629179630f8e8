#pragma once
// The geometry of a scanned page: whether the corners the edge detection reported can be used,
// and the perspective correction that straightens the page to them.
//
// A corner list holds 8 numbers, the x and y of top-left, top-right, bottom-right and
// bottom-left, each a fraction of the upright image's width or height.
#include "app_export.h"

#include <QImage>
#include <QList>
#include <optional>

class APP_EXPORT ScanGeometry {
public:
    // Exactly 8 numbers, each within -0.02..1.02, an area within 0.06..0.95 and convex.
    static bool isValidQuad(const std::optional<QList<double>>& corners);
    // The page straightened to the corners as an RGB image: always portrait (width / height
    // within 0.55..0.95), height 600..maxSide; null when the corners are not valid, the image
    // is 1 pixel wide or high, the page is under 4 pixels or the mapping is degenerate.
    static QImage warpToQuad(const QImage& image, const std::optional<QList<double>>& corners, int maxSide);

private:
    friend class ScanGeometryTest;
    // Shoelace area of the four points in list order (1 = the whole image).
    static double area(const QList<double>& c);
    // Every turn that is not nearly straight turns the same way, and at least one does.
    static bool isConvex(const QList<double>& c);
};
