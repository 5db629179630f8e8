/*
 * Loads ratings into store queries and sends new ones to the server. Each query's fetch makes its
 * own RatingService over the app's HTTP client, awaits one call and hands back the result or the
 * failure. Registration ties the user's queries to the sign-in and fills the entry through which
 * the repair order page sees the owed ratings, so that page needs none of the definitions here.
 * Both functions of that entry work on myRatingTodosProvider.
 */
#include "providers/rating_provider.h"

#include "services/app_context.h"
#include "providers/repair_rating_entry.h"
#include "services/rating_service.h"
#include "state/store.h"

#include <algorithm>

namespace {

RatingService ratingServiceOf(Deps& deps)
{
    return RatingService(deps.appContext().http());
}

// The owed ratings as the detail page reads them: none while loading or after a failure.
QList<OwedRating> owedOf(const QueryState<QList<RatingTask>>& state)
{
    QList<OwedRating> out;
    // The error is tested first, so a state that still holds a value beside its error also counts
    // as none.
    if (state.hasError() || !state.hasValue())
        return out;
    for (const RatingTask& task : state.value())
        out.append({task.bizType, task.bizId});
    return out;
}

} // namespace

const QueryDef<QList<UnratedItem>> unratedListProvider{
    "unratedListProvider", [](Deps& deps) -> QCoro::Task<QList<UnratedItem>> {
        // A named local lives in the coroutine's frame, so the service is still there when the
        // awaited call resumes.
        RatingService service = ratingServiceOf(deps);
        co_return co_await service.getUnrated();
    }};

const QueryFamilyDef<RatingRankingKey, QList<RankingEntry>> ratingRankingProvider{
    "ratingRankingProvider", [](Deps& deps, RatingRankingKey key) -> QCoro::Task<QList<RankingEntry>> {
        RatingService service = ratingServiceOf(deps);
        co_return co_await service.getRanking(key.biz, key.period);
    }};

const QueryFamilyDef<RatingDetailKey, QList<RatingCommentItem>> ratingDetailProvider{
    "ratingDetailProvider", [](Deps& deps, RatingDetailKey key) -> QCoro::Task<QList<RatingCommentItem>> {
        RatingService service = ratingServiceOf(deps);
        co_return co_await service.getRankingDetail(key.biz, key.targetId);
    }};

const QueryDef<MyRating> myRatingProvider{"myRatingProvider", [](Deps& deps) -> QCoro::Task<MyRating> {
    RatingService service = ratingServiceOf(deps);
    co_return co_await service.getMine();
}};

const QueryDef<QList<RatingTask>> myRatingTodosProvider{
    "myRatingTodosProvider", [](Deps& deps) -> QCoro::Task<QList<RatingTask>> {
        RatingService service = ratingServiceOf(deps);
        co_return co_await service.getTodo();
    }};

QCoro::Task<void> RatingActions::submit(qint64 bizId, QString bizType, QString comment, QList<int> dims)
{
    // The member is read before the first suspension; afterwards the coroutine uses only its own
    // service and by-value parameters.
    RatingService service(*m_client);
    co_await service.submit(bizId, std::move(bizType), std::move(comment), std::move(dims));
}

const ObjectDef<RatingActions> ratingActionsProvider{"ratingActionsProvider", [](Deps& deps) {
    return std::make_unique<RatingActions>(deps.appContext().http());
}};

// Type and id must both match: with one task of type "repair" and id 7, ("repair", 7) gives true
// and ("repair", 8) false. An empty list gives false.
bool ratingOwedFor(const QList<RatingTask>& tasks, const QString& bizType, qint64 bizId)
{
    return std::any_of(tasks.begin(), tasks.end(),
                       [&](const RatingTask& t) { return t.bizType == bizType && t.bizId == bizId; });
}

void registerRatingsFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(myRatingTodosProvider);
    hooks.addUserScoped(myRatingProvider);
    hooks.addUserScoped(ratingDetailProvider);
    hooks.addUserScoped(unratedListProvider);

    // openSheet stays unset, which leaves the page to open its own rating sheet.
    RepairRatingEntry entry;
    entry.watchOwed = [](Store& s, QObject* context, std::function<void()> changed) {
        return owedOf(s.watch(myRatingTodosProvider, context, std::move(changed)));
    };
    entry.invalidateOwed = [](Store& s) { s.invalidate(myRatingTodosProvider); };
    store.set(repairRatingEntryProvider, std::optional<RepairRatingEntry>(std::move(entry)));
}

#include "moc_rating_provider.cpp"
