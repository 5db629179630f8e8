#pragma once
// Cached queries of service ratings and the rating actions. The queries keep their value
// while unwatched; those of the signed-in user are reset at every sign-in and sign-out
// (the rankings are not the user's and stay).
#include "app_export.h"
#include "models/rating.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class HttpClient;
class Store;

extern APP_EXPORT const QueryDef<QList<UnratedItem>> unratedListProvider;
extern APP_EXPORT const QueryFamilyDef<RatingRankingKey, QList<RankingEntry>> ratingRankingProvider;
extern APP_EXPORT const QueryFamilyDef<RatingDetailKey, QList<RatingCommentItem>> ratingDetailProvider;
extern APP_EXPORT const QueryDef<MyRating> myRatingProvider;
// The ratings the signed-in user owes now. A page offers a rating for its record exactly while
// this holds a task of the record's type and id; loading or failed counts as none.
extern APP_EXPORT const QueryDef<QList<RatingTask>> myRatingTodosProvider;

// Submits ratings. Its state is a flag that stays false: the sheet keeps its own busy flag,
// and after a success the sheet, not this object, refreshes the owed ratings.
class APP_EXPORT RatingActions : public QObject {
    Q_OBJECT
public:
    explicit RatingActions(HttpClient& client) : m_client(&client) {}
    bool state() const { return false; }

    // A failure reaches the caller unchanged.
    QCoro::Task<void> submit(qint64 bizId, QString bizType, QString comment, QList<int> dims);

Q_SIGNALS:
    void changed();

private:
    HttpClient* m_client;
};

extern APP_EXPORT const ObjectDef<RatingActions> ratingActionsProvider;

// Whether `tasks` holds the rating of this record.
APP_EXPORT bool ratingOwedFor(const QList<RatingTask>& tasks, const QString& bizType, qint64 bizId);

// Start-up registration of the ratings feature: its user-scoped queries, and the rating entry
// of the repair order detail page.
APP_EXPORT void registerRatingsFeature(Store& store);
