// The vehicle archive (vehicle_archives.json): the archive records with their department and
// type choices, the detail by plate number, create and update (for the roles that manage
// vehicles), and the spreadsheet export of the filtered list as a small workbook. Changes stay
// in memory.
#include "demo_core.h"

#include <QUrl>
#include <stdexcept>

using namespace demo;

namespace {

class DemoVehicleArchive final : public DemoFeature {
public:
    DJson archives = DJson::array();
    qint64 nextId = 100;
};

bool archiveManager(const DJson& user)
{
    const QString role = text(user, "role");
    for (const char* r : {"admin", "ops", "dept_leader", "dispatcher"})
        if (role == QLatin1String(r))
            return true;
    return false;
}

QString archiveFilterValue(const FakeRequest& req, const char* key)
{
    return req.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

DJson filteredArchives(const DemoVehicleArchive& a, const QString& department, const QString& type)
{
    DJson out = DJson::array();
    for (const DJson& r : a.archives) {
        if (!department.isEmpty() && text(r, "department") != department)
            continue;
        if (!type.isEmpty() && text(r, "vehicle_type") != type)
            continue;
        out.push_back(r);
    }
    return out;
}

// The distinct texts of a key, in the records' order.
DJson archiveChoices(const DemoVehicleArchive& a, const char* key)
{
    DJson out = DJson::array();
    QStringList seen;
    for (const DJson& r : a.archives) {
        const QString value = text(r, key);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen << value;
            out.push_back(utf8(value));
        }
    }
    return out;
}

// The plate of "/api/vehicle-archives/<plate>": the request's path is already decoded, so
// the rest after the prefix is the whole plate, a "/" in it included.
QString archivePlateOf(const FakeRequest& req)
{
    static const QString prefix = QStringLiteral("/api/vehicle-archives/");
    return req.path.mid(prefix.size());
}

DJson* archiveByPlate(DemoVehicleArchive& a, const QString& plate)
{
    for (DJson& r : a.archives)
        if (text(r, "plate_number") == plate)
            return &r;
    return nullptr;
}

// ---- a small workbook: one sheet of inline strings in an uncompressed zip ----

quint32 archiveCrc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& files)
{
    QByteArray out, central;
    for (const auto& [name, data] : files) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = archiveCrc32(data);
        putLe(out, 0x04034b50, 4);
        putLe(out, 20, 2);
        putLe(out, 0x0800, 2); // UTF-8 names
        putLe(out, 0, 2);      // stored
        putLe(out, 0, 4);      // time, date
        putLe(out, crc, 4);
        putLe(out, quint32(data.size()), 4);
        putLe(out, quint32(data.size()), 4);
        putLe(out, quint32(name.size()), 2);
        putLe(out, 0, 2);
        out += name + data;
        putLe(central, 0x02014b50, 4);
        putLe(central, 20, 2);
        putLe(central, 20, 2);
        putLe(central, 0x0800, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 4);
        putLe(central, crc, 4);
        putLe(central, quint32(data.size()), 4);
        putLe(central, quint32(data.size()), 4);
        putLe(central, quint32(name.size()), 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 4);
        putLe(central, offset, 4);
        central += name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 4);
    putLe(out, quint32(files.size()), 2);
    putLe(out, quint32(files.size()), 2);
    putLe(out, quint32(central.size()), 4);
    putLe(out, centralOffset, 4);
    putLe(out, 0, 2);
    return out;
}

