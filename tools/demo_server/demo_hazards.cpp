// The hazard reports (hazards.json), newest first: one in each status of the workflow, one
// rectification sent back with its reason, the before and after photos served as uploads.
// Times are kept in UTC; one of today's not yet due when the demo starts came a few minutes
// ago instead, so nothing was reported from the future. The administrator's dashboard counts
// the overdue ones: not closed, their deadline's day past.
#include "demo_core.h"

#include <QDate>
#include <QSet>

#include <stdexcept>

using namespace demo;

namespace {

class DemoHazards final : public DemoFeature {
public:
    DJson hazards = DJson::array();
};

bool demoHazardOverdue(const DJson& hazard, const QDate& today)
{
    const QDate deadline = QDate::fromString(text(hazard, "deadline").left(10), Qt::ISODate);
    return text(hazard, "status") != u"verified" && deadline.isValid() && deadline < today;
}

// The caller reported it or was made responsible for it.
bool demoHazardConcerns(const DJson& hazard, qint64 userId)
{
    return integer(hazard, "reporter_id") == userId || integer(hazard, "responsible_id") == userId;
}

} // namespace

std::shared_ptr<DemoFeature> makeHazardsDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoHazards>();
    const DJson data = core.loadData(QStringLiteral("hazards.json"));
    if (!data.is_object() || !data.value("hazards", DJson()).is_array())
        throw std::runtime_error("demo data: hazards.json must hold an object with a \"hazards\" list");
    feature->hazards = data["hazards"];

    const QString nowUtc = core.stampUtc();
    QSet<QString> served;
    int early = 0;
    for (DJson& h : feature->hazards) {
        if (text(h, "created_at") > nowUtc)
            h["created_at"] = utf8(core.now().toUTC().addSecs(-300 * ++early).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        for (const char* key : {"photos_before", "photos_after"})
            for (const DJson& path : h.value(key, DJson::array())) {
                const QString url = path.is_string() ? QString::fromStdString(path.get<std::string>()) : QString();
                if (!url.startsWith(QLatin1String("/uploads/")) || served.contains(url))
                    continue;
                served.insert(url);
                core.addUpload(url.mid(9), core.loadFile(QStringLiteral("uploads/") + url.mid(9)), "image/jpeg");
            }
    }

    std::weak_ptr<DemoHazards> weak = feature;
    // "status" keeps one status; "my"=1 the caller's own (reported or responsible for).
    core.route("GET", QStringLiteral("/hazards/list"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const bool filtered = req.query.hasQueryItem(QStringLiteral("status"));
        const QString status = req.queryValue(QStringLiteral("status"));
        const bool mine = req.queryValue(QStringLiteral("my")) == u"1";
        DJson list = DJson::array();
        for (const DJson& h : self->hazards) {
            if (filtered && text(h, "status") != status)
                continue;
            if (mine && !demoHazardConcerns(h, integer(user, "id")))
                continue;
            list.push_back(h);
        }
        return envelope(list);
    });
    core.addDashboardSource([weak, &core](DJson& figures) {
        auto self = weak.lock();
        if (!self)
            return;
        qint64 overdue = 0;
        for (const DJson& h : self->hazards)
            overdue += demoHazardOverdue(h, core.today());
        figures["hazardOverdue"] = overdue;
    });
    return feature;
}
