// The camera section's server side (camera.json): table recognition of a scanned page, answered
// after a short pause (recognition takes a while) with the recognised table of the data file
// for any page, and the spreadsheet export of the recognised tables, answered with one stored
// workbook (scan_table_export.xlsx) for any tables. Open to every signed-in role.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

class DemoCamera final : public DemoFeature {};

// How long a page's recognition takes in the demo.
constexpr int kRecognitionMs = 400;

} // namespace

std::shared_ptr<DemoFeature> makeCameraDemo(DemoCore& core)
{
    const DJson data = core.loadData(QStringLiteral("camera.json"));
    if (!data.is_object() || !data.value("scan_table", DJson()).is_object())
        throw std::runtime_error("demo data: camera.json must hold the object scan_table");
    const DJson table = data["scan_table"];

    core.route("POST", QStringLiteral("/scan/table"), [table](const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        if (text(body, "image").isEmpty())
            return envelope(nullptr, 400, QStringLiteral("缺少图片"));
        return envelope(table).withDelay(kRecognitionMs);
    });

    const QByteArray exported = core.loadFile(QStringLiteral("scan_table_export.xlsx"));
    core.route("POST", QStringLiteral("/scan/table/export"), [exported](const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        // Refused with an HTTP status: a download reads any 200 answer as the file.
        if (!body.is_object() || !body.value("sheets", DJson()).is_array() || body["sheets"].empty())
            return FakeResponse::json(R"({"code":400,"msg":"没有可导出的表格"})", 400);
        return FakeResponse::bytes(exported, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });

    return std::make_shared<DemoCamera>();
}
