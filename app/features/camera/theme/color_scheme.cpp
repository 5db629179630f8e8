/*
 * Converts between sRGB and CIE LCh and derives every role of a colour scheme from one seed.
 * fromSeed() measures the seed with toLch(), builds palettes that hold only a hue and a chroma,
 * and asks each of them for fixed tones. Each request runs through fromLch(), which lowers the
 * chroma until the colour fits sRGB. Nothing is cached and the shared constants are read-only, so
 * a result depends on the arguments alone.
 */
#include "features/camera/theme/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace color_math {
namespace {
// The two limits belong together: kKappa * kEpsilon is 8, the L* below which the lightness curve
// is a straight line.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
constexpr std::array<double, 3> kWhite{0.95047, 1.0, 1.08883}; // D65

double linearized(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double delinearized(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
double labF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }
double labInvF(double f)
{
    const double f3 = f * f * f;
    // The test is on the cube, the value about to be returned, so this switches branch at the same
    // point as labF(). f = 0.5 gives 0.125, well above the limit of about 0.0089.
    return f3 > kEpsilon ? f3 : (116.0 * f - 16.0) / kKappa;
}

// Linear sRGB of an L*a*b* colour; may lie outside 0..1.
std::array<double, 3> linearRgb(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double x = labInvF(fx) * kWhite[0];
    // y comes straight from the lightness. For l = 50, fy is 66 / 116 = 0.569 and y about 0.184.
    const double y = (l > kKappa * kEpsilon ? fy * fy * fy : l / kKappa) * kWhite[1];
    const double z = labInvF(fz) * kWhite[2];
    return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool inGamut(const std::array<double, 3>& rgb)
{
    // The matrices here and in toLch() are rounded and only nearly inverse, so a colour on the
    // gamut's edge may land a hair outside 0..1. Without the slack it would lose chroma for
    // nothing.
    constexpr double slack = 1e-4;
    return std::all_of(rgb.begin(), rgb.end(),
                       [](double v) { return v >= -slack && v <= 1.0 + slack; });
}

QColor toColor(const std::array<double, 3>& rgb)
{
    auto channel = [](double v) {
        // The inner clamp removes what inGamut() let through as slack before the curve is applied;
        // lround takes the nearest of 0..255 where a plain cast would cut off.
        return static_cast<int>(std::lround(std::clamp(delinearized(std::clamp(v, 0.0, 1.0)), 0.0, 1.0) * 255.0));
    };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}
} // namespace

Lch toLch(const QColor& color)
{
    const double r = linearized(color.redF()), g = linearized(color.greenF()),
                 b = linearized(color.blueF());
    // Dividing by the white point brings white to x = y = z = 1, which puts the greys at a and b
    // close to 0.
    const double x = (0.41233895 * r + 0.35762064 * g + 0.18051042 * b) / kWhite[0];
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / kWhite[1];
    const double z = (0.01932141 * r + 0.11916382 * g + 0.95034478 * b) / kWhite[2];
    const double fx = labF(x), fy = labF(y), fz = labF(z);
    const double l = 116.0 * fy - 16.0;
    const double a = 500.0 * (fx - fy);
    const double bb = 200.0 * (fy - fz);
    double h = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    // atan2 answers in -180..180, so -90 becomes 270. For a grey the hue is only rounding noise.
    if (h < 0)
        h += 360.0;
    return Lch{l, std::hypot(a, bb), h};
}

QColor fromLch(double tone, double chroma, double hue)
{
    // The ends of the scale have one colour each, whatever the chroma; this also keeps tones
    // outside 0..100 out of the formulas.
    if (tone <= 0)
        return QColor(0, 0, 0);
    if (tone >= 100)
        return QColor(255, 255, 255);
    const double rad = hue * std::numbers::pi / 180.0;
    auto at = [&](double c) { return linearRgb(tone, c * std::cos(rad), c * std::sin(rad)); };
    if (inGamut(at(chroma)))
        return toColor(at(chroma));
    // The most chroma the gamut allows at this tone and hue.
    double lo = 0, hi = chroma;
    // lo stays inside the gamut (chroma 0 is a grey) and hi outside it (the requested chroma has
    // just failed). 24 halvings narrow a chroma of 80 to about 0.000005, far less than an 8-bit
    // step.
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        (inGamut(at(mid)) ? lo : hi) = mid;
    }
    return toColor(at(lo));
}

double hueDistance(double a, double b)
{
    // Whole turns go first, then the shorter way round is taken: 350 and 10 are 340 apart, which
    // gives 20.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}
} // namespace color_math

QColor TonalPalette::tone(double t) const { return color_math::fromLch(t, m_chroma, m_hue); }

namespace {
// The error palette: a strong red, the same for every seed.
const TonalPalette kErrorPalette(40.0, 80.0);

// The extra turn keeps the result from going negative for a `by` down to -360: 330 + 60 + 360 =
// 750 gives 30.
double rotated(double hue, double by) { return std::fmod(hue + by + 360.0, 360.0); }
} // namespace

ColorScheme ColorScheme::fromSeed(const QColor& seed, SchemeVariant variant, bool dark)
{
    const color_math::Lch src = color_math::toLch(seed);
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant;
    if (variant == SchemeVariant::Fidelity) {
        primary = TonalPalette(src.h, src.c);
        // The larger value wins: a chroma of 80 gives 48 (against 40), a chroma of 40 gives 20
        // (against 8). The two rules meet at 64.
        secondary = TonalPalette(src.h, std::max(src.c - 32.0, src.c * 0.5));
        tertiary = TonalPalette(rotated(src.h, 60), std::max(src.c * 0.5, 16.0));
        neutral = TonalPalette(src.h, src.c / 8.0);
        neutralVariant = TonalPalette(src.h, src.c / 8.0 + 4.0);
    } else {
        // Only the hue of the seed counts in this variant, so a pale and a vivid seed of one hue
        // give the same scheme.
        primary = TonalPalette(src.h, 36);
        secondary = TonalPalette(src.h, 16);
        tertiary = TonalPalette(rotated(src.h, 60), 24);
        neutral = TonalPalette(src.h, 6);
        neutralVariant = TonalPalette(src.h, 8);
    }
    const TonalPalette& e = kErrorPalette;
    // Light tones, then dark ones.
    auto t = [dark](double light, double darkTone) { return dark ? darkTone : light; };

    ColorScheme s;
    s.dark = dark;
    s.primary = primary.tone(t(40, 80));
    s.onPrimary = primary.tone(t(100, 20));
    if (variant == SchemeVariant::Fidelity && !dark) {
        // The container is the seed's own tone; its text is dark or light, whichever reads.
        s.primaryContainer = primary.tone(src.l);
        // A seed of tone 62 gets text at tone 10, one of tone 30 gets text at 95.
        s.onPrimaryContainer = primary.tone(src.l >= 50 ? 10 : 95);
    } else {
        s.primaryContainer = primary.tone(t(90, 30));
        s.onPrimaryContainer = primary.tone(t(10, 90));
    }
    s.inversePrimary = primary.tone(t(80, 40));
    s.secondary = secondary.tone(t(40, 80));
    s.onSecondary = secondary.tone(t(100, 20));
    s.secondaryContainer = secondary.tone(t(90, 30));
    s.onSecondaryContainer = secondary.tone(t(10, 90));
    s.tertiary = tertiary.tone(t(40, 80));
    s.onTertiary = tertiary.tone(t(100, 20));
    s.tertiaryContainer = tertiary.tone(t(90, 30));
    s.onTertiaryContainer = tertiary.tone(t(10, 90));
    s.error = e.tone(t(40, 80));
    s.onError = e.tone(t(100, 20));
    s.errorContainer = e.tone(t(90, 30));
    s.onErrorContainer = e.tone(t(10, 90));
    s.background = neutral.tone(t(98, 6));
    s.onBackground = neutral.tone(t(10, 90));
    s.surface = neutral.tone(t(98, 6));
    s.onSurface = neutral.tone(t(10, 90));
    s.surfaceVariant = neutralVariant.tone(t(90, 30));
    s.onSurfaceVariant = neutralVariant.tone(t(30, 80));
    s.surfaceContainerLowest = neutral.tone(t(100, 4));
    s.surfaceContainerLow = neutral.tone(t(96, 10));
    s.surfaceContainer = neutral.tone(t(94, 12));
    s.surfaceContainerHigh = neutral.tone(t(92, 17));
    s.surfaceContainerHighest = neutral.tone(t(90, 22));
    s.outline = neutralVariant.tone(t(50, 60));
    s.outlineVariant = neutralVariant.tone(t(80, 30));
    s.inverseSurface = neutral.tone(t(20, 90));
    s.onInverseSurface = neutral.tone(t(95, 20));
    s.shadow = QColor(0, 0, 0);
    s.scrim = QColor(0, 0, 0);
    return s;
}
