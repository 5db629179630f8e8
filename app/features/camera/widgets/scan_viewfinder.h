#pragma once
// The document-scan layer of the camera screen: the framing guide over the preview (or the
// outline of the document the camera found) and the line that tells the user what to do.
//
// Nothing here keeps state of its own: what is drawn follows from the inputs the camera
// screen sets.
#include "app_export.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace scanlook {
// The gold of active icons and pill segments (never the user's accent colour).
inline constexpr QRgb kActiveGold = 0xFFD9A302;
// The outline of a detected document and the hint that goes with it.
inline constexpr QRgb kDetectedGreen = 0xFF2E9E5B;
} // namespace scanlook

// The line under the guide: it only asks whether a corner list is present.
APP_EXPORT QString scanHintText(bool forTable, bool hasCorners);
APP_EXPORT QColor scanHintColour(bool hasCorners);

// Draws the guide over a window of `size`: the document's quadrilateral when `corners` holds
// exactly 8 fractions (x, y of four corners in order around it), else the default frame.
APP_EXPORT void paintScanGuide(QPainter& painter, QSizeF size, const std::optional<QList<double>>& corners);

// The guide over the preview window; ignores the mouse. Repaints only when the corner list
// differs element by element (two absent lists are equal).
class APP_EXPORT ScanGuide : public QWidget {
    Q_OBJECT
public:
    explicit ScanGuide(QWidget* parent = nullptr);
    void setCorners(const std::optional<QList<double>>& corners);
    const std::optional<QList<double>>& corners() const { return m_corners; }
    // How often the guide asked to be repainted for new corners.
    int repaints() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QList<double>> m_corners;
    int m_repaints = 0;
};
