#pragma once
// Key-value preferences kept in one INI file in the program's data folder. Values are
// texts; JSON values are stored as their text.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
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
    void setString(const QString& key, const QString& value);

    // Stored JSON; nullopt when absent or not JSON.
    std::optional<Json> getJson(const QString& key) const;
    void setJson(const QString& key, const Json& value);

    bool contains(const QString& key) const;
    void remove(const QString& key);
    QStringList keys() const;
    // Writes pending changes to disk now; false when the file could not be written.
    bool sync();
    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
