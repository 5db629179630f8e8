// The vehicle trend view over the demo data, for the roles that read the ledger: the banner
// of the vehicle whose repair cost keeps rising, the leased truck crane read in kilometres
// with its idle month, and PNGs of the overview and a detail in dark and light palettes.
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "pages/ledger/trend_overview.h"
#include "pages/ledger/trend_view.h"
#include "widgets/charts/trend_chart.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"

#include <QDate>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

class TrendViewDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Ends the shared session while the platform and the home directory it was started with still
    // exist. The member order gives the same guarantee, since m_session is declared last and so
    // destroyed first.
    void cleanupTestCase() { m_session.reset(); }
    void overviewAndDetail_data();
    void overviewAndDetail();

private:
    QTemporaryDir m_home;
    FakePlatform m_platform;
    std::unique_ptr<DemoSession> m_session;
};

void TrendViewDemoTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // One session serves all data rows. If this function fails, Qt Test does not run the rows, so
    // they use m_session without checking it.
    m_session = startDemoSession(m_home, m_platform);
    QVERIFY(m_session);
}

void TrendViewDemoTest::overviewAndDetail_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("palette");
    QTest::newRow("driver, dark") << "driver" << "dark";
    QTest::newRow("admin, dark") << "admin" << "dark";
    QTest::newRow("admin, light") << "admin" << "light";
}

void TrendViewDemoTest::overviewAndDetail()
{
    QFETCH(QString, role);
    QFETCH(QString, palette);
    // Role and palette are set before the view is built, because the session carries over from the
    // previous row.
    m_session->signInAs(role);
    m_session->setPalette(palette);
    const QString year = QString::number(QDate::currentDate().year());

    QWidget host;
    host.setProperty("bg", "bg");
    // Makes Qt paint the plain widget's background from the style sheet, so the grabbed pictures
    // have one.
    host.setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new TrendView(m_session->store(), year, new QLabel(year + QStringLiteral("年")), &host);
    column->addWidget(view);
    host.resize(1280, 720);
    host.show();
    // The body must show data before the session is waited for; if it never does, the second wait
    // is skipped. Used once for the overview and again after the click, when the detail loads.
    const auto settled = [&] {
        return DemoSession::waitUntil([&] { return view->body()->state() == AsyncView::State::Data; })
               && m_session->waitSettled();
    };
    QVERIFY(settled());

    const TrendOverviewModel* model = view->overview()->trendModel();
    QVERIFY(model->hasBanner());
    QCOMPARE(model->flagged().size(), 1);
    // -1 means not found. The check after the loop also rejects row 0, so the crane has to be
    // listed below the first vehicle.
    int craneRow = -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (const VehicleTrend* t = model->trendAt(row); t && t->vehicleType == QStringLiteral("随车吊"))
            craneRow = row;
    QVERIFY(craneRow > 0);
    const QString name = role + QStringLiteral("__trend_overview__") + palette;
    QVERIFY(host.grab().save(QDir(testsupport::outputDir()).filePath(name + ".png")));

    // visualRect gives a place relative to the visible area, so the row is scrolled into view
    // first; otherwise the click could land outside the viewport.
    view->overview()->scrollTo(model->index(craneRow));
    QTest::mouseClick(view->overview()->viewport(), Qt::LeftButton, {},
                      view->overview()->visualRect(model->index(craneRow)).center());
    QVERIFY(view->chosenVehicle().has_value());
    QVERIFY(settled());
    QVERIFY(view->backButton()->isVisible());
    // The second chip must bring up fuel per 100 km, the figure for a vehicle read in kilometres.
    // The first chip is chosen again before the picture is taken.
    view->dimensionChips()->chip(1)->click();
    QCOMPARE(view->trendChart()->series().first().name, QStringLiteral("百公里油耗 L/100km"));
    view->dimensionChips()->chip(0)->click();
    QVariantAnimation* move = view->trendChart()->plotView()->animation();
    move->setCurrentTime(move->totalDuration()); // grab the lines where they end
    QVERIFY(m_session->waitSettled()); // the new legend entries show
    QVERIFY(host.grab().save(QDir(testsupport::outputDir()).filePath(role + "__trend_detail__" + palette + ".png")));
}

VARDELO_TEST_MAIN(TrendViewDemoTest)
#include "trend_view_demo_test.moc"
