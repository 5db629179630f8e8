/*
 * Turns icon names into drawings by writing the name as text in an icon font, whose ligatures
 * replace the whole word with one glyph. A name first passes through glyphName, which picks a
 * spelling the font can draw, and then paint or outline sets it centred in a square font size.
 * pixmap and icon build on paint for callers that need an image, and IconView is a widget that
 * calls paint with a colour resolved at each draw. The font family and the answers about glyphs
 * are worked out once and kept for the process, so they need the application object to exist
 * first.
 */
#include "widgets/ui/app_icons.h"

#include "theme/theme_scope.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

namespace {
// Names the pages use whose variant the regular font does not carry under that name.
const QHash<QString, QString>& variantTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("notifications_none_rounded"), QStringLiteral("notifications_none")},
        {QStringLiteral("info_outline_rounded"), QStringLiteral("info_outline")},
        {QStringLiteral("document_scanner_outlined"), QStringLiteral("document_scanner")},
        {QStringLiteral("campaign_outlined"), QStringLiteral("campaign")},
        {QStringLiteral("palette_outlined"), QStringLiteral("palette")},
        {QStringLiteral("grid_view_outlined"), QStringLiteral("grid_view")},
        {QStringLiteral("photo_camera_outlined"), QStringLiteral("photo_camera")},
        {QStringLiteral("photo_library_outlined"), QStringLiteral("photo_library")},
        {QStringLiteral("sd_storage_outlined"), QStringLiteral("sd_storage")},
        {QStringLiteral("tune_outlined"), QStringLiteral("tune")},
        {QStringLiteral("logout_rounded"), QStringLiteral("logout")},
        {QStringLiteral("close_rounded"), QStringLiteral("close")},
        {QStringLiteral("person_outlined"), QStringLiteral("person_outline")},
        {QStringLiteral("check_circle_outlined"), QStringLiteral("check_circle_outline")},
        {QStringLiteral("delete_outlined"), QStringLiteral("delete_outline")},
        {QStringLiteral("error_outlined"), QStringLiteral("error_outline")},
        {QStringLiteral("help_outlined"), QStringLiteral("help_outline")},
        {QStringLiteral("lock_outlined"), QStringLiteral("lock_outline")},
    };
    return table;
}

// An installed font wins over the files, which are tried in order until one loads.
QString loadFamily()
{
    const QString wanted = QStringLiteral("Material Icons");
    if (QFontDatabase::families().contains(wanted))
        return wanted;
    const QStringList candidates{
        QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/"
                       "MaterialIcons-Regular.ttf"),
    };
    for (const QString& file : candidates) {
        if (!QFile::exists(file))
            continue;
        // A file that cannot be loaded gives the id -1, for which the family list is empty, so the
        // loop goes on to the next candidate.
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    return {};
}

// Shapes the text and counts the resulting glyphs. A name the font knows as a ligature, such as
// "wifi_off", comes out as 1; without the ligature its eight characters count separately. An empty
// text gives 0.
int glyphCount(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Glyph runs are taken from laid-out lines, so without this line the layout would have none to
    // report.
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes())
            if (index == 0) // the font has no glyph: not a ligature
                return -1;
        count += run.glyphIndexes().size();
    }
    return count;
}
} // namespace

QString AppIcons::family()
{
    // Looked up once; an empty result is kept as well, so a font installed later is not noticed
    // until the next start.
    static const QString family = loadFamily();
    return family;
}

QFont AppIcons::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging); // a missing ligature must not fall back to letters
    return f;
}

// Whether the icon font draws a name is a fact of the installed font: kept process-wide on
// purpose, like the font itself.
bool AppIcons::hasGlyph(const QString& name)
{
    static QHash<QString, bool> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    // The family is checked first because a font with an empty family name would resolve to some
    // default font, and the count would describe that one. The size 24 only serves the
    // measurement; the answer is used for all sizes.
    const bool has = !family().isEmpty() && glyphCount(name, font(24)) == 1;
    cache.insert(name, has);
    return has;
}

// Order matters: the table comes first, then the name as it is, then the name without its suffix.
// "person_outlined" must reach the table, since cutting its suffix would give "person", a
// different icon. "edit_outlined" is not in the table; if the font lacks it, nine characters are
// cut and "edit" is tried. A name that fails everywhere is returned unchanged.
QString AppIcons::glyphName(const QString& name)
{
    const auto& table = variantTable();
    if (auto it = table.constFind(name); it != table.constEnd())
        return *it;
    if (hasGlyph(name))
        return name;
    for (const QString& suffix : {QStringLiteral("_outlined"), QStringLiteral("_rounded"),
                                  QStringLiteral("_sharp"), QStringLiteral("_outline")}) {
        if (name.endsWith(suffix)) {
            const QString base = name.chopped(suffix.size());
            if (hasGlyph(base))
                return base;
        }
    }
    return name;
}

void AppIcons::paint(QPainter& p, const QRectF& rect, const QString& name, const QColor& color)
{
    // The shorter side sets the font size, cut to whole pixels: a 22.4 square draws at 22. Below
    // one pixel nothing is drawn, as a font cannot have size 0.
    const int px = static_cast<int>(std::min(rect.width(), rect.height()));
    if (px <= 0)
        return;
    // Font, pen and render hint are put back afterwards, so callers can go on drawing with their
    // own.
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(px));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, glyphName(name));
    p.restore();
}

QPainterPath AppIcons::outline(const QRectF& rect, const QString& name)
{
    QPainterPath path;
    const int px = static_cast<int>(std::min(rect.width(), rect.height()));
    if (px <= 0)
        return path;
    const QFont f = font(px);
    const QString glyph = glyphName(name);
    // Centred in `rect` as drawText's AlignCenter centres the line.
    const QFontMetricsF metrics(f);
    // addText wants the start of the baseline, not a corner, hence the ascent. For a centre at y
    // 20, a line height of 24 and an ascent of 19, the line's top is at 8 and its baseline at 27.
    const QPointF baseline(rect.center().x() - metrics.horizontalAdvance(glyph) / 2,
                           rect.center().y() - metrics.height() / 2 + metrics.ascent());
    path.addText(baseline, f, glyph);
    return path;
}

QPixmap AppIcons::pixmap(const QString& name, int pixelSize, const QColor& color, qreal dpr)
{
    // The pixmap is sized in device pixels, 48 × 48 for size 24 at ratio 2. With the ratio set
    // before painting, the painter still works in 24 × 24 logical units.
    QPixmap pm(QSize(pixelSize, pixelSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, pixelSize, pixelSize), name, color);
    return pm;
}

QIcon AppIcons::icon(const QString& name, int pixelSize, const QColor& color)
{
    QIcon icon;
    // Two resolutions let QIcon choose a sharp image on normal and on high-density screens.
    icon.addPixmap(pixmap(name, pixelSize, color, 1.0));
    icon.addPixmap(pixmap(name, pixelSize, color, 2.0));
    return icon;
}

IconView::IconView(const QString& name, int pixelSize, PaletteColor color, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(pixelSize), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath, so an icon placed on a clickable parent
    // does not swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIconName(const QString& name)
{
    m_name = name;
    update();
}

void IconView::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

void IconView::setPixelSize(int pixelSize)
{
    m_size = pixelSize;
    // The size policy is fixed to sizeHint(), so the layout must be told that the hint has
    // changed.
    updateGeometry();
    update();
}

QSize IconView::sizeHint() const { return QSize(m_size, m_size); }

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int s = std::min(width(), height());
    AppIcons::paint(p, QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s), m_name,
                    m_color.resolve(paletteOf(this)));
}

#include "moc_app_icons.cpp"
