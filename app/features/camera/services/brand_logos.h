#pragma once
// The company logos the camera section draws: the white one on the watermark card and the top
// bar, the coloured one on collages and the start view. Kept in the camera section's services
// (CameraServices::logos()) and used on the interface thread only; a worker gets the image.
#include "app_export.h"

#include <QImage>
#include <QString>

class APP_EXPORT BrandLogos {
public:
    static constexpr const char* kWhitePath = ":/assets/brand/olvar_logo_white.png";
    static constexpr const char* kColourPath = ":/assets/brand/olvar_logo_color.png";

    QString whitePath() const { return m_white.path; }
    QString colourPath() const { return m_colour.path; }
    // Another file from now on; the image kept from the old one is forgotten.
    void setWhitePath(const QString& path);
    void setColourPath(const QString& path);

    // The logo's first frame, premultiplied, loaded at the first call that succeeds and kept;
    // null (and nothing kept) when it cannot be read.
    QImage white() { return m_white.image(); }
    QImage colour() { return m_colour.image(); }

private:
    struct Held {
        QString path;
        QImage held;
        QImage image();
    };
    Held m_white{QString::fromLatin1(kWhitePath), {}};
    Held m_colour{QString::fromLatin1(kColourPath), {}};
};
