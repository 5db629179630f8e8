#pragma once
// The strip at the top of every page that says the network is gone or that submissions are
// waiting to be sent again. Shown while offline or while the signed-in user has queued
// submissions; it slides down and fades in, and slides up and fades out when both are over.
// It never takes a click: whatever lies beneath it stays usable.
#include "app_export.h"
#include "widgets/ui/overlay_host.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class NetworkStatus;
class OfflineQueue;
class QVariantAnimation;

class APP_EXPORT OfflineBanner : public QWidget, public SelfPlacingBanner {
    Q_OBJECT
public:
    static constexpr int slideMs = 220;
    static constexpr int fadeMs = 180;

    OfflineBanner(NetworkStatus* network, OfflineQueue* queue, QWidget* parent = nullptr);
    ~OfflineBanner() override;

    // Whether the banner is meant to be seen (it may still be sliding).
    bool isWanted() const { return m_wanted; }
    QString text() const { return m_text; }
    QString iconName() const { return m_icon; }
    // How far the slide has come (0 hidden above its place, 1 in place), before easing.
    qreal slide() const { return m_slide; }
    qreal opacity() const { return m_opacity; }
    // Neither sliding nor fading.
    bool isSettled() const;
    // The box the host gave (the banner draws its shadow around it).
    QRect box() const { return m_box; }

    void placeBox(const QRect& box) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int boxWidth) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    void recompute();
    void animate(QVariantAnimation* animation, qreal from);
    void settle();
    void applyGeometry();

    QPointer<NetworkStatus> m_network;
    QPointer<OfflineQueue> m_queue;
    QVariantAnimation* m_slideAnimation;
    QVariantAnimation* m_fadeAnimation;
    QRect m_box;
    QString m_text;
    QString m_icon;
    bool m_wanted = false;
    qreal m_slide = 0;
    qreal m_opacity = 0;
};
