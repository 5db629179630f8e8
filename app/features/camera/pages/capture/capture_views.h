#pragma once
// The pieces of the capture page that do not depend on its state: the start view with the
// brand, the thin progress bar, the error view, the saving layer and the round glass buttons
// over the camera picture.
#include "app_export.h"
#include "features/camera/theme/camera_theme.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class GlassSurface;
class IconView;
class QLabel;
class QPushButton;
class QVariantAnimation;

// A thin indeterminate progress bar, 104 by 3: a gold bar gliding over a faint white track.
class APP_EXPORT HairlineProgress : public QWidget {
    Q_OBJECT
public:
    explicit HairlineProgress(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(104, 3); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation* m_run;
};

// While the camera starts: the painted landscape, a soft glow, the app icon, the colour logo
// (left out when its picture cannot be loaded) and the progress bar.
class APP_EXPORT StartingView : public QWidget {
    Q_OBJECT
public:
    // `colourLogo`: the decoded logo; null: its place is kept empty.
    explicit StartingView(const QImage& colourLogo, QWidget* parent = nullptr);
    // The logo, or nothing when it could not be loaded.
    QLabel* logo() const { return m_logo; }
    QWidget* brand() const { return m_brand; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_background;
    QWidget* m_brand;
    QLabel* m_logo = nullptr;
};

// When the camera could not start: the message, "重试" and the way to the drawer.
class APP_EXPORT ErrorView : public QWidget {
    Q_OBJECT
public:
    ErrorView(std::function<void()> retry, std::function<void()> openDrawer, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* drawerButton() const { return m_drawer; }

protected:
    void changeEvent(QEvent*) override;

private:
    void applyColours();

    IconView* m_icon;
    QLabel* m_message;
    QPushButton* m_retry;
    QPushButton* m_drawer;
};

// A spinner above a short text, centred over a dimmed page: "正在保存…".
class APP_EXPORT SavingLayer : public QWidget {
    Q_OBJECT
public:
    explicit SavingLayer(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_text;
};

// A round glass button over the camera picture: the icon in white, or in the theme's accent
// while active; its label is the tooltip and the accessible name.
class APP_EXPORT GlassIconButton : public QAbstractButton {
    Q_OBJECT
public:
    GlassIconButton(const QString& icon, const QString& label, QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    QColor iconColor() const;
    QSize sizeHint() const override { return QSize(39, 39); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void applyColour();

    GlassSurface* m_glass;
    IconView* m_icon;
    bool m_active = false;
};

// A copy of `frame` blurred with a Gaussian of `sigma` (in the frame's pixels), edges clamped;
// worked on a reduced copy, so it is cheap enough for a live background. Safe on any thread.
APP_EXPORT QImage blurredFrame(const QImage& frame, double sigma);
