// The safety officer's dashboard on the home page against the fake server: the figures and
// alerts from the hazards and the officer's own notices, when a deadline has passed (in two
// time zones), the three tabs and their tables, every tap's route, failed and refused reads,
// and the refresh that reloads the three lists and starts the tabs again. The clock is fixed.
#include "core/clock.h"
#include "home/home_helpers.h"
#include "pages/home/safety_dashboard.h"
#include "support/test_main.h"
#include "support/time_zone.h"
#include "support/wait.h"
#include "widgets/status_badge.h"

#include "widgets/ui/refresh_control.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/dash_cards.h"
#include "pages/home/widgets/dash_table.h"

#include <QAbstractButton>
#include <QPointer>

using namespace hometest;

namespace {

// Both notice queries go to kSdNoticesPath. They differ only in the issuer=me query, so a test
// that counts calls on this path counts both.
const QString kSdHazardsPath = QStringLiteral("/api/hazards/list");
const QString kSdNoticesPath = QStringLiteral("/api/safety/assessments");
// Monday 9 March 2026, 10:30 local time. Against it a deadline of 2026-03-08 has passed,
// 2026-03-10 is ahead and 2026-03-09 is still in time.
const QDateTime kSdNow(QDate(2026, 3, 9), QTime(10, 30));

// Joins ready-made JSON objects as they are, so each item must already be valid JSON. No items
// gives "data":[], which is a good answer with nothing in it.
QByteArray sdList(const QByteArrayList& items)
{
    return "{\"code\":200,\"data\":[" + items.join(',') + "]}";
}

// A hazard: id, status, deadline (as sent); a number from the id.
QByteArray sdHazard(int id, const QByteArray& status, const QByteArray& deadline = "", const QByteArray& extra = {})
{
    // The text is pasted in unescaped, so arguments must not hold quotes or backslashes. The extra
    // part comes last and must begin with a comma. It may repeat a key, such as
    // ",\"severity\":\"紧急\"" after the fixed 高; rowCellsAndLabels expects the later value to win.
    return "{\"id\":" + QByteArray::number(id) + ",\"hazard_no\":\"YH" + QByteArray::number(id)
           + "\",\"location\":\"采场" + QByteArray::number(id) + "\",\"severity\":\"高\",\"status\":\"" + status
           + "\",\"deadline\":\"" + deadline + "\"" + extra + "}";
}

// Ids run from 1 to n, so the numbers are YH1, YH2 and so on in list order. The deadline is left
// empty, which keeps these hazards out of the overdue figure whatever their status.
QByteArrayList sdHazards(int n, const QByteArray& status)
{
    QByteArrayList out;
    for (int i = 1; i <= n; ++i)
        out << sdHazard(i, status);
    return out;
}

// Here too extra must start with a comma and may replace a key given before it. The fixed creation
// time names no zone. Read as UTC, 17:30 on 8 March is 01:30 on 9 March in Shanghai, and
// rowCellsAndLabels uses that to tell a local date from a copied one.
QByteArray sdNotice(int id, const QByteArray& status, const QByteArray& extra = {})
{
    return "{\"id\":" + QByteArray::number(id) + ",\"assess_no\":\"KH" + QByteArray::number(id)
           + "\",\"title\":\"通报" + QByteArray::number(id) + "\",\"assess_type\":\"通报\",\"status\":\"" + status
           + "\",\"created_at\":\"2026-03-08 17:30:00\"" + extra + "}";
}

// Approved notices count in neither notice figure, so these fill the notice table without changing
// the numbers above it.
QByteArrayList sdNotices(int n)
{
    QByteArrayList out;
    for (int i = 1; i <= n; ++i)
        out << sdNotice(i, "approved");
    return out;
}

// One signed-in app with its fake server, plus lookups on the dashboard it shows. The lookups go
// through shown(), so what another tab keeps hidden is not found.
struct SdWorld : World {
    SdWorld(const QByteArray& hazardList, const QByteArray& allNotices, const QByteArray& issued)
    {
        // The answers are in place before a test signs in, because the dashboard's reads follow
        // from signing in.
        serve(hazardList, allNotices, issued);
    }
    // Runs before the members of World are destroyed, so app is still there while the open
    // requests are finished.
    ~SdWorld() { testsupport::finishRequests(*app); }

