// File names for the Downloads and Pictures folders: whatever name comes in, what goes out is
// one harmless entry of the folder.
#include "fuzz_target.h"
#include "services/file_saver_io.h"

#include <QString>
#include <QStringList>

namespace fuzz {
namespace {

// Windows opens a device for these names, with any extension and blanks before it.
bool isDeviceName(const QString& name)
{
    static const QStringList devices = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (const QString& port : {QStringLiteral("COM"), QStringLiteral("LPT")}) {
            for (char d = '0'; d <= '9'; ++d)
                names << port + QLatin1Char(d);
            for (const char16_t sup : {u'\u00b9', u'\u00b2', u'\u00b3'})
                names << port + QChar(sup);
        }
        return names;
    }();
    QString base = name.section(u'.', 0, 0);
    while (base.endsWith(u' '))
        base.chop(1);
    return devices.contains(base, Qt::CaseInsensitive);
}

} // namespace

int fileName(const std::uint8_t* data, std::size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString safe = safeFileName(name);
    check(!safe.isEmpty(), "never empty");
    check(!safe.contains(u'/') && !safe.contains(u'\\'), "no path separator");
    check(!safe.contains(QStringLiteral("..")), "no \"..\"");
    for (const char c : {':', '*', '?', '"', '<', '>', '|'})
        check(!safe.contains(QLatin1Char(c)), "none of the characters Windows refuses");
    check(safe != QStringLiteral("."), "not the folder itself");
    for (const QChar c : safe)
        check(c.category() != QChar::Other_Control, "no control character");
    check(!isDeviceName(safe), "no Windows device name");
    check(!safe.endsWith(u'.') && !safe.endsWith(u' '), "no trailing dot or blank (Windows drops them)");
    check(safeFileName(safe) == safe, "a safe name stays as it is");
    return 0;
}

} // namespace fuzz
