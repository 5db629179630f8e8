// The rating board of the dispatch office (ratings.json): the rankings of repair shops,
// drivers and using units, what each ranked party was told, the dispatches whose ratings are
// overdue, and what each account has received. Read-only: giving a rating lives with the
// repair orders.
#include "demo_core.h"

#include <cmath>

using namespace demo;

namespace {

class DemoRatings final : public DemoFeature {
public:
    DJson ranking = DJson::object(); // biz → entries of the month
    DJson details = DJson::object(); // "<biz>:<target id>" → received ratings
    DJson unrated = DJson::array();
    DJson mine = DJson::object(); // user id → received ratings, newest first
};

// The quarter holds the month and the two before it: the same parties with more ratings.
DJson ratingsOfQuarter(const DJson& month)
{
    DJson out = DJson::array();
    for (DJson e : month) {
        e["count"] = integer(e, "count") * 3;
        out.push_back(e);
    }
    return out;
}

// The average and count follow from the ratings themselves; an account nobody rated has zeros.
DJson receivedBy(const DJson& received)
{
    double sum = 0;
    for (const DJson& r : received)
        sum += r.value("avg", 0.0);
    const double avg = received.empty() ? 0.0 : std::round(sum / double(received.size()) * 100) / 100;
    return DJson{{"avg", avg}, {"count", received.size()}, {"comments", received}};
}

} // namespace

std::shared_ptr<DemoFeature> makeRatingsDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoRatings>();
    const DJson data = core.loadData(QStringLiteral("ratings.json"));
    feature->ranking = data.value("ranking", DJson::object());
    feature->details = data.value("details", DJson::object());
    feature->unrated = data.value("unrated", DJson::array());
    feature->mine = data.value("mine", DJson::object());
    std::weak_ptr<DemoRatings> weak = feature;
    auto route = [&core, weak](const QString& path,
                               std::function<FakeResponse(DemoRatings&, const DJson& user, const FakeRequest&)> h) {
        core.route("GET", path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
        });
    };
    route(QStringLiteral("/ratings/ranking"), [](DemoRatings& r, const DJson&, const FakeRequest& req) {
        const std::string biz = utf8(req.queryValue(QStringLiteral("biz")));
        const DJson month = r.ranking.value(biz, DJson::array());
        return envelope(req.queryValue(QStringLiteral("period")) == u"quarter" ? ratingsOfQuarter(month) : month);
    });
    route(QStringLiteral("/ratings/ranking-detail"), [](DemoRatings& r, const DJson&, const FakeRequest& req) {
        const QString key = req.queryValue(QStringLiteral("biz")) + QLatin1Char(':')
                            + req.queryValue(QStringLiteral("target_id"));
        return envelope(r.details.value(utf8(key), DJson::array()));
    });
    route(QStringLiteral("/ratings/unrated"), [](DemoRatings& r, const DJson&, const FakeRequest&) {
        return envelope(r.unrated);
    });
    route(QStringLiteral("/ratings/mine"), [](DemoRatings& r, const DJson& user, const FakeRequest&) {
        return envelope(receivedBy(r.mine.value(std::to_string(integer(user, "id")), DJson::array())));
    });
    return feature;
}
