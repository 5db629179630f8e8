// The signed-in user's notifications (notifications.json): each record names its user; the
// unread count is the server's, counted over that user's list.
#include "demo_core.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace demo;

namespace {

class DemoNotifications final : public DemoFeature {
public:
    DJson all = DJson::array();
};

} // namespace

std::shared_ptr<DemoFeature> makeNotificationsDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoNotifications>();
    feature->all = core.loadData(QStringLiteral("notifications.json"));
    if (!feature->all.is_array())
        throw std::runtime_error("demo data: notifications.json must hold a list of notifications");

    std::weak_ptr<DemoNotifications> weak = feature;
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
        // Newest first, as the server lists them.
        std::stable_sort(mine.begin(), mine.end(), [](const DJson& a, const DJson& b) {
            return text(a, "created_at") > text(b, "created_at");
        });
        DJson list = DJson::array();
        for (DJson& n : mine)
            list.push_back(std::move(n));
        return envelope(DJson{{"list", std::move(list)}, {"unread", unread}});
    });
    return feature;
}
