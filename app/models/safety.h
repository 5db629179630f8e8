#pragma once
// Safety assessment notices ("考核通报") as the server describes them, and the state of the
// actions object through which every change of a notice goes.
//
// Integers are JSON integers only (5.0 fails), texts JSON strings only; absent or null gives
// the default. Any other JSON type fails the record (FormatError), and with it the whole list.
// The server sets every status; the client only reads it.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct APP_EXPORT Assessment {
    qint64 id = 0;
    QString assessNo;
    qint64 issuerId = 0;
    std::optional<QString> issuerName;
    qint64 targetId = 0; // the assessed person
    std::optional<QString> targetName;
    QString title;
    QString content;
    QString assessType = QStringLiteral("通报");
    std::optional<QStringList> photos; // paths as received
    QString createdAt;
    // "pending", "approved" or "rejected"; a notice without one counts as approved.
    QString status = QStringLiteral("approved");
    QString approverName;
    QString approvedAt;
    QString rejectReason;
    QString assessDate; // eight digits, yyyyMMdd, as the form sends it

    static Assessment fromJson(const Json& json);
    // A server list in its order: null is the empty list; a value that is no list, an element
    // that is no object or one unreadable record fails it all.
    static QList<Assessment> listFromJson(const Json& data);

    // The photo rule of the safety records (assessments and hazards), for a value that may be
    // absent (null): an array gives each element's text form; a text is decoded as JSON and
    // gives an array's elements, or else is itself the one path ("" gives [""]); anything else
    // is no list.
    static std::optional<QStringList> parsePhotos(const Json& value);

    // Exactly "rejected"; "Rejected" is not.
    bool isRejected() const { return status == u"rejected"; }
    // "待审批", "已通过", "已驳回"; any other status unchanged.
    static QString statusLabelOf(const QString& status);
    QString statusLabel() const { return statusLabelOf(status); }

    bool operator==(const Assessment&) const = default;
};

// One person of the person list ("/inspection/all-users") as the pickers and the bulletin
// board read them. Only a person that is no object fails; every field falls back alone.
struct APP_EXPORT PersonChoice {
    // A JSON integer within range; none for anything else (a text, a fraction, 2^64 - 1), so
    // such a person is never offered.
    std::optional<qint64> id;
    // Any JSON number, a fraction dropped toward zero; none for a text or out of range. The
    // bulletin board counts people by it.
    std::optional<qint64> wholeId;
    // A text as sent, a number or flag as JSON writes it; anything else empty.
    QString name;
    QString role; // the role code as received
    QString phone;
    QString deptName;

    static PersonChoice fromJson(const Json& json);
    // Null is the empty list; anything but an array, or an element that is no object, fails.
    static QList<PersonChoice> listFromJson(const Json& data);
    // "<name>（<role>）", as every picker shows a person.
    QString label() const;

    bool operator==(const PersonChoice&) const = default;
};

// What the server answered to an issued notice. The answer's data is read only for the new
// notice's id (none when it sends none, or no object).
struct APP_EXPORT IssuedAssessment {
    std::optional<qint64> id;

    static IssuedAssessment fromJson(const Json& json);
    bool operator==(const IssuedAssessment&) const = default;
};

// The state of the assessment and of the hazard actions objects: loading while an action runs,
// then the last action's failure text or success text. Every change replaces all three fields:
// starting clears both texts, a success sets its text and clears the error, a failure the
// other way round.
class APP_EXPORT SafetyActionsState {
public:
    SafetyActionsState() = default;
    SafetyActionsState(bool loading, std::optional<QString> error, std::optional<QString> successMsg)
        : loading(loading), error(std::move(error)), successMsg(std::move(successMsg))
    {
    }

    static SafetyActionsState started() { return SafetyActionsState(true, std::nullopt, std::nullopt); }
    static SafetyActionsState succeeded(QString text) { return SafetyActionsState(false, std::nullopt, std::move(text)); }
    static SafetyActionsState failed(QString text) { return SafetyActionsState(false, std::move(text), std::nullopt); }

    // A new state: `loading` kept unless given; both texts none unless given, so every change
    // clears the messages it does not set.
    SafetyActionsState copyWith(std::optional<bool> loading = std::nullopt, std::optional<QString> error = std::nullopt,
                                std::optional<QString> successMsg = std::nullopt) const
    {
        return SafetyActionsState(loading.value_or(this->loading), std::move(error), std::move(successMsg));
    }

    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> successMsg;

    bool operator==(const SafetyActionsState&) const = default;
};
