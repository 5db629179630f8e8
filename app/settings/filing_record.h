#pragma once
// The site's public filing record shown at the foot of the sign-in page and in the About dialog:
// its number and the address of the public lookup site. Both are deployment settings; while
// either is missing or unusable the record is not shown.
#include "app_export.h"

#include <QString>
#include <QUrl>

struct APP_EXPORT FilingRecord {
    QString number;
    QUrl lookupUrl; // http(s) only

    bool isSet() const { return !number.isEmpty() && lookupUrl.isValid(); }

    static constexpr const char* numberVariable = "VARDELO_FILING_NUMBER";
    static constexpr const char* urlVariable = "VARDELO_FILING_URL";

    // A record from raw setting values: both trimmed; an address that is not an absolute
    // http(s) URL is dropped (a warning says so), since it is handed to the system's browser.
    static FilingRecord fromValues(const QString& number, const QString& lookupUrl);

    // Each value from its environment variable, else "number" / "lookup_url" in the [filing]
    // section of api.ini in the user's configuration folder, else of api.ini beside the
    // executable.
    static FilingRecord resolve();
    // This run's record, resolved once.
    static const FilingRecord& current();
    // Tests only: replace this run's record; reset() resolves it again on next use.
    static void setCurrent(FilingRecord record);
    static void reset();
};

// The About dialog's deployment lines: the privacy-policy address and the maker's line, each
// hidden while unset. Read as the filing record is: VARDELO_PRIVACY_URL / VARDELO_MAKER_LINE,
// else "privacy_url" / "maker" in the [about] section of api.ini.
struct APP_EXPORT AboutSettings {
    QUrl privacyPolicyUrl; // http(s) only
    QString makerLine;

    static constexpr const char* privacyUrlVariable = "VARDELO_PRIVACY_URL";
    static constexpr const char* makerVariable = "VARDELO_MAKER_LINE";

    // Both trimmed; an address that is not an absolute http(s) URL is dropped with a warning.
    static AboutSettings fromValues(const QString& privacyUrl, const QString& makerLine);
    static AboutSettings resolve();
    // This run's settings, resolved once.
    static const AboutSettings& current();
    // Tests only: replace this run's settings; reset() resolves them again on next use.
    static void setCurrent(AboutSettings settings);
    static void reset();
};
