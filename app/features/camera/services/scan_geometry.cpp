/*
 * Checks a reported corner quadrilateral and resamples the image inside it into an upright
 * rectangle. warpToQuad first asks isValidQuad, which needs both area and isConvex to accept the
 * corners, then derives the output size from the side lengths and walks the output pixels, using
 * the mapping from squareToQuad to find where each one lies in the source. Nothing is kept between
 * calls, and a refusal at any of these stages gives a null image that the caller must test for.
 */
#include "features/camera/services/scan_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Divisors and corner sums smaller than this count as zero.
constexpr double kWarpTiny = 1e-9;

double pointDistance(double ax, double ay, double bx, double by)
{
    return std::hypot(bx - ax, by - ay);
}

// Nearest integer, halves away from zero.
int roundInt(double v)
{
    return int(std::lround(v));
}

// The projective mapping of the unit square onto a quadrilateral (Heckbert).
struct SquareToQuad {
    double a = 0, b = 0, d = 0, e = 0, g = 0, h = 0, x0 = 0, y0 = 0;
};

std::optional<SquareToQuad> squareToQuad(const double x[4], const double y[4])
{
    SquareToQuad m;
    m.x0 = x[0];
    m.y0 = y[0];
    const double sx = x[0] - x[1] + x[2] - x[3];
    const double sy = y[0] - y[1] + y[2] - y[3];
    // Both sums vanish when the corners form a parallelogram. The mapping is then affine: g and h
    // stay 0, so the divisor w in warpToQuad is 1 everywhere.
    if (std::abs(sx) < kWarpTiny && std::abs(sy) < kWarpTiny) {
        m.a = x[1] - x[0];
        m.b = x[2] - x[1];
        m.d = y[1] - y[0];
        m.e = y[2] - y[1];
        return m;
    }
    const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], dy1 = y[1] - y[2], dy2 = y[3] - y[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    // den is the cross product of the two edges meeting at corner 2. When they are nearly
    // parallel, g and h would grow without bound.
    if (std::abs(den) < kWarpTiny)
        return std::nullopt;
    m.g = (sx * dy2 - dx2 * sy) / den;
    m.h = (dx1 * sy - sx * dy1) / den;
    m.a = x[1] - x[0] + m.g * x[1];
    m.b = x[3] - x[0] + m.h * x[3];
    m.d = y[1] - y[0] + m.g * y[1];
    m.e = y[3] - y[0] + m.h * y[3];
    return m;
}

} // namespace

bool ScanGeometry::isValidQuad(const std::optional<QList<double>>& corners)
{
    if (!corners || corners->size() != 8)
        return false;
    for (double v : *corners) {
        // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
        if (!(v >= -0.02 && v <= 1.02))
            return false;
    }
    const double a = area(*corners);
    if (a < 0.06 || a > 0.95)
        return false;
    return isConvex(*corners);
}

double ScanGeometry::area(const QList<double>& c)
{
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const int n = (i + 1) % 4;
        sum += c[2 * i] * c[2 * n + 1] - c[2 * n] * c[2 * i + 1];
    }
    return std::abs(sum) / 2;
}

bool ScanGeometry::isConvex(const QList<double>& c)
{
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const int p1 = (i + 1) % 4, p2 = (i + 2) % 4;
        const double cross = (c[2 * p1] - c[2 * i]) * (c[2 * p2 + 1] - c[2 * p1 + 1])
                             - (c[2 * p1 + 1] - c[2 * i + 1]) * (c[2 * p2] - c[2 * p1]);
        // At a nearly straight corner rounding could decide the sign, so the corner has no vote.
        if (std::abs(cross) < 1e-6)
            continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return sign != 0;
}

QImage ScanGeometry::warpToQuad(const QImage& image, const std::optional<QList<double>>& corners, int maxSide)
{
    if (!isValidQuad(corners) || image.width() <= 1 || image.height() <= 1)
        return {};
    const QImage src = image.convertToFormat(QImage::Format_RGB888);
    const int sw = src.width(), sh = src.height();
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        // Valid corners may lie up to 2% outside the image, so they are pulled back in. Scaling by
        // sw - 1 puts the fraction 1 on the last column, not one past it.
        x[i] = std::clamp((*corners)[2 * i], 0.0, 1.0) * (sw - 1);
        y[i] = std::clamp((*corners)[2 * i + 1], 0.0, 1.0) * (sh - 1);
    }
    // TL 0, TR 1, BR 2, BL 3.
    const double avgW = (pointDistance(x[0], y[0], x[1], y[1]) + pointDistance(x[3], y[3], x[2], y[2])) / 2;
    const double avgH = (pointDistance(x[0], y[0], x[3], y[3]) + pointDistance(x[1], y[1], x[2], y[2])) / 2;
    if (avgW < 4 || avgH < 4)
        return {};
    const double ratio = std::clamp(avgW / avgH, 0.55, 0.95);
    // maxSide must be at least 600, because std::clamp needs a low bound no greater than the high
    // one. Corners at 0.1 and 0.9 of a 3001 x 4001 image give sides of 2400 and 3200, so the ratio
    // is 0.75 and a maxSide of 1200 yields 900 x 1200.
    const int outH = std::clamp(roundInt(avgH), 600, maxSide);
    const int outW = std::clamp(roundInt(outH * ratio), 2, maxSide);

    const std::optional<SquareToQuad> m = squareToQuad(x, y);
    if (!m)
        return {};

    QImage out(outW, outH, QImage::Format_RGB888);
    out.fill(Qt::black);
    for (int i = 0; i < outH; ++i) {
        uchar* line = out.scanLine(i);
        const double v = outH > 1 ? double(i) / (outH - 1) : 0.0;
        for (int j = 0; j < outW; ++j) {
            const double u = outW > 1 ? double(j) / (outW - 1) : 0.0;
            // Mapping from output to source gives each output pixel its own source position, so
            // enlarging leaves no gaps.
            const double w = m->g * u + m->h * v + 1;
            if (std::abs(w) < kWarpTiny)
                continue;
            const double px = (m->a * u + m->b * v + m->x0) / w;
            const double py = (m->d * u + m->e * v + m->y0) / w;
            // Rounding can push a border pixel just outside the source; it keeps the black fill
            // instead of reading beyond the image.
            if (!(px >= 0 && py >= 0 && px <= sw - 1 && py <= sh - 1))
                continue;
            // Bilinear: at the last column or row the far neighbour has weight 0 and is not read.
            const int ix = int(px), iy = int(py);
            const double fx = px - ix, fy = py - iy;
            const int nx = std::min(ix + 1, sw - 1), ny = std::min(iy + 1, sh - 1);
            const uchar* r0 = src.constScanLine(iy);
            const uchar* r1 = src.constScanLine(ny);
            for (int ch = 0; ch < 3; ++ch) {
                const double top = r0[3 * ix + ch] * (1 - fx) + r0[3 * nx + ch] * fx;
                const double bottom = r1[3 * ix + ch] * (1 - fx) + r1[3 * nx + ch] * fx;
                line[3 * j + ch] = uchar(std::clamp(roundInt(top * (1 - fy) + bottom * fy), 0, 255));
            }
        }
    }
    return out;
}