    // The plain notice query and the issuer's own, answered apart.
    void serve(const QByteArray& hazardList, const QByteArray& allNotices, const QByteArray& issued, int status = 200)
    {
        // Only the hazard list takes the status, so a test can fail it while both notice lists
        // still answer. Registering a path again replaces its earlier answer; failedReads relies
        // on that.
        server.on("GET", kSdHazardsPath, FakeResponse::json(hazardList, status));
        server.on("GET", kSdNoticesPath, FakeResponse::json(allNotices));
        // This answer is tied to the issuer=me query. Without it the officer's own figures would
        // be counted from the plain list, which figuresAndAlerts fills with other people's notices
        // to catch just that.
        server.on("GET", kSdNoticesPath, FakeResponse::json(issued), {{QStringLiteral("issuer"), QStringLiteral("me")}});
    }
    // Waits for the lists only once signing in has worked. A test that needs a certain window size
    // sets it before this call, and one that wants to see the loading state calls signInAs alone.
    bool start() { return signInAs(QStringLiteral("safety_officer")) && settled(); }
    SafetyOfficerDashboard* dash() const
    {
        // Null until the home page is up, and also when the home page shows the dashboard of
        // another role.
        return home() ? qobject_cast<SafetyOfficerDashboard*>(home()->dashboard()) : nullptr;
    }
    // Call this after anything that may start a read, such as signing in, going back home or a
    // refresh. False means the time ran out.
    bool settled()
    {
        // The condition is tried again and again, so it must cope with a dashboard that is not
        // there yet; hence the null check before anything is read.
        const bool ok = waitUntil([&] {
            if (!dash())
                return false;
            // Looks only at whether a read is under way, not at how it ended, so a refused or
            // failed list counts as done. failedReads needs this.
            auto done = [](const auto& q) { return !q.isLoading() && !q.isFetching(); };
            // The hazard provider takes an argument; nullopt picks the list whose reload is
            // watched in reloadKeepsFiguresAndRefreshStartsAgain.
            return done(store->read(hazardListProvider(std::nullopt))) && done(store->read(assessmentListProvider))
                && done(store->read(myIssuedAssessmentsProvider));
        });
        // Gives the widgets a chance to take in the last change of state before the caller reads
        // them.
        QCoreApplication::processEvents();
        return ok;
    }
    // Needs a dashboard: dash() is used without a check, so call it after start() or after waiting
    // for dash(). The default name is null and matches widgets of any name. isVisibleTo asks
    // whether a widget would show if the dashboard did, so the window itself need not be on
    // screen.
    template<class T>
    QList<T*> shown(const QString& name = {}) const
    {
        QList<T*> out;
        for (T* w : dash()->findChildren<T*>(name))
            if (w->isVisibleTo(dash()))
                out << w;
        return out;
    }
    // In the order the figures stand in the widget tree: open hazards, overdue, closed, notices
    // awaiting approval, notices rejected. The expected lists in the tests use this order.
    QStringList statValues() const
    {
        QStringList out;
        for (StatValueItem* s : shown<StatValueItem>())
            out << s->value();
        return out;
    }
    // Matches the label exactly and gives null when no visible figure has it.
    StatValueItem* stat(const QString& label) const
    {
        for (StatValueItem* s : shown<StatValueItem>())
            if (s->label() == label)
                return s;
        return nullptr;
    }
    // Looks up by object name, not by title, since the message and colour of an alert change with
    // the data.
    AlertCard* alert(const char* name) const
    {
        const QList<AlertCard*> cards = shown<AlertCard>(QString::fromLatin1(name));
        return cards.isEmpty() ? nullptr : cards.first();
    }
    QList<DashTableRow*> rows(const char* name) const { return shown<DashTableRow>(QString::fromLatin1(name)); }
    // The first cell is the record's number, so this gives which records are listed and in what
    // order. A row without cells would break it.
    QStringList firstCells(const char* name) const
    {
        QStringList out;
        for (DashTableRow* r : rows(name))
            out << r->cells().first();
        return out;
    }
    bool shows(const char* name) const { return !shown<QWidget>(QString::fromLatin1(name)).isEmpty(); }
    // Empty when no such label is visible, so comparing with an empty string checks that the
    // message is absent.
    QString message(const char* name) const
    {
        const QList<QLabel*> labels = shown<QLabel>(QString::fromLatin1(name));
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
    // The chip must exist, as the click goes straight to what findChild returns. Events are
    // processed afterwards so that the new tab's table is up when the caller looks for rows.
    void selectTab(const char* chip)
    {
        QTest::mouseClick(dash()->findChild<QAbstractButton*>(QString::fromLatin1(chip)), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Shortcut entries and the link to the full list are found through the same call, by
    // accessible name or by button text. The first visible match wins.
    QAbstractButton* tapTarget(const QString& name) const
    {
        for (QAbstractButton* b : shown<QAbstractButton>())
            if (b->accessibleName() == name || b->text() == name)
                return b;
        return nullptr;
    }
};

// Colour roles travel through the data tables as int and are turned back with ColorRole(...) where
// they are compared.
const int kSdText = int(ColorRole::Text);

} // namespace

class SafetyDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row, so all rows see the same moment.
    void init() { Clock::setNow(kSdNow); }
    // Runs after each row, a failed one too, so the fixed time does not reach a later test.
    void cleanup() { Clock::reset(); }
    void deadlinePassed_data();
    void deadlinePassed();
    void figuresAndAlerts_data();
    void figuresAndAlerts();
    void tabsListTheirRecords_data();
    void tabsListTheirRecords();
    void rowCellsAndLabels();
    void everyTapPushesItsRoute();
    void failedReads_data();
    void failedReads();
    void reloadKeepsFiguresAndRefreshStartsAgain();
    void snapshots();
};

void SafetyDashboardTest::deadlinePassed_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("deadline");
    // Only its date and time of day count. The table is built before the row's zone is set, so the
    // test makes the real moment from these parts.
    QTest::addColumn<QDateTime>("localNow"); // read in the zone
    QTest::addColumn<bool>("passed");
    for (const QByteArray zone : {QByteArray("Asia/Shanghai"), QByteArray("America/New_York")}) {
        // Starts a row with its zone already filled in; the caller adds deadline, moment and
        // result. The zone goes into the row name to keep names distinct across the two passes.
        const auto row = [&](const char* name) -> QTestData& { return QTest::newRow((zone + ": " + name).constData()) << zone; };
        // A bare date is in time for the whole of its day.
        row("today's date, morning") << "2026-03-09" << QDateTime(QDate(2026, 3, 9), QTime(0, 0)) << false;
        // The last second of the day is still in time; the next row shows that one second later,
        // at 00:00, the day before has passed.
        row("today's date, last second") << "2026-03-09" << QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)) << false;
        // In New York 8 March 2026 has only 23 hours, as the clocks go forward. Counting 24 hours
        // from its midnight would end the day at 01:00 on the 9th and this row would fail, so the
        // end must come from the calendar date.
        row("yesterday's date") << "2026-03-08" << QDateTime(QDate(2026, 3, 9), QTime(0, 0)) << true;
        row("tomorrow's date") << "2026-03-10" << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << false;
        // A time of day: local unless the text names its zone.
        row("earlier today") << "2026-03-09 10:00:00" << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << true;
        // The T separator and a time without seconds must be read as well. 11:00 is half an hour
        // after the moment asked about.
        row("later today, T") << "2026-03-09T11:00" << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << false;
        // A deadline equal to now has not passed; only a later moment makes it so.
        row("the very moment") << "2026-03-09 10:30:00" << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << false;
        // Text that is no date never counts as passed, so a free-form deadline does not raise the
        // overdue figure.
        row("does not read") << "下周五" << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << false;
        // Has the shape of a date but names no real day. It is treated as unreadable and not
        // rolled over into the next year.
        row("month 13") << "2026-13-01" << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << false;
    }
    // A zone in the text: the same instant wherever the program runs.
    QTest::newRow("UTC text, Shanghai, past") << QByteArray("Asia/Shanghai") << "2026-03-09T02:00:00Z"
                                              << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << true;
    // 03:00 UTC is 11:00 in Shanghai, half an hour ahead of 10:30. The row before it, 02:00 UTC,
    // is 10:00 there and has passed.
    QTest::newRow("UTC text, Shanghai, ahead") << QByteArray("Asia/Shanghai") << "2026-03-09T03:00:00Z"
                                               << QDateTime(QDate(2026, 3, 9), QTime(10, 30)) << false;
    // 10:00 at +08:00 is 02:00 UTC, which is 22:00 on 8 March in New York with summer time in
    // force. That is half an hour before the 22:30 given here, though the text names the next day.
    QTest::newRow("+08:00 text, New York, past") << QByteArray("America/New_York") << "2026-03-09 10:00:00+08:00"
                                                 << QDateTime(QDate(2026, 3, 8), QTime(22, 30)) << true;
    // 11:00 at +08:00 is 23:00 on 8 March in New York, still half an hour ahead.
    QTest::newRow("+08:00 text, New York, ahead") << QByteArray("America/New_York") << "2026-03-09 11:00:00+08:00"
                                                  << QDateTime(QDate(2026, 3, 8), QTime(22, 30)) << false;
}

