/*
 * Reads the published version from JSON and decides whether it is newer than the installed one.
 * fromJson either fills a whole UpdateInfo or throws. isAppUpdateAvailable looks at the build
 * numbers first and falls back to versionGreater for the dotted names.
 */
#include "services/update_info.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <QStringList>
#include <nlohmann/json.hpp>

UpdateInfo UpdateInfo::fromJson(const Json& json)
{
    if (!json.is_object())
        throw FormatError(QStringLiteral("版本信息格式错误"));
    UpdateInfo info;
    // A missing code becomes 0, which is not above an installed build of 0 or more, so the version
    // name then decides.
    info.versionCode = jr::readInt(json, "versionCode").value_or(0);
    info.versionName = jr::readText(json, "versionName").value_or(QString());
    info.downloadUrl = jr::readText(json, "downloadUrl").value_or(QString());
    info.downloadUrlWin = jr::readText(json, "downloadUrlWin").value_or(QString());
    info.changelog = jr::readText(json, "changelog").value_or(QString());
    (void)jr::readText(json, "downloadUrlIos"); // checked, not kept
    // A boolean on the wire; 0/1 here would be the wrong type.
    if (const Json* force = jr::member(json, "forceUpdate"); force && !force->is_null()) {
        if (!force->is_boolean())
            throw FormatError(QStringLiteral("forceUpdate 应为布尔值"));
        info.forceUpdate = force->get<bool>();
    }
    return info;
}

namespace {
qint64 wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // Empty text, letters and numbers too big for 64 bits all end as 0.
    return ok ? n : 0;
}
} // namespace

bool isAppUpdateAvailable(const QString& installedBuild, const QString& installedVersion,
                          qint64 remoteCode, const QString& remoteName)
{
    if (wholeNumber(installedBuild) < remoteCode)
        return true;
    // Reached for equal builds and also for a lower remote one: with build 88 on both sides,
    // "1.0.78" against an installed "1.0.77" still gives true.
    return versionGreater(remoteName, installedVersion);
}

bool versionGreater(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // The shorter version is padded with zeros: "1.4.1" against "1.4" compares 1 with 0 in the
        // third place and is greater.
        const qint64 x = i < pa.size() ? wholeNumber(pa[i]) : 0;
        const qint64 y = i < pb.size() ? wholeNumber(pb[i]) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}
