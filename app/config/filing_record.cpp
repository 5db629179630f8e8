/*
 * Turns raw deployment settings into a filing record and the about settings, and caches one of
 * each for the process. In both types resolve() reads the settings, fromValues() trims and checks
 * them, and current() stores the result on first use. setCurrent() replaces the cached value and
 * reset() empties it, so that the next current() resolves again. One mutex guards both caches.
 */
#include "config/filing_record.h"

#include "config/api_config.h"

#include <QDebug>
#include <QMutex>

#include <optional>

namespace {

QMutex recordMutex;
// Optional, because a record without a number is a valid result too and must not trigger another
// lookup on each call.
std::optional<FilingRecord> currentRecord;
std::optional<AboutSettings> currentAbout;

// The section is put in front of the key: "number" is looked up as "filing/number".
QString filingSetting(const char* variable, const QString& key)
{
    return ApiConfig::deploymentSetting(variable, QStringLiteral("filing/") + key);
}

// An address handed to the system's browser: absolute http(s) only; anything else is dropped.
QUrl webAddress(const QString& value, const char* what)
{
    const QString address = value.trimmed();
    // A blank address means "not configured" and passes silently; the warning is for text that was
    // given but cannot be used.
    if (address.isEmpty())
        return {};
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to
    // repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (ApiConfig::isWebAddress(url))
        return url;
    qWarning().noquote() << what << address;
    return {};
}

} // namespace

FilingRecord FilingRecord::fromValues(const QString& number, const QString& lookupUrl)
{
    FilingRecord record;
    record.number = number.trimmed();
    record.lookupUrl = webAddress(lookupUrl, "[FilingRecord] 备案查询地址无效，已忽略:");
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
    // Resolving runs under the lock, so resolve() must not call current() of either type: they
    // share this mutex.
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

AboutSettings AboutSettings::fromValues(const QString& privacyUrl, const QString& makerLine)
{
    AboutSettings settings;
    // Each value is checked by itself: a dropped address leaves the maker line in place.
    settings.privacyPolicyUrl = webAddress(privacyUrl, "[AboutSettings] 隐私政策地址无效，已忽略:");
    settings.makerLine = makerLine.trimmed();
    return settings;
}

AboutSettings AboutSettings::resolve()
{
    return fromValues(ApiConfig::deploymentSetting(privacyUrlVariable, QStringLiteral("about/privacy_url")),
                      ApiConfig::deploymentSetting(makerVariable, QStringLiteral("about/maker")));
}

const AboutSettings& AboutSettings::current()
{
    QMutexLocker lock(&recordMutex);
    if (!currentAbout)
        currentAbout = resolve();
    return *currentAbout;
}

void AboutSettings::setCurrent(AboutSettings settings)
{
    QMutexLocker lock(&recordMutex);
    currentAbout = std::move(settings);
}

void AboutSettings::reset()
{
    QMutexLocker lock(&recordMutex);
    currentAbout.reset();
}
