#pragma once
// The published version of the desktop program, as the server describes it.
#include "app_export.h"
#include "utils/json.h"

#include <QString>

struct APP_EXPORT UpdateInfo {
    qint64 versionCode = 0;
    QString versionName;
    QString downloadUrl;    // the mobile package; kept, not used here
    QString downloadUrlWin; // what the dialog opens
    QString changelog;
    bool forceUpdate = false;

    // Strict: a value of the wrong JSON type (42.0 as versionCode, a number as a text)
    // throws FormatError, so the answer is not used at all.
    static UpdateInfo fromJson(const Json& json);
};

// True when the remote build is newer by number, else when its version text is higher.
APP_EXPORT bool isAppUpdateAvailable(const QString& installedBuild, const QString& installedVersion,
                                     qint64 remoteCode, const QString& remoteName);
// Dotted versions compared piece by piece as whole numbers ("1.4.10" > "1.4.9",
// "1.4" == "1.4.0"); a piece that is not a number counts as 0.
APP_EXPORT bool versionGreater(const QString& a, const QString& b);
