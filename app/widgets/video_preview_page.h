#pragma once
// The desktop has no video player: a video opens in the default browser through a tiny local
// page, and this page of the program closes itself at once.
#include "app_export.h"

#include <QWidget>
#include <memory>

class UrlLauncher;

class APP_EXPORT VideoPreviewPage : public QWidget {
    Q_OBJECT
public:
    // url: the video's absolute address. folder: where preview pages are written (empty: the
    // program's own temporary folder).
    VideoPreviewPage(QString url, UrlLauncher* launcher, QWidget* parent = nullptr, QString folder = {});
    ~VideoPreviewPage() override;

    // The preview page's text: one line of HTML, the address written with entities.
    static QString html(const QString& url);
    // The program's own temporary folder for preview pages.
    static QString defaultFolder();
    // Removes the preview pages an earlier run left behind; called once at start-up, since the
    // browser may still be reading the pages of the running program.
    static void removeOldPreviews(QString folder = {});

Q_SIGNALS:
    // The preview was handed to the browser (or could not be); the page should be popped.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_url;
    UrlLauncher* m_launcher;
    QString m_folder;
    bool m_started = false;
    std::shared_ptr<bool> m_alive;
};
