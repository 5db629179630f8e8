#pragma once
// REST client of the safety assessment notices under "/safety" and of the person list the
// safety and hazard forms pick from. Holds the shared HttpClient and the download service and
// nothing else: build one wherever it is needed.
//
// The reads fail on any code but 200 and 202 with the server's msg or their own text, so a
// refusal never reads as "nothing there"; a success without data is the empty list or none.
// The saved signature is the exception: a refusal reads as none, the caller signs afresh.
// The writes fail the same way; a write accepted with 200 or 202 is a success whatever its
// data. Transport failures pass through from the HttpClient; a success whose data has the
// wrong shape fails the whole read.
#include "app_export.h"
#include "models/safety.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DownloadService;
class HttpClient;

class APP_EXPORT SafetyService {
public:
    SafetyService(HttpClient& client, DownloadService& downloads) : m_client(&client), m_downloads(&downloads) {}

    // The people a user may pick, in the server's order; an element that is no object fails
    // the list.
    QCoro::Task<QList<PersonChoice>> getAllUsers();
    // "my"="1", "issuer"="me", "status"=<status>, in that order, each only when asked for; an
    // empty status sends none.
    QCoro::Task<QList<Assessment>> getAssessments(bool my, bool issuerMe, std::optional<QString> status);
    QCoro::Task<QList<Assessment>> getAssessments() { return getAssessments(false, false, std::nullopt); }
    QCoro::Task<QList<Assessment>> getPendingAssessments();
    // None when the server has no record.
    QCoro::Task<std::optional<Assessment>> getAssessmentDetail(qint64 id);

    // The notice body: "target_id", "title", "content", "assess_type", "photos" ([] for none)
    // and "assess_date" only when not empty. "local://" photos are uploaded by the client,
    // for the PUT of a resubmission as for the POST.
    // The answer's data object read for the new notice's id; none when the data is anything else.
    QCoro::Task<IssuedAssessment> issueAssessment(QString title, QString content, QString assessType,
                                                  QStringList photos, qint64 targetId, QString assessDate);
    QCoro::Task<void> resubmitAssessment(qint64 id, QString title, QString content, QString assessType,
                                         QStringList photos, qint64 targetId, QString assessDate);
    // Always the three keys, as given: a rejection passes its reason and an empty signature,
    // an approval an empty reason and the signature.
    QCoro::Task<void> approveAssessment(qint64 id, bool approved, QString rejectReason, QString signature);

    // The signed-in user's last saved signature (base64 PNG text); an empty text when there is
    // none or the server refuses.
    QCoro::Task<QString> getSavedSignature();
    // The notice as a PDF saved under fileName; the saved path.
    QCoro::Task<QString> downloadAssessmentPdf(qint64 id, QString fileName);

private:
    HttpClient* m_client;
    DownloadService* m_downloads;
};