void SafetyDashboardTest::deadlinePassed()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, deadline);
    QFETCH(QDateTime, localNow);
    QFETCH(bool, passed);
    // The zone must be set before the next line, because a local QDateTime is tied to an instant
    // by the zone in force.
    testsupport::ZoneScope scope(zone);
    // Rebuilds the moment from date and time alone, so 10:30 in the table means 10:30 in the row's
    // zone.
    const QDateTime now(localNow.date(), localNow.time(), Qt::LocalTime);
    QCOMPARE(SafetyOfficerDashboard::deadlinePassed(deadline, now), passed);
}

void SafetyDashboardTest::figuresAndAlerts_data()
{
    QTest::addColumn<QByteArrayList>("hazardList");
    QTest::addColumn<QByteArrayList>("issued");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QList<int>>("colors");
    QTest::addColumn<QString>("openMessage");
    // Empty means the alert has nothing to report; the test then expects it in the success colour.
    QTest::addColumn<QString>("openCount");
    QTest::addColumn<QString>("overdueMessage");
    QTest::addColumn<QString>("overdueCount");

    const int warn = int(ColorRole::Warning), danger = int(ColorRole::Danger), ok = int(ColorRole::Success);
    // A zero is drawn in the plain text colour, so a warning or danger colour on a figure always
    // goes with a number above zero in these rows.
    QTest::newRow("nothing at all") << QByteArrayList{} << QByteArrayList{} << QStringList{"0", "0", "0", "0", "0"}
                                    << QList<int>{kSdText, kSdText, kSdText, kSdText, kSdText} << "暂无待处理隐患" << ""
                                    << "暂无逾期隐患" << "";
    // Both hazards are completed but not verified, so both are open. Only the first, due on 8
    // March, is overdue, which gives 2 and 1.
    QTest::newRow("awaiting acceptance is open, and overdue once past")
        << QByteArrayList{sdHazard(1, "completed", "2026-03-08"), sdHazard(2, "completed", "2026-03-10")}
        << QByteArrayList{} << QStringList{"2", "1", "0", "0", "0"} << QList<int>{warn, danger, kSdText, kSdText, kSdText}
        << "2 条隐患待指派/整改/验收" << "2" << "1 条隐患已超整改期限，请督办" << "1";
    // The first deadline is more than two months past, yet the hazard counts only under closed,
    // the third figure.
    QTest::newRow("verified: closed, never overdue")
        << QByteArrayList{sdHazard(1, "verified", "2026-01-01"), sdHazard(2, "verified")} << QByteArrayList{}
        << QStringList{"0", "0", "2", "0", "0"} << QList<int>{kSdText, kSdText, ok, kSdText, kSdText} << "暂无待处理隐患" << ""
        << "暂无逾期隐患" << "";
    // All four are open. At 10:30 only the last is overdue: its deadline carries a time, 08:00 the
    // same morning. The bare date of the same day lasts until midnight.
    QTest::newRow("today's date is in time all day; empty and unreadable never overdue")
        << QByteArrayList{sdHazard(1, "assigned", "2026-03-09"), sdHazard(2, "rectifying", ""),
                          sdHazard(3, "reported", "尽快"), sdHazard(4, "rectifying", "2026-03-09 08:00:00")}
        << QByteArrayList{} << QStringList{"4", "1", "0", "0", "0"} << QList<int>{warn, danger, kSdText, kSdText, kSdText}
        << "4 条隐患待指派/整改/验收" << "4" << "1 条隐患已超整改期限，请督办" << "1";
    // Two pending and one rejected give the last two figures. The approved notice counts in
    // neither, and "Pending" with a capital is not taken for pending.
    QTest::newRow("the officer's own notices by status")
        << QByteArrayList{} << QByteArrayList{sdNotice(1, "pending"), sdNotice(2, "pending"), sdNotice(3, "rejected"),
                                             sdNotice(4, "approved"), sdNotice(5, "Pending")}
        << QStringList{"0", "0", "0", "2", "1"} << QList<int>{kSdText, kSdText, kSdText, warn, danger} << "暂无待处理隐患"
        << "" << "暂无逾期隐患" << "";
}

