// The safety feature's shared reference: the person list "/inspection/all-users" from which
// the assessment and hazard forms pick a person. It holds the people the user administration
// lists at start: the core's accounts, then the crews' drivers of admin.json's "staff" who
// never sign in, without passwords.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

class DemoSafety final : public DemoFeature {
public:
    DJson people = DJson::array();
};

} // namespace

std::shared_ptr<DemoFeature> makeSafetyDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoSafety>();
    const DJson admin = core.loadData(QStringLiteral("admin.json"));
    if (!admin.is_object())
        throw std::runtime_error("demo data: admin.json must hold an object");
    for (const DJson& u : core.users())
        feature->people.push_back(DemoCore::publicUser(u));
    for (const DJson& u : admin.value("staff", DJson::array()))
        feature->people.push_back(DemoCore::publicUser(u));

    std::weak_ptr<DemoSafety> weak = feature;
    core.route("GET", QStringLiteral("/inspection/all-users"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        return self ? envelope(self->people) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
    });
    return feature;
}
