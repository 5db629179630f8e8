// The signed-in user's notifications (notifications.json): each record names its user; the
// unread count is the server's, counted over that user's list. Marking read, marking all read
// and deleting change the list in memory; another user's or an unknown id is refused.
#include "demo_core.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace demo;

namespace {

class DemoNotifications final : public DemoFeature {
public:
    DJson all = DJson::array();

    // The caller's notification with `id`, or none.
    DJson* mine(const DJson& user, qint64 id)
    {
        for (DJson& n : all)
            if (integer(n, "id") == id && integer(n, "user_id") == integer(user, "id"))
                return &n;
        return nullptr;
    }
};

// "/api/notifications/<rest>" → rest.
QString demoNotifTail(const FakeRequest& req)
{
    return req.path.section(QLatin1Char('/'), 3);
}

FakeResponse demoNotifUnknown()
{
    return envelope(nullptr, 404, QStringLiteral("通知不存在"));
}

} // namespace

std::shared_ptr<DemoFeature> makeNotificationsDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoNotifications>();
    feature->all = core.loadData(QStringLiteral("notifications.json"));
    if (!feature->all.is_array())
        throw std::runtime_error("demo data: notifications.json must hold a list of notifications");
    // Kept in UTC, as the program reads them; one of today's not yet due when the demo starts
    // early in the day came a few minutes ago instead, so nothing arrives from the future.
    const QString nowUtc = core.stampUtc();
    for (DJson& n : feature->all)
        if (text(n, "created_at") > nowUtc)
            n["created_at"] = utf8(core.now().toUTC().addSecs(-60 * integer(n, "id")).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    std::weak_ptr<DemoNotifications> weak = feature;
    core.setNotificationSink([weak](DJson notification) {
        auto self = weak.lock();
        if (!self)
            return;
        qint64 last = 0;
        for (const DJson& n : self->all)
            last = std::max(last, integer(n, "id"));
        DJson item{{"id", last + 1}};
        for (auto& [key, value] : notification.items())
            item[key] = std::move(value);
        self->all.push_back(std::move(item));
    });
    core.route("GET", QStringLiteral("/notifications"), [weak](const DJson& user, const FakeRequest&) {
        auto self = weak.lock();
        std::vector<DJson> mine;
        qint64 unread = 0;
        if (self) {
            for (const DJson& n : self->all) {
                if (integer(n, "user_id") != integer(user, "id"))
                    continue;
                mine.push_back(n);
                if (integer(n, "is_read") != 1)
                    ++unread;
            }
        }
        // Newest first, as the server lists them (of one second, the later written first).
        std::stable_sort(mine.begin(), mine.end(), [](const DJson& a, const DJson& b) {
            if (text(a, "created_at") != text(b, "created_at"))
                return text(a, "created_at") > text(b, "created_at");
            return integer(a, "id") > integer(b, "id");
        });
        DJson list = DJson::array();
        for (DJson& n : mine)
            list.push_back(std::move(n));
        return envelope(DJson{{"list", std::move(list)}, {"unread", unread}});
    });
    core.route("PUT", QStringLiteral("/notifications/*"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return demoNotifUnknown();
        const QString tail = demoNotifTail(req);
        if (tail == u"read-all") {
            for (DJson& n : self->all)
                if (integer(n, "user_id") == integer(user, "id"))
                    n["is_read"] = 1;
            return envelope(nullptr);
        }
        bool isId = false;
        const qint64 id = tail.section(QLatin1Char('/'), 0, 0).toLongLong(&isId);
        DJson* n = isId && tail.section(QLatin1Char('/'), 1) == u"read" ? self->mine(user, id) : nullptr;
        if (!n)
            return demoNotifUnknown();
        (*n)["is_read"] = 1;
        return envelope(nullptr);
    });
    core.route("DELETE", QStringLiteral("/notifications/*"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        bool isId = false;
        const qint64 id = demoNotifTail(req).toLongLong(&isId);
        DJson* n = self && isId ? self->mine(user, id) : nullptr;
        if (!n)
            return demoNotifUnknown();
        for (auto it = self->all.begin(); it != self->all.end(); ++it)
            if (&*it == n) {
                self->all.erase(it);
                break;
            }
        return envelope(nullptr);
    });
    return feature;
}
