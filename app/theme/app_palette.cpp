/*
 * Builds the colour palettes and the arithmetic that derives them. Two bases come from hex lists;
 * a selectable entry is the dark base itself or a copy of a base with its accent roles recomputed.
 * The bases and the list are function-local statics, built on first use and then shared by
 * reference. Hex lists, role names and the colour array are all indexed by the numeric value of
 * ColorRole, so a change of order has to be made in each of them together.
 */
#include "theme/app_palette.h"

#include <cmath>

namespace palette_math {
namespace {
int to8(double v)
{
    // Clamping first makes an out-of-range mix, for instance one with t above 1, stop at the
    // nearest end. An input of 0.5 gives 127.5 and so 128.
    const double scaled = std::round(std::clamp(v, 0.0, 1.0) * 255.0); // std::round: half away
    return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}
double mix(double a, double b, double t) { return a + (b - a) * t; }
} // namespace

QColor lerp(const QColor& a, const QColor& b, double t)
{
    return QColor(to8(mix(a.redF(), b.redF(), t)), to8(mix(a.greenF(), b.greenF(), t)),
                  to8(mix(a.blueF(), b.blueF(), t)), to8(mix(a.alphaF(), b.alphaF(), t)));
}

QColor over(const QColor& color, double opacity, const QColor& background)
{
    const double a = std::clamp(opacity, 0.0, 1.0);
    return QColor(to8(mix(background.redF(), color.redF(), a)),
                  to8(mix(background.greenF(), color.greenF(), a)),
                  to8(mix(background.blueF(), color.blueF(), a)));
}
} // namespace palette_math

namespace {
constexpr const char* kRoleNames[kColorRoleCount] = {
    "bg",     "surface", "surface2", "surface3", "border",  "cardNavy",        "text",
    "text2",  "gold",    "gold2",    "copper",   "warning", "danger",          "success",
    "info",   "partsStatsStart",     "partsStatsEnd",       "blue",            "lightBlue",
    "purple",
};

AppPalette make(const char* id, const char* label, AppPalette::Brightness b,
                std::initializer_list<const char*> hex)
{
    AppPalette p;
    p.id = QString::fromUtf8(id);
    p.label = QString::fromUtf8(label);
    p.brightness = b;
    int i = 0;
    // The position in the list decides the role, so a list needs exactly kColorRoleCount entries
    // in enum order. The assertion checks the count in debug builds.
    for (const char* h : hex)
        p.colors[i++] = QColor(QString::fromLatin1(h));
    Q_ASSERT(i == kColorRoleCount);
    return p;
}
} // namespace

AppPalette AppPalette::withAccent(const QColor& accent, const QString& newId,
                                  const QString& newLabel) const
{
    // Starting from a full copy carries over the brightness and the roles not set below, such as
    // text and danger.
    AppPalette p = *this;
    p.id = newId;
    p.label = newLabel;
    // Gold2 lies 18 % of the way to black, so an accent channel of 200 becomes 164.
    auto set = [&p](ColorRole r, const QColor& c) { p.colors[static_cast<int>(r)] = c; };
    set(ColorRole::Gold, accent);
    set(ColorRole::Gold2, palette_math::lerp(accent, QColor(0, 0, 0), 0.18));
    set(ColorRole::Copper, palette_math::lerp(accent, QColor(0x8B, 0x45, 0x13), 0.35));
    // Dark palettes keep the base's own stats pair. On a white surface, an accent channel of 0 at
    // 0.16 gives 214.
    if (isLight()) {
        set(ColorRole::PartsStatsStart, palette_math::over(accent, 0.16, surface()));
        set(ColorRole::PartsStatsEnd, palette_math::over(accent, 0.04, surface()));
    }
    return p;
}

const AppPalette& AppPalette::darkGold()
{
    static const AppPalette p = make(
        "dark_gold", "深色·金（原配色）", Brightness::Dark,
        {"#12141A", "#1E2129", "#252932", "#2A2E38", "#3A3F4A", "#1A1A2E", "#D0D4DC",
         "#9098A6", "#C8A04A", "#B8943E", "#B87333", "#D4A017", "#E05555", "#5A9E5F",
         "#7A8A9A", "#6A8FAE", "#4A6A8A", "#2980B9", "#5B9BD5", "#7B68EE"});
    return p;
}

const AppPalette& AppPalette::lightBase()
{
    static const AppPalette p = make(
        "light_base", "浅色基底", Brightness::Light,
        {"#F1F3F9", "#FFFFFF", "#ECEEF3", "#E6E8EE", "#C2C7CF", "#F7F9FF", "#181C20",
         "#42474E", "#1565C0", "#0D47A1", "#8A5A20", "#8A5A00", "#BA1A1A", "#2E7D32",
         "#5B7A99", "#E3ECF5", "#C9D8E8", "#1565C0", "#4A86C5", "#6A4FB6"});
    return p;
}

const QList<AppPalette>& AppPalette::all()
{
    // The lambda runs once. Its first element doubles as the fallback of byId(), so dark_gold has
    // to stay in front.
    static const QList<AppPalette> list = [] {
        const AppPalette& d = darkGold();
        const AppPalette& l = lightBase();
        auto s = [](const char* t) { return QString::fromUtf8(t); };
        return QList<AppPalette>{
            d,
            d.withAccent(QColor(0xD9, 0xA3, 0x02), s("dark_camera_gold"), s("深色·相机金")),
            d.withAccent(QColor(0xE0, 0xCD, 0xA0), s("dark_champagne"), s("深色·香槟金")),
            d.withAccent(QColor(0xB8, 0x73, 0x33), s("dark_copper"), s("深色·古铜")),
            d.withAccent(QColor(0xB9, 0xC0, 0xCB), s("dark_silver"), s("深色·素银")),
            l.withAccent(QColor(0x15, 0x65, 0xC0), s("light_blue"), s("浅色·蓝")),
            l.withAccent(QColor(0x1B, 0x5E, 0x20), s("light_green"), s("浅色·绿")),
            l.withAccent(QColor(0x6A, 0x4F, 0xB6), s("light_purple"), s("浅色·紫")),
            l.withAccent(QColor(0x00, 0x60, 0x6A), s("light_teal"), s("浅色·青")),
        };
    }();
    return list;
}

const AppPalette& AppPalette::byId(const std::optional<QString>& id)
{
    const auto& list = all();
    // A missing id and an unmatched one both end at the final return. The reference stays usable
    // because it points into the static list.
    if (id) {
        for (const AppPalette& p : list)
            if (p.id == *id)
                return p;
    }
    return list.first();
}

QString AppPalette::roleName(ColorRole role)
{
    return QString::fromLatin1(kRoleNames[static_cast<int>(role)]);
}

