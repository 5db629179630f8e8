// The photo history (photos.json): the photos and videos collected from the records, newest
// first, filtered by record date and category and served in pages. The pictures are files of
// the data set, served as uploads; the videos have no file (the client loads nothing for them).
#include "demo_core.h"

#include <QSet>

using namespace demo;

namespace {

// Holds the photo list that the /photos/history handler reads. The route keeps only a weak pointer
// to it, so the caller must keep the shared pointer returned by makePhotosDemo; once it is gone
// the route answers 500.
class DemoPhotos final : public DemoFeature {
public:
    DJson items = DJson::array();
};

// Both date bounds are inclusive and an empty filter lets everything through. Days compare as
// text, which gives calendar order only for zero-padded yyyy-MM-dd. Cutting to ten characters
// keeps the last day in: "2024-05-03 08:10" becomes "2024-05-03" and passes an end of
// "2024-05-03".
bool photoMatches(const DJson& item, const QString& start, const QString& end, const QString& category)
{
    const QString day = text(item, "record_date").left(10);
    if (!start.isEmpty() && day < start)
        return false;
    if (!end.isEmpty() && day > end)
        return false;
    return category.isEmpty() || text(item, "category") == category;
}

} // namespace

std::shared_ptr<DemoFeature> makePhotosDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoPhotos>();
    const DJson data = core.loadData(QStringLiteral("photos.json"));
    feature->items = data.value("items", DJson::array());
    QSet<QString> served;
    for (const DJson& item : feature->items) {
        const QString url = text(item, "url");
        // Several items may share one picture, so the set makes sure each file is loaded and
        // registered once. "/uploads/" is nine characters long, hence mid(9): "/uploads/a.jpg"
        // gives "a.jpg".
        if (url.startsWith(QLatin1String("/uploads/")) && url.endsWith(QLatin1String(".jpg")) && !served.contains(url)) {
            served.insert(url);
            core.addUpload(url.mid(9), core.loadFile(QStringLiteral("uploads/") + url.mid(9)), "image/jpeg");
        }
    }
    std::weak_ptr<DemoPhotos> weak = feature;
    core.route("GET", QStringLiteral("/photos/history"), [weak](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const qint64 page = std::max<qint64>(1, req.queryValue(QStringLiteral("page")).toLongLong());
        const qint64 askedLimit = req.queryValue(QStringLiteral("limit")).toLongLong();
        // A missing, unreadable or non-positive limit gives 50 items, and a larger request is cut
        // to 200.
        const qint64 limit = askedLimit > 0 ? std::min<qint64>(askedLimit, 200) : 50;
        const QString start = req.queryValue(QStringLiteral("start_date"));
        const QString end = req.queryValue(QStringLiteral("end_date"));
        const QString category = req.queryValue(QStringLiteral("category"));
        DJson matching = DJson::array();
        for (const DJson& item : self->items)
            if (photoMatches(item, start, end, category))
                matching.push_back(item);
        DJson pageItems = DJson::array();
        // Pages count from 1: page 2 with limit 50 takes indices 50 to 99. A page past the end
        // comes back empty, while total still counts every match.
        for (qint64 i = (page - 1) * limit; i < qint64(matching.size()) && i < page * limit; ++i)
            pageItems.push_back(matching[size_t(i)]);
        DJson answer = DJson::object();
        answer["items"] = pageItems;
        answer["page"] = page;
        answer["total"] = matching.size();
        return envelope(answer);
    });
    return feature;
}
