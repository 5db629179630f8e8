#pragma once
// Playing a local video file: one controller per file, set up, looped or not, played, paused,
// sought; it reports its state as a changing value and shows its current picture in a view.
// No plug-in serves it on the desktop: DesktopVideoPlayback fails at set-up.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

class QWidget;

class APP_EXPORT VideoController : public QObject {
    Q_OBJECT
public:
    struct Value {
        bool playing = false;
        qint64 positionMs = 0;
        qint64 durationMs = 0; // zero until known
        double aspectRatio = 1; // width ÷ height; 1 while no size is known

        friend bool operator==(const Value&, const Value&) = default;
    };

    // Destroying the controller releases it.
    ~VideoController() override;

    // Each may throw AppError. setUp() answers when the video is ready to play.
    virtual QCoro::Task<void> setUp() = 0;
    virtual QCoro::Task<void> setLooping(bool looping) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seekTo(qint64 positionMs) = 0;
    // A widget showing the current picture, filling its area.
    virtual QWidget* createView(QWidget* parent) = 0;

    const Value& value() const { return m_value; }

Q_SIGNALS:
    void valueChanged();

protected:
    // Emits valueChanged() when it differs.
    void setValue(const Value& value);

private:
    Value m_value;
};

class APP_EXPORT VideoPlayback {
public:
    virtual ~VideoPlayback();
    // A controller for the local file at `path`; nothing happens before its setUp().
    virtual std::unique_ptr<VideoController> create(const QString& path) = 0;
};

// The desktop: every set-up fails with unavailableText().
class APP_EXPORT DesktopVideoPlayback : public VideoPlayback {
public:
    static QString unavailableText();
    std::unique_ptr<VideoController> create(const QString& path) override;
};
