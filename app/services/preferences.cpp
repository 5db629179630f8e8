#include "services/preferences.h"

#include "utils/durable_file.h"
#include "utils/json_read.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

namespace {
QString defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    makePrivateFolder(dir);
    return dir + QStringLiteral("/preferences.ini");
}

// A program killed between creating the settings' lock file and writing its owner into it
// leaves the file empty. Qt cannot tell such a lock from a held one until it is 30 s old, so
// after a quick restart the first write would hold the UI thread that long. An owner writes
// the file the moment it has created it: one still empty when we start is a dead program's.
void removeOwnerlessLock(const QString& settingsPath)
{
    const QString path = settingsPath + QStringLiteral(".lock");
    QLockFile lock(path);
    if (QFileInfo::exists(path) && !lock.getLockInfo(nullptr, nullptr, nullptr))
        lock.removeStaleLockFile();
}
// Form drafts live in the preferences: the file is the user's alone. QSettings replaces the
// file keeping its permissions, so it is made (or narrowed to) 0600 before a write; reading
// alone creates nothing. Only a file is narrowed: whatever else has the name (a folder) is
// left as it is, and the write fails and is told.
void keepPrivate(const QString& settingsPath, bool create)
{
    constexpr QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    QFile file(settingsPath);
    const QFileInfo info(settingsPath);
    if (info.exists() && !info.isFile())
        return;
    if (!file.exists()) {
        if (!create)
            return;
        if (!QFileInfo(settingsPath).dir().exists())
            makePrivateFolder(QFileInfo(settingsPath).absolutePath());
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner);
        file.close();
        return;
    }
    if (file.permissions() != owner)
        file.setPermissions(owner);
}
} // namespace

Preferences::Preferences(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath.isEmpty() ? defaultPath() : filePath,
                                             QSettings::IniFormat))
{
    removeOwnerlessLock(m_settings->fileName());
    keepPrivate(m_settings->fileName(), false);
}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::getString(const QString& key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

QString Preferences::stringOr(const QString& key, const QString& def) const
{
    return getString(key).value_or(def);
}

bool Preferences::setString(const QString& key, const QString& value)
{
    keepPrivate(m_settings->fileName(), true);
    m_settings->setValue(key, value);
    return settle();
}

std::optional<Json> Preferences::getJson(const QString& key) const
{
    const auto s = getString(key);
    if (!s)
        return std::nullopt;
    Json j = jr::tryParse(s->toUtf8());
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

bool Preferences::setJson(const QString& key, const Json& value)
{
    return setString(key, QString::fromUtf8(jr::dump(value)));
}

bool Preferences::contains(const QString& key) const { return m_settings->contains(key); }
bool Preferences::remove(const QString& key)
{
    m_settings->remove(key);
    return settle();
}
QStringList Preferences::keys() const { return m_settings->allKeys(); }

bool Preferences::sync()
{
    return settle();
}

// Written now rather than when the event loop next turns: a draft is on disk when its save
// returns, and a write that fails is known.
bool Preferences::settle()
{
    // QSettings keeps the first error it met: after one, a fresh object over the same values
    // says whether this write went through.
    if (m_failing) {
        auto fresh = std::make_unique<QSettings>(m_settings->fileName(), QSettings::IniFormat);
        for (const QString& key : m_settings->allKeys())
            fresh->setValue(key, m_settings->value(key));
        const QStringList kept = fresh->allKeys();
        for (const QString& key : kept)
            if (!m_settings->contains(key))
                fresh->remove(key);
        m_settings = std::move(fresh);
    }
    m_settings->sync();
    const bool written = m_settings->status() == QSettings::NoError;
    if (written) {
        m_failing = false;
        return true;
    }
    if (!m_failing) {
        qWarning().noquote() << QStringLiteral("[Preferences] 无法写入 %1").arg(m_settings->fileName());
        if (m_onWriteFailed)
            m_onWriteFailed(writeFailedText());
    }
    m_failing = true;
    return false;
}

void Preferences::setOnWriteFailed(std::function<void(QString text)> told)
{
    m_onWriteFailed = std::move(told);
}

QString Preferences::writeFailedText()
{
    return QStringLiteral("设置和草稿无法保存到磁盘，请检查数据文件夹");
}

QString Preferences::filePath() const { return m_settings->fileName(); }
