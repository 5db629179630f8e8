// The suggestion box (suggestions.json): what users sent the office, newest first, signed or
// anonymous, and every new one sent from the profile page. Leaders and administrators read it.
#include "demo_core.h"

#include <algorithm>

using namespace demo;

namespace {

// Holds the suggestions that the two routes below share. The factory fills the list from the data
// set; GET returns it whole, and POST puts a new entry in front, which keeps the newest first
// without sorting.
class DemoSuggestions final : public DemoFeature {
public:
    DJson list = DJson::array();
};

} // namespace

std::shared_ptr<DemoFeature> makeSuggestionsDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoSuggestions>();
    const DJson data = core.loadData(QStringLiteral("suggestions.json"));
    feature->list = data.value("suggestions", DJson::array());
    // The handlers hold only a weak reference, so a stored route does not keep the feature alive;
    // once it is gone they answer 500.
    std::weak_ptr<DemoSuggestions> weak = feature;

    core.admitWrites({{"GET", "/suggestions", "leader admin ops dept_leader", "无权查看建议"}});

    core.route("GET", QStringLiteral("/suggestions"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        return self ? envelope(self->list) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
    });
    core.route("POST", QStringLiteral("/suggestions"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson body = bodyOf(req);
        const QString content = text(body, "content").trimmed();
        if (content.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("建议内容不能为空"));
        const DJson anonymous = body.value("is_anonymous", DJson(false));
        // One above the highest id in the list: ids 3 and 7 give 8, an empty list gives 1.
        qint64 id = 1;
        for (const DJson& s : self->list)
            id = std::max(id, integer(s, "id") + 1);
        DJson s = DJson::object();
        s["id"] = id;
        s["user_id"] = integer(user, "id");
        s["user_name"] = utf8(text(user, "name"));
        s["content"] = utf8(content);
        // A boolean or a number is stored as sent, so 1 stays 1; anything else, such as the text
        // "yes", becomes false.
        s["is_anonymous"] = anonymous.is_boolean() || anonymous.is_number() ? anonymous : DJson(false);
        s["created_at"] = utf8(core.stampUtc()); // kept in UTC, as the inbox converts it
        self->list.insert(self->list.begin(), s);
        return envelope(nullptr, 200, QStringLiteral("提交成功"));
    });
    return feature;
}
