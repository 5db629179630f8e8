// The offline banner: what it says and when, its slide, and that clicks pass through it.
#include "support/test_main.h"

#include "components/components_helpers.h"
#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "widgets/offline_banner.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/card.h"
#include "widgets/ui/overlay_host.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// Expected when the network is failing and the signed-in user has nothing queued; a queued count
// takes its place.
const QString kNetworkText = QStringLiteral("网络不稳定，正在自动重试；提交失败请先保留当前页面");

// The queue and the network flag the banner watches.
struct Inputs {
    // Must stay ahead of the queue: the queue's file path is taken from this directory, which then
    // outlives the queue and is removed after it.
    QTemporaryDir dir;
    NetworkStatus network;
    OfflineQueue queue{OfflineQueue::fileIn(dir.path())};

    // Waits for each request to be stored before the next, so the count is final on return. Keys
    // combine user and index, k5-0 and k5-1 for queueFor(5, 2), so users never share one, but a
    // second call for the same user would repeat them. A failed check leaves this helper and not
    // the calling test.
    void queueFor(qint64 userId, int n)
    {
        for (int i = 0; i < n; ++i) {
            const QString key = QStringLiteral("k%1-%2").arg(userId).arg(i);
            QVERIFY(QCoro::waitFor(queue.enqueue(Json{{"n", i}}, key, QStringLiteral("/repair/report"), userId)));
        }
    }
};

} // namespace

class OfflineBannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void followsNetworkAndQueue_data();
    void followsNetworkAndQueue();
    void followsTheSignedInUser();
    void slidesInAndOutAboveThePageAndLetsClicksThrough();
    void snapshot();

private:
    QMainWindow* m_window = nullptr;
};

// The palette and theme are applied before the window exists, so its widgets are built with them.
void OfflineBannerTest::init()
{
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    m_window = new QMainWindow;
    m_window->resize(600, 400);
    m_window->setCentralWidget(new QWidget);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// The snapshot test ends on the light palette, which is global, so the dark one is put back here.
void OfflineBannerTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    AppColors::setActive(AppPalette::darkGold());
}

void OfflineBannerTest::followsNetworkAndQueue_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("queued"); // the signed-in user's
    QTest::addColumn<QString>("text"); // empty: hidden
    QTest::addColumn<QString>("icon");
    QTest::newRow("online, nothing queued") << true << 0 << "" << "";
    QTest::newRow("offline, nothing queued") << false << 0 << kNetworkText << "wifi_off";
    // Waiting requests are announced even while online, and they win over the network text while
    // offline, as the next row shows.
    QTest::newRow("online, two queued") << true << 2 << "有 2 条提交待补传，联网后自动提交" << "cloud_upload";
    QTest::newRow("offline, one queued") << false << 1 << "有 1 条提交待补传，联网后自动提交" << "cloud_upload";
}

// Feeds the same state to two banners: one that exists before the changes and has to follow them,
// and one made afterwards that has to read them at the start.
void OfflineBannerTest::followsNetworkAndQueue()
{
    QFETCH(bool, online);
    QFETCH(int, queued);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    Inputs in;
    in.queue.setCurrentUserId(5);
    auto* banner = new OfflineBanner(&in.network, &in.queue);
    OverlayHost::of(m_window)->setBanner(banner);
    QVERIFY(!banner->isWanted());
    QVERIFY(!banner->isVisible());

    // Changes after the banner exists reach it.
    if (!online)
        in.network.markFailure();
    in.queueFor(5, queued);
    in.queueFor(6, 3); // another user's: never counted
    // isWanted tells where the banner is heading and changes at once. isVisible can lag behind it
    // during a slide, so visibility is compared again once the banner has settled.
    QCOMPARE(banner->isWanted(), !text.isEmpty());
    if (!text.isEmpty()) {
        QCOMPARE(banner->text(), text);
        QCOMPARE(banner->iconName(), icon);
        QCOMPARE(banner->accessibleName(), text);
        QVERIFY(banner->isVisible());
    }
    QTRY_VERIFY(banner->isSettled());
    QCOMPARE(banner->isVisible(), !text.isEmpty());

    // A banner made while the state already holds shows it at once.
    auto* later = new OfflineBanner(&in.network, &in.queue);
    OverlayHost::of(m_window)->setBanner(later);
    QCOMPARE(later->isWanted(), !text.isEmpty());
    QCOMPARE(later->isVisible(), !text.isEmpty());
    // The banner is a child inside the window and not a window of its own.
    QCOMPARE(later->isWindow(), false);
    if (!text.isEmpty())
        QCOMPARE(later->text(), text);
}

