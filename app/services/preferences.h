#pragma once
// Key-value preferences kept in one INI file in the program's data folder. Values are
// texts; JSON values are stored as their text.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

class APP_EXPORT Preferences {
public:
    // Empty path: "preferences.ini" in QStandardPaths::AppLocalDataLocation.
    explicit Preferences(const QString& filePath = {});
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    std::optional<QString> getString(const QString& key) const;
    QString stringOr(const QString& key, const QString& def = {}) const;
    // Written to disk at once; false when the file could not be written (told, see below).
    bool setString(const QString& key, const QString& value);

    // Stored JSON; nullopt when absent or not JSON.
    std::optional<Json> getJson(const QString& key) const;
    bool setJson(const QString& key, const Json& value);

    bool contains(const QString& key) const;
    bool remove(const QString& key);
    QStringList keys() const;
    // Writes pending changes to disk now; false when the file could not be written.
    bool sync();
    QString filePath() const;

    // Told the text to show when a write fails: once, until a write succeeds again, so a
    // form typing on into a file that cannot take it says so once, not on every key.
    void setOnWriteFailed(std::function<void(QString text)> told);
    static QString writeFailedText();

private:
    bool settle();

    std::unique_ptr<QSettings> m_settings;
    std::function<void(QString)> m_onWriteFailed;
    bool m_failing = false;
};
