#include "config/filing_record.h"

#include "config/api_config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

#include <optional>

namespace {

QMutex recordMutex;
std::optional<FilingRecord> currentRecord;

QString fromIni(const QString& iniPath, const QString& key)
{
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath))
        return {};
    QSettings file(iniPath, QSettings::IniFormat);
    return file.value(QStringLiteral("filing/") + key).toString().trimmed();
}

QString setting(const char* variable, const QString& key)
{
    const QString fromEnv = qEnvironmentVariable(variable).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString value = fromIni(ApiConfig::userConfigFile(), key);
    if (value.isEmpty() && QCoreApplication::instance())
        value = fromIni(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("api.ini")), key);
    return value;
}

} // namespace

FilingRecord FilingRecord::fromValues(const QString& number, const QString& lookupUrl)
{
    FilingRecord record;
    record.number = number.trimmed();
    const QString address = lookupUrl.trimmed();
    if (address.isEmpty())
        return record;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty())
        record.lookupUrl = url;
    else
        qWarning().noquote() << "[FilingRecord] 备案查询地址无效，已忽略:" << address;
    return record;
}

FilingRecord FilingRecord::resolve()
{
    return fromValues(setting(numberVariable, QStringLiteral("number")),
                      setting(urlVariable, QStringLiteral("lookup_url")));
}

const FilingRecord& FilingRecord::current()
{
    QMutexLocker lock(&recordMutex);
    if (!currentRecord)
        currentRecord = resolve();
    return *currentRecord;
}

void FilingRecord::setCurrent(FilingRecord record)
{
    QMutexLocker lock(&recordMutex);
    currentRecord = std::move(record);
}

void FilingRecord::reset()
{
    QMutexLocker lock(&recordMutex);
    currentRecord.reset();
}
