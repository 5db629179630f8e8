/*
 * Reads a page of photo records and builds the caption texts shown with them. The answer reader
 * calls the photo reader, which calls the person reader, and a throw at any level ends the whole
 * read. The captions are computed from the stored fields on each call: dateShort() settles the
 * date form, and the other date texts build on it.
 */
#include "models/photo_history.h"

#include "core/app_error.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

PhotoPerson PhotoPerson::fromJson(const Json& j)
{
    jr::requireObject(j, "照片人员");
    PhotoPerson p;
    p.role = jr::readText(j, "role").value_or(QString());
    p.name = jr::readText(j, "name").value_or(QString());
    return p;
}

PhotoItem PhotoItem::fromJson(const Json& j)
{
    jr::requireObject(j, "照片记录");
    PhotoItem p;
    p.url = jr::readText(j, "url").value_or(QString());
    p.sourceType = jr::readText(j, "source_type").value_or(QString());
    p.sourceLabel = jr::readText(j, "source_label").value_or(QString());
    p.recordDate = jr::readText(j, "record_date").value_or(QString());
    p.orderNo = jr::readText(j, "order_no").value_or(QString());
    p.vehiclePlate = jr::readText(j, "vehicle_plate").value_or(QString());
    if (const Json* persons = jr::readArray(j, "persons")) {
        for (const Json& e : *persons) {
            // An entry that is no object is passed over, but an object whose role or name has the
            // wrong type still throws and fails the photo.
            if (!e.is_object())
                continue;
            PhotoPerson person = PhotoPerson::fromJson(e);
            // Dropping nameless people here lets detailCaption() use each name without a test.
            if (!person.name.isEmpty())
                p.persons << std::move(person);
        }
    }
    // Checked, not kept.
    (void)jr::readInt(j, "record_id");
    jr::checkTexts(j, {"category"});
    return p;
}

bool PhotoItem::isVideo() const
{
    return sourceLabel.contains(QStringLiteral("视频"));
}

QString PhotoItem::headerLine() const
{
    const QString line = vehiclePlate.isEmpty() ? orderNo : vehiclePlate + QLatin1Char('/') + orderNo;
    return line.toUpper();
}

QString PhotoItem::dateShort() const
{
    // "2024-05-01T08:30" has exactly 16 characters, so a text this long reaches the minutes and
    // can be shifted from UTC to local time.
    if (recordDate.size() >= 16)
        return TimeFmt::displayUtc(recordDate);
    // Too short for a full "yyyy-MM-dd", so there is no date to cut out.
    if (recordDate.size() < 10)
        return recordDate;
    return TimeFmt::dateOnly(recordDate);
}

QString PhotoItem::dateMd() const
{
    // Static, so the pattern is compiled once. It runs on dateShort(), not on recordDate, so a
    // time near midnight gives the local day; "2024-05-01" gives "05-01".
    static const QRegularExpression date(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})"));
    const QString shortText = dateShort();
    const QRegularExpressionMatch m = date.match(shortText);
    if (!m.hasMatch())
        return shortText;
    return m.captured(2) + QLatin1Char('-') + m.captured(3);
}

QString PhotoItem::subLine() const
{
    return sourceLabel + QLatin1Char('/') + dateMd();
}

QString PhotoItem::detailCaption() const
{
    // Collecting the pieces first means that an empty field leaves no stray separator.
    QStringList parts;
    if (!vehiclePlate.isEmpty())
        parts << QStringLiteral("车牌 ") + vehiclePlate.toUpper();
    if (!orderNo.isEmpty())
        parts << QStringLiteral("单号 ") + orderNo.toUpper();
    if (!sourceLabel.isEmpty())
        parts << sourceLabel;
    if (const QString date = dateShort(); !date.isEmpty())
        parts << date;
    // A person without a role shows as the bare name, with no leading space.
    for (const PhotoPerson& person : persons)
        parts << (person.role.isEmpty() ? person.name : person.role + QLatin1Char(' ') + person.name);
    return parts.join(QStringLiteral("  ·  "));
}

PhotoHistoryAnswer PhotoHistoryAnswer::fromJson(const Json& data)
{
    jr::requireObject(data, "照片历史");
    PhotoHistoryAnswer answer;
    // Server order is kept, and an absent array simply skips the loop.
    if (const Json* items = jr::readArray(data, "items"))
        for (const Json& e : *items)
            answer.items << PhotoItem::fromJson(e);
    answer.page = jr::readIntTruncating(data, "page");
    return answer;
}
