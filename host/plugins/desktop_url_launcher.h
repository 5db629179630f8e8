#pragma once
// Opens links and files with the program the user chose for them (QDesktopServices).
#include "platform/url_launcher.h"

#include <functional>

class DesktopUrlLauncher : public UrlLauncher {
public:
    using Opener = std::function<bool(const QUrl&)>;
    // Tests pass an opener that records instead of starting programs.
    explicit DesktopUrlLauncher(Opener opener = {});

    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;

    // Web, mail and phone links, and existing local files. Links arrive from server data, so
    // other schemes (and files on other machines) are refused: on Windows they could start
    // any registered handler or a program on a network share.
    static bool isLaunchable(const QUrl& url);

private:
    Opener m_opener;
};