void SafetyDashboardTest::figuresAndAlerts()
{
    QFETCH(QByteArrayList, hazardList);
    QFETCH(QByteArrayList, issued);
    QFETCH(QStringList, values);
    QFETCH(QList<int>, colors);
    QFETCH(QString, openMessage);
    QFETCH(QString, openCount);
    QFETCH(QString, overdueMessage);
    QFETCH(QString, overdueCount);
    // The plain notice list holds other people's notices too: they count for nothing.
    SdWorld w(sdList(hazardList), sdList({sdNotice(9, "pending"), sdNotice(8, "rejected")}),
                  sdList(issued));
    QVERIFY(w.start());
    QCOMPARE(w.statValues(), values);
    // Comes from the same lookup as statValues(), so colour i belongs to value i.
    const QList<StatValueItem*> stats = w.shown<StatValueItem>();
    // Checked before the loop so that stats[i] stays within the list.
    QCOMPARE(stats.size(), colors.size());
    for (int i = 0; i < colors.size(); ++i)
        QVERIFY2(stats[i]->color().isRole(ColorRole(colors[i])), qPrintable(stats[i]->label()));
    // Both alerts stay tappable when there is nothing to report, so that is checked for each data
    // row.
    const auto check = [&](const char* name, const QString& message, const QString& count) {
        AlertCard* a = w.alert(name);
        QVERIFY(a);
        QCOMPARE(a->message(), message);
        QCOMPARE(a->countText(), count);
        QVERIFY(a->isTappable());
    };
    check("safetyOpenAlert", openMessage, openCount);
    check("safetyOverdueAlert", overdueMessage, overdueCount);
    // The colour follows from the count: success with none, otherwise warning for open hazards and
    // danger for overdue ones.
    QVERIFY(w.alert("safetyOpenAlert")->color().isRole(openCount.isEmpty() ? ColorRole::Success : ColorRole::Warning));
    QVERIFY(w.alert("safetyOverdueAlert")->color().isRole(overdueCount.isEmpty() ? ColorRole::Success : ColorRole::Danger));
}

void SafetyDashboardTest::tabsListTheirRecords_data()
{
    QTest::addColumn<QByteArrayList>("hazardList");
    // How many notices the plain list holds; they come from sdNotices, so their numbers run from
    // KH1.
    QTest::addColumn<int>("noticeCount");
    QTest::addColumn<QStringList>("hazardRows"); // numbers; empty: the message
    QTest::addColumn<bool>("hazardLink");
    QTest::addColumn<QStringList>("noticeRows");
    QTest::addColumn<bool>("noticeLink");
    QTest::addColumn<QStringList>("closedRows");

    QTest::newRow("nothing") << QByteArrayList{} << 0 << QStringList{} << false << QStringList{} << false
                             << QStringList{};
    QTest::newRow("five") << sdHazards(5, "reported") << 5 << QStringList{"YH1", "YH2", "YH3", "YH4", "YH5"} << false
                          << QStringList{"KH1", "KH2", "KH3", "KH4", "KH5"} << false << QStringList{};
    // Ten is the last size without a link, although only five of the ten are listed.
    QTest::newRow("ten: five rows, no link")
        << sdHazards(10, "assigned") << 10 << QStringList{"YH1", "YH2", "YH3", "YH4", "YH5"} << false
        << QStringList{"KH1", "KH2", "KH3", "KH4", "KH5"} << false << QStringList{};
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("YH%1").arg(i);
    // Twelve hazards and eleven notices both pass the limit of ten, so both tabs show the link.
    // The closed tab has no limit of five and lists all twelve.
    QTest::newRow("eleven and more: five rows and the link; every closed one")
        << sdHazards(12, "verified") << 11 << twelve.mid(0, 5) << true
        << QStringList{"KH1", "KH2", "KH3", "KH4", "KH5"} << true << twelve;
    // Numbers 7, 3, 9 would come out differently if the rows were sorted. YH3 is completed but not
    // verified, so it is missing from the closed tab.
    QTest::newRow("closed ones among others, in the server's order")
        << QByteArrayList{sdHazard(7, "verified"), sdHazard(3, "completed"), sdHazard(9, "verified")} << 1
        << QStringList{"YH7", "YH3", "YH9"} << false << QStringList{"KH1"} << false << QStringList{"YH7", "YH9"};
}

