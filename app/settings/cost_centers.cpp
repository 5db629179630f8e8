/*
 * Finds, reads and caches the cost centre list. table() runs resolvePath(), load() and parse() in
 * turn on first use and keeps the result in a slot behind a mutex. Failures along the way are
 * logged and become an empty list, so callers need no error handling.
 */
#include "settings/cost_centers.h"

#include "settings/api_config.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

#include <nlohmann/json.hpp>
#include <optional>

namespace {

QMutex tableMutex;
// None means not loaded yet, while an empty list is a finished load. A failed read is therefore
// kept too and not retried until reset().
std::optional<QList<CostCenter>> currentTable;

// A relative value is anchored at the ini file's folder, not the working directory: "../cc.json"
// in /opt/app/api.ini gives /opt/cc.json. An absolute value keeps its place.
QString pathFromIni(const QString& iniPath)
{
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath))
        return {};
    QSettings file(iniPath, QSettings::IniFormat);
    const QString value = file.value(QStringLiteral("data/cost_centers")).toString().trimmed();
    if (value.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(iniPath).absoluteDir().absoluteFilePath(value));
}

QString executableDir()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

} // namespace

// The first source that names a path wins without a check that the file exists, so a wrong path
// ends in load()'s warning and not in the next source. The environment value is used as written.
// The result is empty when nothing is configured and there is no application object.
QString CostCenters::resolvePath()
{
    const QString fromEnv = qEnvironmentVariable(envVariable).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString path = pathFromIni(ApiConfig::userConfigFile());
    const QString exeDir = executableDir();
    if (path.isEmpty() && !exeDir.isEmpty())
        path = pathFromIni(QDir(exeDir).filePath(QStringLiteral("api.ini")));
    if (path.isEmpty() && !exeDir.isEmpty())
        path = QDir(exeDir).filePath(QString::fromLatin1(fileName));
    return path;
}

// `source` is used only in log messages. Valid rows keep the file's order, and duplicates are not
// removed.
QList<CostCenter> CostCenters::parse(const QByteArray& json, const QString& source)
{
    const QString where = source.isEmpty() ? QStringLiteral("(data)") : source;
    const Json doc = jr::tryParse(json);
    if (doc.is_discarded()) {
        qWarning().noquote() << "[CostCenters] 无法解析" << where << ": 数据格式错误";
        return {};
    }
    if (!doc.is_array()) {
        qWarning().noquote() << "[CostCenters]" << where << "不是 JSON 数组";
        return {};
    }
    QList<CostCenter> out;
    out.reserve(static_cast<qsizetype>(doc.size()));
    int skipped = 0;
    for (const Json& row : doc) {
        const auto code = row.is_object() ? row.find("code") : row.end();
        const auto name = row.is_object() ? row.find("name") : row.end();
        // The order matters: both iterators must be known not to be end() before they are
        // dereferenced.
        if (!row.is_object() || code == row.end() || name == row.end() || !code->is_string()
            || !name->is_string()) {
            ++skipped;
            continue;
        }
        out.append({QString::fromStdString(code->get<std::string>()),
                    QString::fromStdString(name->get<std::string>())});
    }
    if (skipped > 0)
        qWarning().noquote() << "[CostCenters]" << where << "中有" << skipped << "条无效条目，已跳过";
    return out;
}

QList<CostCenter> CostCenters::load(const QString& path)
{
    if (path.isEmpty()) {
        qWarning().noquote() << "[CostCenters] 未配置成本中心文件";
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[CostCenters] 无法读取" << path << ":" << file.errorString();
        return {};
    }
    return parse(file.readAll(), path);
}

// The reference points into the shared slot and outlives the lock, so it must not be held across
// setTable() or reset().
const QList<CostCenter>& CostCenters::table()
{
    QMutexLocker lock(&tableMutex);
    if (!currentTable)
        currentTable = load(resolvePath());
    return *currentTable;
}

void CostCenters::setTable(QList<CostCenter> entries)
{
    QMutexLocker lock(&tableMutex);
    currentTable = std::move(entries);
}

void CostCenters::reset()
{
    QMutexLocker lock(&tableMutex);
    currentTable.reset();
}
