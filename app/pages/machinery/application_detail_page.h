#pragma once
// "/machinery/detail/:appId": one machinery application in full, with what can be done to it
// once assigned: revoking the assignment, ending the use early, rating a finished dispatch.
// The page fetches the application itself, fresh at every opening and after each of its own
// actions; the cached machinery queries and their realtime refresh do not reach it.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class QPushButton;
class QVBoxLayout;
class User;
struct RatingTask;

class APP_EXPORT ApplicationDetailPage : public QWidget {
    Q_OBJECT
public:
    // Which actions the page offers `user` (none signed in: null) on `application`, given the
    // ratings the user still owes.
    struct Offers {
        bool revoke = false;
        bool earlyEnd = false;
        bool rateAsApplicant = false; // "dispatch_driver"
        bool rateAsDriver = false;    // "dispatch_applicant"
        bool operator==(const Offers&) const = default;
    };
    static Offers offersFor(const User* user, const MachineryApplication& application, const QList<RatingTask>& owed);

    explicit ApplicationDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 appId() const { return m_appId; }
    AppBar* appBar() const { return m_bar; }
    AsyncView* body() const { return m_view; }
    // The application shown; none while the first fetch runs or after a failed one.
    const std::optional<MachineryApplication>& application() const { return m_application; }
    // The header's buttons and the rating buttons as shown now; null when not offered.
    QPushButton* revokeButton() const { return m_revoke; }
    QPushButton* earlyEndButton() const { return m_earlyEnd; }
    QPushButton* rateAsApplicantButton() const { return m_rateAsApplicant; }
    QPushButton* rateAsDriverButton() const { return m_rateAsDriver; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void fetch();
    QCoro::Task<void> load(quint64 generation);
    void build(const MachineryApplication& a);
    // The header's buttons and the rating block, after the user or the owed ratings changed.
    void renderOffers();
    QCoro::Task<void> revokeAssign(MachineryApplication a);
    QCoro::Task<void> earlyEnd(MachineryApplication a);
    QCoro::Task<void> rate(QString bizType);

    PageContext m_ctx;
    qint64 m_appId;
    quint64 m_generation = 0;
    std::optional<MachineryApplication> m_application;
    AppBar* m_bar;
    AsyncView* m_view;
    QVBoxLayout* m_column;
    QWidget* m_headerActions = nullptr;
    QWidget* m_ratingBlock = nullptr;
    QPushButton* m_revoke = nullptr;
    QPushButton* m_earlyEnd = nullptr;
    QPushButton* m_rateAsApplicant = nullptr;
    QPushButton* m_rateAsDriver = nullptr;
};