void SafetyDashboardTest::tabsListTheirRecords()
{
    QFETCH(QByteArrayList, hazardList);
    QFETCH(int, noticeCount);
    QFETCH(QStringList, hazardRows);
    QFETCH(bool, hazardLink);
    QFETCH(QStringList, noticeRows);
    QFETCH(bool, noticeLink);
    QFETCH(QStringList, closedRows);
    // The officer's own list is empty here, so rows in the notice tab can only come from the plain
    // list.
    SdWorld w(sdList(hazardList), sdList(sdNotices(noticeCount)), sdList({}));
    QVERIFY(w.start());
    QCOMPARE(w.dash()->tabCard()->tab(), SafetyTabCard::Tab::Hazard);

    QCOMPARE(w.firstCells("safetyHazardRow"), hazardRows);
    QCOMPARE(w.shows("safetyViewAll"), hazardLink);
    // With rows present the message label must be gone, which message() reports as an empty
    // string.
    QCOMPARE(w.message("safetyListEmpty"), hazardRows.isEmpty() ? QStringLiteral("暂无隐患记录") : QString());

    w.selectTab("safetyTabAssess");
    QCOMPARE(w.dash()->tabCard()->tab(), SafetyTabCard::Tab::Assess);
    // The rows of the tab just left must no longer be visible.
    QVERIFY(w.rows("safetyHazardRow").isEmpty());
    QCOMPARE(w.firstCells("safetyNoticeRow"), noticeRows);
    // The link has the same object name in both tabs; only the one in the chosen tab is visible.
    QCOMPARE(w.shows("safetyViewAll"), noticeLink);
    QCOMPARE(w.message("safetyListEmpty"), noticeRows.isEmpty() ? QStringLiteral("暂无通报记录") : QString());

    w.selectTab("safetyTabClosed");
    // Closed records use the same row name as the hazard tab, so the tab must be chosen before the
    // rows are read.
    QCOMPARE(w.firstCells("safetyHazardRow"), closedRows);
    // Holds for the row with twelve closed hazards too: the whole list is already there.
    QVERIFY(!w.shows("safetyViewAll"));
    QCOMPARE(w.message("safetyListEmpty"), closedRows.isEmpty() ? QStringLiteral("暂无已闭环记录") : QString());

    // The chips: the chosen one is filled, each named by its label.
    QStringList names;
    for (const char* chip : {"safetyTabHazard", "safetyTabAssess", "safetyTabClosed"}) {
        auto* b = w.dash()->findChild<QAbstractButton*>(QString::fromLatin1(chip));
        names << b->accessibleName();
        // The closed tab was chosen last, so its chip alone is checked.
        QCOMPARE(b->isChecked(), QByteArray(chip) == "safetyTabClosed");
    }
    QCOMPARE(names, (QStringList{"隐患", "通报", "已闭环"}));
}

void SafetyDashboardTest::rowCellsAndLabels()
{
    // The three hazards cover a full record, one with an empty location and an unknown status, and
    // one with a deadline that is no date.
    SdWorld w(sdList({sdHazard(1, "completed", "2026-03-10 18:00", ",\"responsible_name\":\"李工\""),
                              sdHazard(2, "archived", "", ",\"location\":\"\",\"severity\":\"紧急\""),
                              sdHazard(3, "reported", "下周")}),
                  sdList({sdNotice(4, "approved", ",\"target_name\":\"王五\",\"issuer_name\":\"演示安全员\""),
                              sdNotice(5, "pending", ",\"assess_type\":\"罚款\",\"created_at\":\"2026-03-08T16:30:00Z\"")}),
                  sdList({}));
    QVERIFY(w.start());
    const QList<DashTableRow*> rows = w.rows("safetyHazardRow");
    QCOMPARE(rows.size(), 3);
    // The tab card's own status labels; an unknown code as it came, in the secondary text
    // colour; "-" for what is missing; the deadline as sent, readable or not.
    QCOMPARE(rows[0]->cells(), (QStringList{"YH1", "采场1", "高", "李工", "待验收", "2026-03-10 18:00", "详情"}));
    QCOMPARE(rows[1]->cells(), (QStringList{"YH2", "-", "紧急", "-", "archived", "-", "详情"}));
    QCOMPARE(rows[2]->cells(), (QStringList{"YH3", "采场3", "高", "-", "已上报", "下周", "详情"}));
    // Cell 4 is the status, drawn as a pill even when the code is unknown.
    QVERIFY(rows[1]->cellItems()[4].pill);
    QVERIFY(rows[1]->cellItems()[4].color.isRole(ColorRole::Text2));
    // Compares the resolved colours, so the cell must agree with the shared severity function.
    QVERIFY(rows[0]->cellItems()[2].color.resolve() == hazardSeverityColor(QStringLiteral("高")).resolve());
    QCOMPARE(rows[0]->stretch(), (QList<int>{30, 30, 9, 30, 12, 20, 10}));
    // Read by what it shows.
    QCOMPARE(rows[0]->accessibleName(), rows[0]->cells().join(u' '));
    // Strong focus lets a row be reached with Tab as well as by clicking, which opening it with
    // Enter depends on.
    QVERIFY(rows[0]->isTappable() && rows[0]->focusPolicy() == Qt::StrongFocus);
    const QList<DashTableRow*> headers = w.shown<DashTableRow>(QStringLiteral("dashTableHeader"));
    // One header only, because the tables of the other tabs are not visible.
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers.first()->cells(), (QStringList{"编号", "地点", "程度", "整改人", "状态", "期限", "操作"}));
    QVERIFY(!headers.first()->isTappable());

    w.selectTab("safetyTabAssess");
    const QList<DashTableRow*> notes = w.rows("safetyNoticeRow");
    QCOMPARE(notes.size(), 2);
    // The creation time read as UTC, shown as the local date.
    QCOMPARE(notes[0]->cells(), (QStringList{"KH4", "通报4", "王五", "考核通报", "演示安全员", "2026-03-09", "详情"}));
    // 16:30 UTC on 8 March is 00:30 on the 9th in Shanghai. The date expected here holds only
    // where local time is at least seven and a half hours ahead of UTC.
    QCOMPARE(notes[1]->cells(), (QStringList{"KH5", "通报5", "-", assessmentTypeLabel(QStringLiteral("罚款")), "-",
                                             "2026-03-09", "详情"}));
    QCOMPARE(notes[0]->stretch(), (QList<int>{30, 30, 30, 15, 30, 20, 10}));
    QCOMPARE(w.shown<DashTableRow>(QStringLiteral("dashTableHeader")).first()->cells(),
             (QStringList{"编号", "标题", "被考核人", "类型", "下发人", "日期", "操作"}));
}

