#pragma once
// Shared by the duty tests: a page world with the duty feature and its routed pages, a fake
// server answering every duty read and the driver list (tests replace what they look at), and
// small builders of duty answers.
#include "core/spawn.h"
#include "pages/duty/duty_board_page.h"
#include "pages/duty/duty_on_page.h"
#include "pages/duty/duty_report_page.h"
#include "pages/duty/duty_schedule_page.h"
#include "pages/duty/duty_views_page.h"
#include "providers/duty_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTest>
#include <functional>
#include <nlohmann/json.hpp>

namespace dutytest {

inline QString api(const QString& path)
{
    return QStringLiteral("/api") + path;
}

inline FakeResponse okData(const QByteArray& data)
{
    return FakeResponse::json(R"({"code":200,"msg":"success","data":)" + data + "}");
}

inline const FakeResponse& done()
{
    static const FakeResponse answer = FakeResponse::json(R"({"code":200,"msg":"操作成功"})");
    return answer;
}

// The fake position source that runs `whileLocating` inside each position request, before it
// answers: the caller is waiting for its fix then.
class LocatingGeolocation : public FakeGeolocation {
public:
    std::function<void()> whileLocating;
    QCoro::Task<std::optional<Position>> currentPosition(int timeoutMs, Accuracy accuracy = Accuracy::High,
                                                         int distanceFilterMeters = 0) override
    {
        if (whileLocating)
            whileLocating();
        return FakeGeolocation::currentPosition(timeoutMs, accuracy, distanceFilterMeters);
    }
};

inline void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

struct DutyWorld : testsupport::PageWorld {
    // Signed in as `role` (user 7); today's duty and every date's reports answer empty, the
    // drivers are 李师傅 (21) and 赵师傅 (22).
    explicit DutyWorld(const QString& role = QStringLiteral("driver"), std::optional<QDateTime> now = std::nullopt)
    {
        server.on("GET", api("/duty/today"), okData("{}"));
        server.on("GET", api("/duty/reports"), okData("{}"));
        server.on("GET", api("/duty/board"), okData("{}"));
        server.on("POST", api("/duty/*"), done());
        server.on("DELETE", api("/duty/vehicle-ops/*"), done());
        server.on("GET", api("/admin/users"),
                  okData(R"([{"id":21,"name":"李师傅","role":"driver"},{"id":22,"name":"赵师傅","role":"driver"}])"));
        start({.role = role,
               .features = {registerDutyFeature},
               .routes = {testsupport::pageRoute<DutyReportPage>(QStringLiteral("/duty/report")),
                          testsupport::pageRoute<DutyOnPage>(QStringLiteral("/duty/on")),
                          testsupport::pageRoute<DutyBoardPage>(QStringLiteral("/duty/board")),
                          testsupport::pageRoute<DutySchedulePage>(QStringLiteral("/duty/schedule")),
                          testsupport::pageRoute<DutyViewsPage>(QStringLiteral("/duty/views"))},
               .now = now});
    }

    int gets(const QString& path) const { return server.count("GET", api(path)); }
    QList<FakeRequest> posts(const QString& path) const { return server.requests("POST", api(path)); }
    // Distinct submissions, told apart by their Idempotency-Key (a resend keeps the key).
    int submissions(const QString& path) const
    {
        QSet<QByteArray> keys;
        for (const FakeRequest& r : posts(path))
            keys.insert(r.header("Idempotency-Key"));
        return int(keys.size());
    }
    Json lastBody(const QString& path) const
    {
        const QList<FakeRequest> sent = posts(path);
        return sent.isEmpty() ? Json() : jr::parse(sent.last().body);
    }
};

} // namespace dutytest
