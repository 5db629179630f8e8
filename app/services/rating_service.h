#pragma once
// REST client of "/ratings". Stateless: build one over the shared HttpClient where needed.
// The reads do not look at the envelope's code: a list whose data is absent or null is empty
// whatever the code says, and a wrongly typed record fails the whole read (FormatError).
#include "app_export.h"
#include "models/rating.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class HttpClient;

class APP_EXPORT RatingService {
public:
    explicit RatingService(HttpClient& client) : m_client(&client) {}

    QCoro::Task<QList<UnratedItem>> getUnrated();
    QCoro::Task<QList<RankingEntry>> getRanking(QString biz, QString period);
    QCoro::Task<QList<RatingCommentItem>> getRankingDetail(QString biz, qint64 targetId);
    // Fails unless data is an object.
    QCoro::Task<MyRating> getMine();
    QCoro::Task<QList<RatingTask>> getTodo();
    // `dims`: four scores from 1 to 5 in the sheet's order. Not queued offline: a transport
    // failure reaches the caller; a code other than 200/202 fails with the server's msg or
    // "评价失败".
    QCoro::Task<void> submit(qint64 bizId, QString bizType, QString comment, QList<int> dims);

private:
    HttpClient* m_client;
};