void SafetyDashboardTest::everyTapPushesItsRoute()
{
    // With the prepended record there are twelve hazards, enough for the link to appear. Number 42
    // comes first, so it is the top row of the hazard tab, and as the one verified hazard it is
    // also the only closed row.
    QByteArrayList list = sdHazards(11, "rectifying");
    list.prepend(sdHazard(42, "verified"));
    // Built the same way: twelve notices bring up the link, with 77 in the top row.
    QByteArrayList allNotices = sdNotices(11);
    allNotices.prepend(sdNotice(77, "approved"));
    SdWorld w(sdList(list), sdList(allNotices), sdList({sdNotice(1, "pending")}));
    QVERIFY(w.start());
    // One full round: tap, wait for the route, check it is the top page, go back and wait until
    // home has its lists again. Each round therefore starts from the same state as the one before.
    const auto tapAndBack = [&](QAbstractButton* target, const QPoint& at, const QString& route, const QString& what) {
        QVERIFY2(target, qPrintable(what));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QVERIFY2(w.waitUntil([&] { return w.router()->location() == route; }),
                 qPrintable(what + " → " + w.router()->location()));
        // The page on top of the stack must agree with the location the router reports.
        QCOMPARE(w.router()->pageLocations().last(), route);
        QVERIFY(w.router()->pop());
        QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/home"; }));
        QVERIFY(w.settled());
    };
    const QList<std::pair<QString, QString>> stats{
        {"待处理隐患", "/hazard/list"}, {"已逾期", "/hazard/list"}, {"已闭环", "/hazard/list"},
        {"待审批考核", "/safety/assessment/list"}, {"被驳回考核", "/safety/assessment/list"},
    };
    for (const auto& [label, route] : stats) {
        StatValueItem* target = w.stat(label);
        // A missing figure is passed on as null with an empty point, so the lambda reports its
        // label and nothing is read through the null pointer.
        tapAndBack(target, target ? target->rect().center() : QPoint(), route, label);
    }
    for (const char* name : {"safetyOpenAlert", "safetyOverdueAlert"})
        tapAndBack(w.alert(name), w.alert(name)->rect().center(), "/hazard/list", QString::fromLatin1(name));
    const QList<std::pair<QString, QString>> taps{
        {"上报隐患", "/hazard/report"}, {"下发考核", "/safety/assessment/issue"},
        {"天气预警", "/weather"},       {"值班报备", "/duty/report"},
        {"任务看板", "/tasks/board"},   {"调度上报", "/dispatch/report"},
        {"员工打卡", "/inspection/staff-checkin"}, {"查看全部 →", "/hazard/list"},
    };
    for (const auto& [name, route] : taps) {
        // Shortcuts are matched by accessible name and the link by its text. The hazard tab is the
        // one shown here, so the link leads to the hazard list.
        QAbstractButton* target = w.tapTarget(name);
        tapAndBack(target, target ? target->rect().center() : QPoint(), route, name);
    }

    // Every cell of a row opens its record; Enter on a focused row does too.
    for (int column = 0; column < 7; ++column) {
        // The row is looked up again for each column, so the loop does not hold on to a widget
        // from before the page change.
        DashTableRow* row = w.rows("safetyHazardRow").first();
        // cellRect gives the cell's place within the row, which is what the click position is
        // measured in.
        tapAndBack(row, row->cellRect(column).center(), "/hazard/detail/42", QString::number(column));
    }
    w.selectTab("safetyTabAssess");
    for (int column : {1, 3, 6}) {
        DashTableRow* row = w.rows("safetyNoticeRow").first();
        tapAndBack(row, row->cellRect(column).center(), "/safety/assessment/detail/77", QString::number(column));
        QCOMPARE(w.dash()->tabCard()->tab(), SafetyTabCard::Tab::Assess); // back on the same dashboard
    }
    // The link reads the same as before but now belongs to the notice tab, so its route is the
    // notice list.
    tapAndBack(w.tapTarget("查看全部 →"), w.tapTarget("查看全部 →")->rect().center(), "/safety/assessment/list",
               "notice link");
    w.selectTab("safetyTabClosed");
    DashTableRow* closed = w.rows("safetyHazardRow").first();
    closed->setFocus();
    QTest::keyClick(closed, Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/hazard/detail/42"; }));
}

void SafetyDashboardTest::failedReads_data()
{
    // The body and HTTP status are set apart, so a row can have a refusal in the body of an answer
    // that arrived with 200.
    QTest::addColumn<QByteArray>("hazardAnswer");
    QTest::addColumn<int>("hazardStatus");
    QTest::addColumn<QByteArray>("issuedAnswer");
    QTest::addColumn<QByteArray>("noticeAnswer");
    QTest::addColumn<QStringList>("values");
    // Empty means the alerts did not fail; the test then only makes sure they show neither the
    // loading nor the failure text.
    QTest::addColumn<QString>("alertMessage"); // both alerts
    QTest::addColumn<int>("alertColor");
    QTest::addColumn<QString>("hazardTab"); // the failure text, or empty for rows
    QTest::addColumn<QString>("noticeTab");

    // Hazard 1 is open and past its deadline, hazard 2 is closed, so the three hazard figures are
    // 1, 1, 1 when this list arrives.
    const QByteArray two = sdList({sdHazard(1, "assigned", "2026-03-01"), sdHazard(2, "verified")});
    const QByteArray issued = sdList({sdNotice(1, "pending")});
    const QByteArray all = sdList({sdNotice(3, "approved")});
    const QString failed = QStringLiteral("加载失败");
    // A 500 with a body that is no JSON. Only the three hazard figures turn into dashes; the
    // notice figures still show 1 and 0.
    QTest::newRow("hazards fail") << QByteArray("oops") << 500 << issued << all
                                  << QStringList{"—", "—", "—", "1", "0"} << failed << int(ColorRole::Danger) << failed
                                  << QString();
    // A refusal by code is a failure, not an empty list in the success colour.
    QTest::newRow("hazards refused") << QByteArray(R"({"code":403,"msg":"无权查看","data":[]})") << 200 << issued
                                     << all << QStringList{"—", "—", "—", "1", "0"} << failed
                                     << int(ColorRole::Danger) << failed << QString();
    // Only the last two figures are lost. The notice tab reads the plain list and keeps its rows.
    QTest::newRow("own notices refused") << two << 200 << QByteArray(R"({"code":500,"msg":"x"})") << all
                                         << QStringList{"1", "1", "1", "—", "—"}
                                         << QString() << int(ColorRole::Warning) << QString() << QString();
    // All five figures stand, since the plain list feeds only the notice tab.
    QTest::newRow("notice list refused") << two << 200 << issued << QByteArray(R"({"code":500,"msg":"x"})")
                                         << QStringList{"1", "1", "1", "1", "0"} << QString()
                                         << int(ColorRole::Warning) << QString() << failed;
}

void SafetyDashboardTest::failedReads()
{
    QFETCH(QByteArray, hazardAnswer);
    QFETCH(int, hazardStatus);
    QFETCH(QByteArray, issuedAnswer);
    QFETCH(QByteArray, noticeAnswer);
    QFETCH(QStringList, values);
    QFETCH(QString, alertMessage);
    QFETCH(int, alertColor);
    QFETCH(QString, hazardTab);
    QFETCH(QString, noticeTab);
    // These empty answers are replaced below before anyone signs in, so the dashboard never sees
    // them.
    SdWorld w(sdList({}), sdList({}), sdList({}));
    // The hazards hold back until the loading state has been seen.
    const auto gate = FakeGate::create();
    w.server.on("GET", kSdHazardsPath, FakeResponse::json(hazardAnswer, hazardStatus).heldBy(gate));
    w.server.on("GET", kSdNoticesPath, FakeResponse::json(noticeAnswer));
    w.server.on("GET", kSdNoticesPath, FakeResponse::json(issuedAnswer), {{QStringLiteral("issuer"), QStringLiteral("me")}});
    // Not start(), which would wait for the hazard list while the gate still holds it back.
    QVERIFY(w.signInAs(QStringLiteral("safety_officer")));
    // dash() is tested first because alert() needs a dashboard to search.
    QVERIFY(w.waitUntil([&] { return w.dash() && w.alert("safetyOpenAlert"); }));
    QCOMPARE(w.statValues(), QStringList(5, QStringLiteral("...")));
    QCOMPARE(w.alert("safetyOpenAlert")->message(), QStringLiteral("加载中..."));
    QCOMPARE(w.alert("safetyOverdueAlert")->message(), QStringLiteral("加载中..."));
    QVERIFY(w.shows("safetyListLoading"));
    // Must come before settled(), which would otherwise wait for an answer that is still held.
    gate->open();
    QVERIFY(w.settled());

    QCOMPARE(w.statValues(), values);
    for (const char* name : {"safetyOpenAlert", "safetyOverdueAlert"}) {
        AlertCard* a = w.alert(name);
        if (!alertMessage.isEmpty()) {
            QCOMPARE(a->message(), alertMessage);
            QVERIFY(a->countText().isEmpty());
        } else {
            QVERIFY(a->message() != u"加载中..." && a->message() != u"加载失败");
        }
        // The colour counts only for rows with a failure message. Without one the two alerts have
        // different colours, so a single expected value could not fit both.
        QVERIFY(a->color().isRole(ColorRole(alertColor)) || alertMessage.isEmpty());
    }
    // With no failure expected there must be rows and no failure label; otherwise the label must
    // carry the given text in the danger colour.
    const auto tabShows = [&](const QString& failure, const char* rowName) {
        if (failure.isEmpty())
            return !w.rows(rowName).isEmpty() && !w.shows("safetyListFailed");
        // value(0) gives null for an empty list, so a missing label makes the check false.
        auto* label = w.shown<DashText>(QStringLiteral("safetyListFailed")).value(0);
        return label && label->text() == failure && label->color().isRole(ColorRole::Danger);
    };
    QVERIFY(tabShows(hazardTab, "safetyHazardRow"));
    w.selectTab("safetyTabAssess");
    QVERIFY(tabShows(noticeTab, "safetyNoticeRow"));
    w.selectTab("safetyTabClosed");
    // The closed tab is cut from the hazard list, so it fails and recovers together with the
    // hazard tab.
    QVERIFY(tabShows(hazardTab, "safetyHazardRow"));
}

void SafetyDashboardTest::reloadKeepsFiguresAndRefreshStartsAgain()
{
    // One open hazard without a deadline, one closed, and one rejected notice of the officer's
    // own: 1, 0, 1, 0, 1.
    SdWorld w(sdList({sdHazard(1, "assigned"), sdHazard(2, "verified")}), sdList({sdNotice(3, "approved")}),
                  sdList({sdNotice(1, "rejected")}));
    QVERIFY(w.start());
    QCOMPARE(w.statValues(), (QStringList{"1", "0", "1", "0", "1"}));

    // Another page invalidates the hazards: while they reload the figures stay.
    const auto gate = FakeGate::create();
    // The next answer has a single closed hazard and is held back, which leaves time to look at
    // the dashboard in the middle of the reload.
    w.server.on("GET", kSdHazardsPath, FakeResponse::json(sdList({sdHazard(1, "verified")})).heldBy(gate));
    w.store->invalidate(hazardListProvider);
    // Without this wait the checks below could run before the reload has begun and would prove
    // nothing.
    QVERIFY(w.waitUntil([&] { return w.store->read(hazardListProvider(std::nullopt)).isReloading(); }));
    QCoreApplication::processEvents();
    QCOMPARE(w.statValues(), (QStringList{"1", "0", "1", "0", "1"}));
    QCOMPARE(w.firstCells("safetyHazardRow"), (QStringList{"YH1", "YH2"}));
    gate->open();
    QVERIFY(w.settled());
    // The new list has arrived: no open hazard and one closed. The notice figures are untouched.
    QCOMPARE(w.statValues(), (QStringList{"0", "0", "1", "0", "1"}));

    // The refresh asks for all three lists once each and builds the dashboard anew, on its
    // first tab.
    w.selectTab("safetyTabClosed");
    // The lists have been read before, so the refresh is measured as a difference from these
    // counts.
    const int hazardsBefore = w.server.count("GET", kSdHazardsPath);
    const int noticesBefore = w.server.count("GET", kSdNoticesPath);
    // Becomes null when the old dashboard is deleted. Comparing plain addresses would not do, as
    // the new one might be given the same address.
    QPointer<SafetyOfficerDashboard> before = w.dash();
    QTest::mouseClick(w.home()->refreshButton(), Qt::LeftButton);
    // Waits for the old dashboard to go and a new one to stand in its place, so the checks that
    // follow cannot read the old one.
    QVERIFY(w.waitUntil([&] { return before.isNull() && w.dash(); }));
    QVERIFY(w.settled());
    QCOMPARE(w.dash()->tabCard()->tab(), SafetyTabCard::Tab::Hazard);
    QCOMPARE(w.server.count("GET", kSdHazardsPath), hazardsBefore + 1);
    // Two more on the shared path: the plain query and the one with issuer=me.
    QCOMPARE(w.server.count("GET", kSdNoticesPath), noticesBefore + 2);
    QStringList asked;
    // Leaves out the requests made before the refresh.
    for (const FakeRequest& r : w.server.requests("GET", kSdNoticesPath).mid(noticesBefore))
        asked << r.query.toString();
    // The two queries may go out in either order; sorting puts the empty one first.
    asked.sort();
    QCOMPARE(asked, (QStringList{"", "issuer=me"}));
}

// Checks that the dashboard settles and that each picture can be saved. The pictures themselves
// are not compared with anything.
void SafetyDashboardTest::snapshots()
{
    const QString dir = testsupport::outputDir();
    // Four statuses and four severities in one table: the first keeps 高, the others replace it.
    // Hazard 2 is overdue; hazard 4 is past its date as well but closed.
    QByteArrayList list{sdHazard(1, "reported", "2026-03-09", ",\"responsible_name\":\"李工\""),
                        sdHazard(2, "rectifying", "2026-03-01", ",\"severity\":\"紧急\""),
                        sdHazard(3, "completed", "2026-03-12 18:00:00", ",\"severity\":\"低\""),
                        sdHazard(4, "verified", "2026-02-20", ",\"severity\":\"一般\"")};
    // Brings the list to twelve, so the picture includes the link that appears above ten.
    for (int i = 5; i <= 12; ++i)
        list << sdHazard(i, "assigned", "2026-03-20");
    {
        // Each world lives in its own block, so it is taken down before the next one is built.
        SdWorld w(sdList(list), sdList(sdNotices(3)), sdList({sdNotice(1, "pending")}));
        // The size is set before signing in, so the dashboard is built at this width.
        w.root->resize(900, 1500);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + "/safety_dashboard_data.png"));
        w.selectTab("safetyTabClosed");
        QVERIFY(w.root->grab().save(dir + "/safety_dashboard_closed.png"));
    }
    {
        SdWorld w(sdList({}), sdList({}), sdList({}));
        // A narrow window, to picture the empty state at a small width.
        w.root->resize(420, 1400);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + "/safety_dashboard_empty.png"));
    }
    {
        SdWorld w(sdList({}), sdList({}), sdList({}));
        // Replaces the answers before start(): the hazards fail with 500 while the plain notice
        // list still has two entries.
        w.serve("oops", sdList(sdNotices(2)), sdList({}), 500);
        w.root->resize(900, 1200);
        QVERIFY(w.start());
        QVERIFY(w.root->grab().save(dir + "/safety_dashboard_failed.png"));
    }
}

VARDELO_TEST_MAIN(SafetyDashboardTest)
#include "safety_dashboard_test.moc"