void OfflineBannerTest::followsTheSignedInUser()
{
    Inputs in;
    // Stored before anyone is signed in, so the count has to wait for the matching user.
    in.queueFor(1, 2);
    auto* banner = new OfflineBanner(&in.network, &in.queue);
    OverlayHost::of(m_window)->setBanner(banner);
    QVERIFY(!banner->isWanted()); // nobody signed in

    in.queue.setCurrentUserId(1);
    QVERIFY(banner->isWanted());
    QCOMPARE(banner->text(), QStringLiteral("有 2 条提交待补传，联网后自动提交"));

    // The second user has nothing queued, so the banner goes away although the first user's two
    // requests are still stored.
    in.queue.setCurrentUserId(2);
    QVERIFY(!banner->isWanted());

    // Offline, the other user sees the network text rather than the first user's count.
    in.network.markFailure();
    QCOMPARE(banner->text(), kNetworkText);
    in.queue.setCurrentUserId(1);
    QCOMPARE(banner->text(), QStringLiteral("有 2 条提交待补传，联网后自动提交"));
    // The network is back, but two requests still wait, so the banner stays wanted until they are
    // sent.
    in.network.markSuccess();
    QVERIFY(banner->isWanted());
    // The sender reports success for whatever it is given, which empties the queue for this user.
    // Waiting for the flush makes the check below see the end state.
    QCoro::waitFor(in.queue.flush([](OfflineRequest) -> QCoro::Task<OfflineSendResult> {
        co_return OfflineSendResult::success();
    }));
    QVERIFY(!banner->isWanted());
}

void OfflineBannerTest::slidesInAndOutAboveThePageAndLetsClicksThrough()
{
    Inputs in;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("提交"));
    // Tall enough to lie under the centre of the banner's box, which begins only 6 px from the
    // top; the click test depends on that overlap.
    button->setMinimumHeight(80);
    col->addWidget(button);
    col->addStretch();
    m_window->setCentralWidget(page);
    QSignalSpy clicked(button, &QPushButton::clicked);

    auto* banner = new OfflineBanner(&in.network, &in.queue);
    OverlayHost::of(m_window)->setBanner(banner);
    // The box is the resting place and can be read before the banner is shown. It keeps 12 px free
    // on either side, so a 600 px window gives 576.
    const QRect box = banner->box();
    QCOMPARE(box.topLeft(), QPoint(12, 6));
    QCOMPARE(box.width(), m_window->width() - 24);

    in.network.markFailure();
    QVERIFY(banner->isVisible());
    // Visible but not settled means that the slide has started and not yet finished.
    QVERIFY(!banner->isSettled());
    QTRY_VERIFY(banner->isSettled());
    QCOMPARE(banner->opacity(), 1.0);
    // In place: the box's top edge at 6, whatever room the shadow takes around it.
    const int shadowTop = box.top() - banner->geometry().top();
    // The widget is larger than its box by the room for the shadow. This distance is used again
    // below to find the box of the hidden banner from its geometry.
    QVERIFY(shadowTop > 0);
    // Kept to compare with the place reached after the interrupted slide.
    const QRect shown = banner->geometry();
    QVERIFY(shown.height() >= 32);

    // Above the page and below nothing else; a click on it reaches the button beneath.
    QCOMPARE(m_window->childAt(box.center()), button);
    // Sent to the native window and not to a widget, so Qt's own hit testing chooses who receives
    // it.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, box.center());
    QTRY_COMPARE(clicked.size(), 1);
    QVERIFY(banner->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Back online with nothing queued: it slides up and fades, then hides.
    in.network.markSuccess();
    QVERIFY(!banner->isWanted());
    // Hiding waits for the end of the slide; a banner hidden at once would never be seen leaving.
    QVERIFY(banner->isVisible()); // still sliding
    QTRY_VERIFY(banner->isSettled());
    QVERIFY(!banner->isVisible());
    QCOMPARE(banner->opacity(), 0.0);
    const int hiddenBoxTop = banner->geometry().top() + shadowTop;
    // The banner ends 1.2 box heights above its resting place. A box 40 px high moves up 48, which
    // puts its top at -42, clear of the window's edge.
    QCOMPARE(hiddenBoxTop, 6 - qRound(1.2 * banner->heightForWidth(box.width())));

    // Turned around halfway: it goes back from where it is.
    in.network.markFailure();
    // Three changes of direction with no events handled between them. The last one decides, and
    // the geometry must come out exactly as after the undisturbed slide.
    in.network.markSuccess();
    in.network.markFailure();
    QTRY_VERIFY(banner->isSettled());
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->geometry(), shown);
}