QByteArray archiveWorkbook(const DJson& rows)
{
    const std::pair<const char*, const char*> columns[] = {
        {"plate_number", "内部编号"}, {"department", "部门"},  {"vehicle_type", "车型"},
        {"model", "型号"},            {"driver_name", "驾驶员"}, {"vehicle_status", "状态"},
    };
    auto cell = [](const QString& value) {
        return "<c t=\"inlineStr\"><is><t>" + value.toHtmlEscaped().toUtf8() + "</t></is></c>";
    };
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    sheet += "<row>";
    for (const auto& [key, title] : columns)
        sheet += cell(QString::fromUtf8(title));
    sheet += "</row>";
    for (const DJson& r : rows) {
        sheet += "<row>";
        for (const auto& [key, title] : columns)
            sheet += cell(text(r, key));
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return storedZip({
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
         "PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
         "name=\"车辆档案\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

// The payload's fields over a record, "id" and "vehicle_id" kept.
void mergeArchive(DJson& record, const DJson& body)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id" && it.key() != "vehicle_id")
            record[it.key()] = it.value();
}

} // namespace

std::shared_ptr<DemoFeature> makeVehicleArchiveDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoVehicleArchive>();
    const DJson data = core.loadData(QStringLiteral("vehicle_archives.json"));
    if (!data.is_array())
        throw std::runtime_error("demo data: vehicle_archives.json must hold a list");
    feature->archives = data;

    std::weak_ptr<DemoVehicleArchive> weak = feature;
    auto route = [&core, weak](const QByteArray& method, const QString& path,
                               std::function<FakeResponse(DemoVehicleArchive&, const DJson&, const FakeRequest&)> h) {
        core.route(method, path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
        });
    };

    // Registered before the exact paths: a later route wins where both match.
    route("GET", QStringLiteral("/vehicle-archives/*"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
        const DJson* record = archiveByPlate(a, archivePlateOf(req));
        return record ? envelope(*record) : envelope(nullptr, 404, QStringLiteral("车辆档案不存在"));
    });
    route("PUT", QStringLiteral("/vehicle-archives/*"), [](DemoVehicleArchive& a, const DJson& me, const FakeRequest& req) {
        if (!archiveManager(me))
            return envelope(nullptr, 403, QStringLiteral("无权修改车辆档案"));
        DJson* record = archiveByPlate(a, archivePlateOf(req));
        if (!record)
            return envelope(nullptr, 404, QStringLiteral("车辆档案不存在"));
        mergeArchive(*record, bodyOf(req));
        (*record)["updated_at"] = utf8(now());
        return envelope(nullptr, 200, QStringLiteral("更新成功"));
    });
    route("GET", QStringLiteral("/vehicle-archives/list"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
        return envelope(filteredArchives(a, archiveFilterValue(req, "department"), archiveFilterValue(req, "vehicle_type")));
    });
    route("GET", QStringLiteral("/vehicle-archives/departments"),
          [](DemoVehicleArchive& a, const DJson&, const FakeRequest&) { return envelope(archiveChoices(a, "department")); });
    route("GET", QStringLiteral("/vehicle-archives/vehicle-types"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest&) {
        return envelope(archiveChoices(a, "vehicle_type"));
    });
    route("POST", QStringLiteral("/vehicle-archives"), [](DemoVehicleArchive& a, const DJson& me, const FakeRequest& req) {
        if (!archiveManager(me))
            return envelope(nullptr, 403, QStringLiteral("无权添加车辆档案"));
        const DJson body = bodyOf(req);
        const QString plate = text(body, "plate_number").trimmed();
        if (plate.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("内部编号不能为空"));
        if (archiveByPlate(a, plate))
            return envelope(nullptr, 400, QStringLiteral("内部编号已存在"));
        DJson record = DJson::object();
        record["id"] = a.nextId++;
        record["vehicle_id"] = 0;
        mergeArchive(record, body);
        record["plate_number"] = utf8(plate);
        record["created_at"] = utf8(now());
        a.archives.push_back(record);
        return envelope(nullptr, 200, QStringLiteral("创建成功"));
    });
    route("POST", QStringLiteral("/vehicle-archives/export-xlsx"),
          [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
              const DJson body = bodyOf(req);
              const DJson rows = filteredArchives(a, text(body, "department"), text(body, "vehicle_type"));
              return FakeResponse::bytes(archiveWorkbook(rows),
                                         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
          });
    return feature;
}
