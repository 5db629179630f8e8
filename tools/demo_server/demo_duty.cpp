// Today's duty (duty.json): the person the rotation names and the person who switched the duty
// on; the caller is on duty when that is the caller (or, with nobody switched on, the
// rotation's person).
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

class DemoDuty final : public DemoFeature {
public:
    DJson today = DJson::object();
};

} // namespace

std::shared_ptr<DemoFeature> makeDutyDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoDuty>();
    const DJson data = core.loadData(QStringLiteral("duty.json"));
    if (!data.is_object() || !data.value("today", DJson()).is_object())
        throw std::runtime_error("demo data: duty.json must hold the object today");
    feature->today = data["today"];

    std::weak_ptr<DemoDuty> weak = feature;
    core.route("GET", QStringLiteral("/duty/today"), [weak](const DJson& user, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        DJson out = self->today;
        const DJson onDuty = out.value("switchUser", DJson()).is_object() ? out["switchUser"]
                                                                          : out.value("rotationUser", DJson());
        out["isMe"] = onDuty.is_object() && integer(onDuty, "id") == integer(user, "id");
        return envelope(out);
    });
    return feature;
}
