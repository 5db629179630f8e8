/*
 * Turns machine readings into what is displayed: number texts, card sections, map markers and
 * engine counts. readingText() is the shared formatter, used by the cards and the marker labels
 * alike. Whether a machine is live is worked out by telemetryIsLive() and handed to
 * telemetrySections() as a flag, so the sections do not look at the time themselves. Nothing is
 * kept between calls.
 */
#include "pages/inspection/telemetry_rules.h"

#include "utils/local_stamp.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

QString readingText(double value, int decimals)
{
    // NaN and infinity have no decimals to round, so Qt's own text for them is returned.
    if (!std::isfinite(value))
        return QString::number(value);
    // printf rounds exact halves to even (18.5 → "18"); a reading shows them rounded up in
    // magnitude. Only an exact half has digits "5000…" past the kept ones, and such a value
    // has no more than decimals + 1 of them, so the wide print below is exact for it.
    double magnitude = std::abs(value);
    const QString wide = QString::number(magnitude, 'f', decimals + 30);
    // The digits past the kept ones. For 18.5 with no decimals this is "5" followed by zeros, so
    // half a unit is added and 19.0 prints as "19"; for 12.25 with one decimal, 12.3 prints.
    const QStringView rest = QStringView(wide).mid(wide.indexOf(QLatin1Char('.')) + 1 + decimals);
    if (rest.startsWith(QLatin1Char('5')) && rest.mid(1).count(QLatin1Char('0')) == rest.size() - 1)
        magnitude += 0.5 * std::pow(10.0, -decimals);
    QString text = QString::number(magnitude, 'f', decimals);
    // Prevents a negative zero: -0.04 with one decimal rounds to "0.0" and gets no minus sign.
    const bool zero = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

bool telemetryIsLive(const std::optional<QString>& recordedAt, const QDateTime& now)
{
    if (!recordedAt)
        return false;
    QString text = *recordedAt;
    // Lets a stamp with a blank between date and time be parsed like one with a "T".
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    const std::optional<QDateTime> at = parseLocalStamp(text);
    if (!at) {
        qWarning().noquote() << "[Telemetry] 解析遥测失败:" << QStringLiteral("无法识别的时间 \"%1\"").arg(*recordedAt);
        return false;
    }
    const qint64 wholeMinutes = at->msecsTo(now) / 60000; // toward zero: 4 min 59 s is 4
    return wholeMinutes < 5;
}

QString telemetrySourceLabel(const QString& source)
{
    if (source == u"cat")
        return QStringLiteral("J1939广播");
    if (source == u"hitachi")
        return QStringLiteral("日立 ConSite");
    return source;
}

QList<TelemetrySection> telemetrySections(const MachineTelemetry& t, bool live)
{
    const QString none = QStringLiteral("--");
    const PaletteColor offline = ColorRole::Text2;
    // A reading only a live machine shows.
    const auto liveValue = [&](const std::optional<double>& v, int decimals, const QString& unit) {
        return live && v ? readingText(*v, decimals) + unit : none;
    };

    QList<TelemetrySection> sections;
    // Engine hours show whether or not the machine is live; the other three cards need `live`.
    // Coolant turns to the danger colour only above 100, so exactly 100 keeps the same colour as
    // an offline card.
    sections.append({QStringLiteral("发动机"),
                     {{QStringLiteral("发动机工时"),
                       (t.engineHours ? readingText(*t.engineHours, 1) : none) + QStringLiteral(" h"),
                       QStringLiteral("schedule"), ColorRole::Gold},
                      {QStringLiteral("转速"),
                       live && t.engineRpm ? QString::number(*t.engineRpm) + QStringLiteral(" rpm") : none,
                       QStringLiteral("speed"), live ? PaletteColor(ColorRole::Info) : offline},
                      {QStringLiteral("冷却液温度"), liveValue(t.coolantTempC, 0, QStringLiteral("°C")),
                       QStringLiteral("thermostat"),
                       live && t.coolantTempC && *t.coolantTempC > 100 ? PaletteColor(ColorRole::Danger) : offline},
                      {QStringLiteral("机油压力"), liveValue(t.oilPressureKpa, 0, QStringLiteral(" kPa")),
                       QStringLiteral("opacity"), live ? PaletteColor(ColorRole::Warning) : offline}}});
    sections.append({QStringLiteral("油耗"),
                     {{QStringLiteral("累计油耗"),
                       t.totalFuelL ? readingText(*t.totalFuelL, 0) + QStringLiteral(" L") : none,
                       QStringLiteral("local_gas_station"), ColorRole::Warning},
                      {QStringLiteral("瞬时油耗"), liveValue(t.fuelRateLh, 1, QStringLiteral(" L/h")),
                       QStringLiteral("show_chart"), live ? PaletteColor(ColorRole::Gold) : offline}}});
    // From here on `live` plays no part: pressure, position and ground speed show whenever the
    // reading has them.
    if (t.hydraulicPressureMpa)
        sections.append({QStringLiteral("液压系统"),
                         {{QStringLiteral("液压压力"), readingText(*t.hydraulicPressureMpa, 1) + QStringLiteral(" MPa"),
                           QStringLiteral("compress"), ColorRole::Info}}});
    if (t.gpsLat && t.gpsLng) {
        TelemetrySection place{QStringLiteral("定位"),
                               {{QStringLiteral("纬度"), readingText(*t.gpsLat, 5), QStringLiteral("my_location"),
                                 ColorRole::Gold},
                                {QStringLiteral("经度"), readingText(*t.gpsLng, 5), QStringLiteral("explore"),
                                 ColorRole::Gold}}};
        // Ground speed belongs to the position section, so without both coordinates it is not
        // shown either.
        if (t.speedKmh)
            place.cards.append({QStringLiteral("地面速度"), readingText(*t.speedKmh, 1) + QStringLiteral(" km/h"),
                                QStringLiteral("navigation"), ColorRole::Info});
        sections.append(place);
    }
    return sections;
}

std::optional<MapMarker> positionMarker(const VehiclePosition& p)
{
    // Only a missing coordinate rules a marker out; 0 is a valid latitude or longitude.
    if (!p.gpsLat || !p.gpsLng)
        return std::nullopt;
    QString label = p.plateNumber;
    // A moving vehicle gets its speed after the plate: plate "A1" at 35.5 gives "A1/36KM". At 0,
    // or without a speed, the label is the plate alone.
    if (p.speedKmh && *p.speedKmh > 0)
        label += QLatin1Char('/') + readingText(*p.speedKmh, 0) + QStringLiteral("KM");
    const bool running = p.engineRpm && *p.engineRpm >= 1;
    return MapMarker{*p.gpsLat, *p.gpsLng, label, running ? kRunningMarkerColor : kMachineMarkerColor};
}

EngineCounts engineCounts(const QList<VehiclePosition>& positions)
{
    EngineCounts counts;
    counts.total = int(positions.size());
    for (const VehiclePosition& p : positions) {
        // Negative engine speeds fall through both branches, so running and idle need not add up
        // to total. Speeds 800, 0, absent and -1 give running 1, idle 2, total 4.
        if (p.engineRpm && *p.engineRpm > 0)
            ++counts.running;
        else if (!p.engineRpm || *p.engineRpm == 0)
            ++counts.idle;
    }
    return counts;
}
