#include "host/plugins/desktop_facilities.h"

QCoro::Task<bool> DesktopPermissions::openAppSettings()
{
    co_return false;
}

QCoro::Task<bool> NoShareSheet::shareFiles(QStringList, QString)
{
    co_return false;
}

QCoro::Task<bool> NoSpeechRecognition::initialize()
{
    co_return false;
}

QCoro::Task<bool> NoSpeechRecognition::listen(QString, std::function<void(QString, bool)>)
{
    co_return false;
}
