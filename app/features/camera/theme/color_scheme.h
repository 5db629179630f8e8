#pragma once
// Colour schemes generated from one seed colour, for the camera section's own look.
//
// A tonal palette keeps one hue and one chroma (CIE LCh) and gives a colour at any tone
// (CIE L*, 0 black to 100 white); a scheme takes its roles from six such palettes at fixed
// tones. Two variants: `Fidelity` keeps the seed's own hue and chroma for the primary colours
// (the primary container is the seed's own tone), `TonalSpot` tones the seed down to a calm
// chroma.
#include "app_export.h"

#include <QColor>

enum class SchemeVariant { Fidelity, TonalSpot };

namespace color_math {
struct Lch {
    double l = 0; // 0 .. 100
    double c = 0;
    double h = 0; // degrees, 0 .. 360
};
APP_EXPORT Lch toLch(const QColor& color);
// The colour of lightness `tone` at `hue`, with the chroma lowered as far as the sRGB gamut
// requires; opaque.
APP_EXPORT QColor fromLch(double tone, double chroma, double hue);
// Smallest angle between two hues, in degrees.
APP_EXPORT double hueDistance(double a, double b);
} // namespace color_math

class APP_EXPORT TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    QColor tone(double t) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue = 0;
    double m_chroma = 0;
};

// The roles of a scheme; names as the camera screens use them.
struct APP_EXPORT ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
        surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface;
    QColor shadow, scrim;

    static ColorScheme fromSeed(const QColor& seed, SchemeVariant variant, bool dark = false);
};
