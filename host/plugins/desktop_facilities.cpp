/*
 * Answers without ever suspending: false where a result is due, while the error, status and result
 * callbacks are dropped uncalled.
 */
#include "host/plugins/desktop_facilities.h"

QCoro::Task<bool> DesktopPermissions::openAppSettings()
{
    co_return false;
}

QCoro::Task<bool> NoShareSheet::shareFiles(QStringList, QString)
{
    co_return false;
}

QCoro::Task<bool> NoSpeechRecognition::initialize(std::function<void(QString)>, std::function<void(Status)>)
{
    co_return false;
}

QCoro::Task<bool> NoSpeechRecognition::listen(ListenOptions, std::function<void(QString, bool)>)
{
    co_return false;
}

QCoro::Task<void> NoSpeechRecognition::cancel()
{
    co_return;
}
