#pragma once
// The host's part of a run: the main window, the plug-ins, the app's start and the event loop.
#include <QMainWindow>
#include <QStringList>

// The main window "Darvenor". Closing it ends the event loop, whatever other windows are open.
class HostMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostMainWindow(QWidget* parent = nullptr);

Q_SIGNALS:
    // Once, after the first frame of the window has been drawn.
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_firstFrameSeen = false;
};

// Asked for by smoke checks: close the window once its first frame is drawn.
bool quitAfterFirstFrameRequested(const QStringList& arguments);

// Creates the main window (hidden, placed and sized for the monitor), registers the plug-ins,
// starts the app on them, shows the window in its normal state and runs the event loop until
// the window closes. Returns the process exit code: 0 after the loop, 1 when the window or the
// app could not be started. Needs a QApplication.
int runHost(const QStringList& arguments);
