#pragma once
// The site's public filing record shown at the foot of the sign-in page: its number and the
// address of the public lookup site. Both are deployment settings; while either is missing
// or unusable the footer is not shown.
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
