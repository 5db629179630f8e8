#pragma once
// Shared by the personal centre's tests: a signed-in world on the fake server with every feature
// the role summaries read registered, "/profile" and "/suggestions" in its router, a plain page
// for every other route so that a tap's arrival can be seen, and the server's envelope.
#include "pages/profile/profile_page.h"
#include "pages/profile/suggestion_inbox_page.h"
#include "providers/admin_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/hazard_provider.h"
#include "providers/inspection_provider.h"
#include "providers/machinery_provider.h"
#include "providers/maintenance_provider.h"
#include "providers/repair_provider.h"
#include "providers/safety_provider.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTest>

namespace profiletest {

// An empty page that stands for a route the template opens.
class StandInPage : public QWidget {
public:
    explicit StandInPage(const PageContext&) {}
};

inline QByteArray envelope(const QByteArray& data)
{
    return R"({"code":200,"msg":"success","data":)" + data + "}";
}

inline QByteArray failure(const QByteArray& msg = "服务器错误")
{
    return R"({"code":500,"msg":")" + msg + R"("})";
}

// 2026-03-15 10:00 local: the month is "2026-03".
inline QDateTime midMarch()
{
    return QDateTime(QDate(2026, 3, 15), QTime(10, 0));
}

inline testsupport::WorldOptions profileWorld(const QString& role, std::optional<QDateTime> now = midMarch())
{
    QList<RouteDef> routes{testsupport::pageRoute<ProfilePage>(QStringLiteral("/profile")),
                           testsupport::pageRoute<SuggestionInboxPage>(QStringLiteral("/suggestions")),
                           testsupport::pageRoute<StandInPage>(QStringLiteral("/repair/my-orders")),
                           testsupport::pageRoute<StandInPage>(QStringLiteral("/quiz/daily")),
                           testsupport::pageRoute<StandInPage>(QStringLiteral("/machinery/pending")),
                           testsupport::pageRoute<StandInPage>(QStringLiteral("/rating/mine")),
                           testsupport::pageRoute<StandInPage>(QStringLiteral("/notifications")),
                           testsupport::pageRoute<StandInPage>(QStringLiteral("/login"))};
    return {.role = role,
            .features = {registerRepairFeature, registerInspectionFeature, registerMachineryFeature,
                         registerMaintenanceFeature, registerAdminFeature, registerExternalRepairFeature,
                         registerHazardFeature, registerSafetyFeature},
            .routes = std::move(routes),
            .size = {520, 1400},
            .now = now};
}

// Tries to close a dialog as a user would: "取消", Esc, a click beside it, or the back action.
inline void tryToDismiss(testsupport::PageWorld& w, OverlayEntry* dialog, QAbstractButton* cancel, const QString& how)
{
    if (how == u"取消")
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (how == u"Esc")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (how == u"beside")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    else
        w.router->pop();
    w.settle();
}

inline void dismissWays()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"取消", "Esc", "beside", "back"})
        QTest::newRow(how) << QString::fromUtf8(how);
}

} // namespace profiletest
