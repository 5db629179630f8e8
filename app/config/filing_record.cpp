#include "config/filing_record.h"

#include "config/api_config.h"

#include <QDebug>
#include <QMutex>

#include <optional>

namespace {

QMutex recordMutex;
std::optional<FilingRecord> currentRecord;

QString filingSetting(const char* variable, const QString& key)
{
    return ApiConfig::deploymentSetting(variable, QStringLiteral("filing/") + key);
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
    if (ApiConfig::isWebAddress(url))
        record.lookupUrl = url;
    else
        qWarning().noquote() << "[FilingRecord] 备案查询地址无效，已忽略:" << address;
    return record;
}

FilingRecord FilingRecord::resolve()
{
    return fromValues(filingSetting(numberVariable, QStringLiteral("number")),
                      filingSetting(urlVariable, QStringLiteral("lookup_url")));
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
