/*
 * Resolves, checks and caches two small groups of deployment settings, the filing record and the
 * About lines. Both follow one path: resolve() looks the raw texts up through ApiConfig,
 * fromValues() trims them and filters the address, and current() keeps the result. Shared
 * templates do the caching, with one mutex for both slots.
 */
#include "settings/filing_record.h"

#include "settings/api_config.h"

#include <QDebug>
#include <QMutex>

#include <optional>
#include <type_traits>

namespace {

QMutex recordMutex;
std::optional<FilingRecord> currentRecord;
std::optional<AboutSettings> currentAbout;

QString filingSetting(const char* variable, const QString& key)
{
    return ApiConfig::deploymentSetting(variable, QStringLiteral("filing/") + key);
}

// This run's value of a setting, resolved on first use.
template<class T>
const T& currentSetting(std::optional<T>& slot)
{
    // The lock is held while T::resolve() runs, so a resolve() must not call current(). The
    // returned reference stays tied to the slot and must not be used after a replacement or reset.
    QMutexLocker lock(&recordMutex);
    if (!slot)
        slot = T::resolve();
    return *slot;
}

// type_identity_t keeps `value` out of template deduction, so T comes from the slot alone and both
// a plain T and std::nullopt convert. That lets one function serve setting and resetting.
template<class T>
void replaceSetting(std::optional<T>& slot, std::type_identity_t<std::optional<T>> value)
{
    QMutexLocker lock(&recordMutex);
    slot = std::move(value);
}

// An address handed to the system's browser: absolute http(s) only; anything else is dropped.
QUrl webAddress(const QString& value, const char* what)
{
    const QString address = value.trimmed();
    if (address.isEmpty())
        return {};
    const QUrl url(address, QUrl::StrictMode);
    if (ApiConfig::isWebAddress(url))
        return url;
    qWarning().noquote() << what << address;
    return {};
}

} // namespace

// The number is kept even when the address is dropped; isSet() then reports false.
FilingRecord FilingRecord::fromValues(const QString& number, const QString& lookupUrl)
{
    FilingRecord record;
    record.number = number.trimmed();
    record.lookupUrl = webAddress(lookupUrl, "[FilingRecord] 备案查询地址无效，已忽略:");
    return record;
}

// The address is checked only after the lookup, so an unusable one from the environment is dropped
// and not replaced by one from api.ini.
FilingRecord FilingRecord::resolve()
{
    return fromValues(filingSetting(numberVariable, QStringLiteral("number")),
                      filingSetting(urlVariable, QStringLiteral("lookup_url")));
}

const FilingRecord& FilingRecord::current()
{
    return currentSetting(currentRecord);
}

void FilingRecord::setCurrent(FilingRecord record)
{
    replaceSetting(currentRecord, std::move(record));
}

void FilingRecord::reset()
{
    replaceSetting(currentRecord, std::nullopt);
}

AboutSettings AboutSettings::fromValues(const QString& privacyUrl, const QString& makerLine)
{
    AboutSettings settings;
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
    return currentSetting(currentAbout);
}

void AboutSettings::setCurrent(AboutSettings settings)
{
    replaceSetting(currentAbout, std::move(settings));
}

void AboutSettings::reset()
{
    replaceSetting(currentAbout, std::nullopt);
}