void OfflineBannerTest::snapshot()
{
    // The theme is applied before the page and banner are built in each round, so the new widgets
    // take their fonts and colours from the current palette.
    for (const bool light : {false, true}) {
        AppColors::setActive(AppPalette::byId(light ? QStringLiteral("light_blue") : QStringLiteral("dark_gold")));
        applyAppTheme();
        Inputs in;
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(12, 12, 12, 12);
        auto* title = new QLabel(QStringLiteral("我的报修"));
        title->setFont(appFont(18, QFont::Bold));
        col->addWidget(title);
        col->addWidget(summaryTileRow({new SummaryTile("3", "待审批"), new SummaryTile("5", "维修中"),
                                       new SummaryTile("12", "已完成", ColorRole::Success)}));
        for (int i = 0; i < 3; ++i) {
            auto* card = new Card;
            card->body()->layout()->addWidget(new QLabel(QStringLiteral("晋A%1 发动机异响").arg(1000 + i)));
            col->addWidget(card);
        }
        col->addStretch();
        // QMainWindow deletes the central widget it replaces, so the page from the previous round
        // needs no clean-up.
        m_window->setCentralWidget(page);
        auto* banner = new OfflineBanner(&in.network, &in.queue);
        OverlayHost::of(m_window)->setBanner(banner);
        in.network.markFailure();
        QTRY_VERIFY(banner->isSettled());
        componentstest::snapshot(m_window, light ? "offline_banner_light" : "offline_banner");
        // Narrow: the text wraps and the box grows with it.
        const int oneLine = banner->box().height();
        m_window->resize(320, 400);
        // The resize reaches the banner through events, so its width is awaited before the height
        // is judged: 320 less 24 leaves 296 px, too narrow for the text on one line.
        QTRY_COMPARE(banner->box().width(), 320 - 24);
        QVERIFY(banner->box().height() > oneLine);
        componentstest::snapshot(m_window, light ? "offline_banner_narrow_light" : "offline_banner_narrow");
        m_window->resize(600, 400);
        // Back at 600 px the box must shrink to its one-line height again, which also readies the
        // next picture.
        QTRY_COMPARE(banner->box().height(), oneLine);
        // Still offline, the user now gets two queued requests, so the last picture shows the
        // count in place of the network text.
        in.queue.setCurrentUserId(1);
        in.queueFor(1, 2);
        QTRY_VERIFY(banner->isSettled());
        componentstest::snapshot(m_window, light ? "offline_banner_queued_light" : "offline_banner_queued");
    }
}

VARDELO_TEST_MAIN(OfflineBannerTest)
#include "offline_banner_test.moc"
