#pragma once
// The cards of the camera's full-screen pages (storage, appearance): the lowest surface
// container (the surface when absent), corner radius 20 and the camera's card shadow, with
// room for the shadow kept outside the box. Children go into body().
#include "app_export.h"

#include <QColor>
#include <QVBoxLayout>
#include <QWidget>

class APP_EXPORT CameraCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 20;

    explicit CameraCard(int padding, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* m_body;
};

// An explanation on the secondary container colour (corner radius 14, inner spacing 16): an
// outlined info icon and the text at 13, line height 1.5.
class APP_EXPORT CameraInfoBox : public QWidget {
    Q_OBJECT
public:
    explicit CameraInfoBox(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    class IconView* m_icon;
    class QLabel* m_label;
    QColor m_on;
};

// Rich text for a label: `text` at a line height in percent, its line breaks kept.
APP_EXPORT QString lineHeightHtml(const QString& text, int lineHeightPercent, bool centred = false);
