#pragma once
// Icons of the Material icon font, drawn by their ligature name ("delete", "wifi_off").
#include "app_export.h"
#include "theme/color_constants.h"

#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

class APP_EXPORT AppIcons {
public:
    AppIcons() = delete;

    // The family of the icon font, loaded on first use (system font, else the font file next
    // to the program or in the Debian font folder). Empty when no icon font is available.
    static QString family();
    static QFont font(int pixelSize);
    // The name the font knows: outlined/rounded/sharp variants the font lacks map to the
    // regular glyph ("edit_outlined" → "edit", "close_rounded" → "close").
    static QString glyphName(const QString& name);
    // True when the font draws `name` as one glyph.
    static bool hasGlyph(const QString& name);

    static void paint(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& color);
    // The icon's outline where paint() puts it: kept by a widget that turns its icon at every
    // frame, so the text is laid out once.
    static QPainterPath outline(const QRectF& rect, const QString& name);
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color,
                          qreal devicePixelRatio = 1.0);
    // An icon whose colour is fixed at the call (for QAction / QPushButton); painted widgets
    // prefer IconView, which follows palette changes.
    static QIcon icon(const QString& name, int pixelSize, const QColor& color);
};

// A square icon in a palette colour, repainted with the active palette.
class APP_EXPORT IconView : public QWidget {
    Q_OBJECT
public:
    explicit IconView(const QString& name, int pixelSize = 20,
                      PaletteColor color = ColorRole::Text2, QWidget* parent = nullptr);
    void setIconName(const QString& name);
    QString iconName() const { return m_name; }
    void setColor(PaletteColor color);
    void setPixelSize(int pixelSize);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    int m_size;
    PaletteColor m_color;
};
