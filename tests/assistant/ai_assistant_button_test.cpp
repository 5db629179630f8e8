// The assistant's mascot on the real root: its size and place in the window, dragging and the
// snap to a side, taps walking the expressions and opening the chat (over a dialog, on the
// sign-in page, closed by a sign-out), the tips' rhythm, clicks beside it reaching the page, the
// keyboard and screen readers, and what one idle frame repaints. Renders the bubble.
#include "assistant/assistant_helpers.h"

#include "program/app.h"
#include "providers/ai_assistant_provider.h"
#include "core/clock.h"
#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "pages/common/ai_chat_page.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

using namespace assistanttest;

namespace {

// The home page: two buttons at the top and a large one lying under the mascot's corner.
QWidget* mascotHomePage(const PageContext&)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("testHome"));
    const QList<std::pair<const char*, QRect>> buttons = {{"pageFirst", QRect(20, 80, 120, 32)},
                                                          {"pageSecond", QRect(20, 130, 120, 32)},
                                                          {"pageUnder", QRect(600, 450, 300, 270)}};
    for (const auto& [name, place] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(name), page);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(place);
    }
    return page;
}

QByteArray hotAnswer()
{
    QStringList rows;
    for (const HotQuestion& q : fiveHotQuestions())
        rows << QStringLiteral(R"({"question":"%1"})").arg(q.value(QStringLiteral("question")).toString());
    return QStringLiteral(R"({"code":200,"data":[%1]})").arg(rows.join(u',')).toUtf8();
}

// Collects the regions a widget is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* m_widget;
};

// The program signed in (or not) with the real root on screen: a sign-in page, the home page
// above, and the mascot mounted as start-up mounts it. Tips are off unless a test asks.
struct MascotWorld : testsupport::AppWorld {
    std::unique_ptr<VardeloApp> root;
    QPointer<AiAssistantButton> mascot;

    explicit MascotWorld(const QString& role = QStringLiteral("driver"), QSize size = {900, 720},
                         std::optional<FakeResponse> hot = std::nullopt)
    {
        applyAppTheme();
        if (hot)
            server.on("GET", QStringLiteral("/api/kb/hot-questions"), *hot);
        start({.role = role});
        VardeloAppOptions options;
        options.routes = {RouteDef::page(QStringLiteral("/login"),
                                         [](const PageContext&) -> QWidget* { return new QLabel(QStringLiteral("登录")); }),
                          RouteDef::page(QStringLiteral("/home"), mascotHomePage),
                          RouteDef::page(QStringLiteral("/ai-chat"),
                                         [](const PageContext& ctx) -> QWidget* { return new AiChatPage(ctx); })};
        root = std::make_unique<VardeloApp>(*store, options);
        root->resize(size);
        mascot = new AiAssistantButton;
        mascot->setTipInterval(3600000);
        root->setAssistantButton(mascot);
        root->show();
        root->activateWindow();
        (void)QTest::qWaitForWindowActive(root.get());
    }
    ~MascotWorld()
    {
        if (app)
            testsupport::finishRequests(*app);
        root.reset();
    }

    Router* router() const { return root->router(); }
    QWindow* window() const { return root->windowHandle(); }
    // Through the window, as a user's click: it lands on whatever lies at that point.
    void clickAt(QPoint at) const { QTest::mouseClick(window(), Qt::LeftButton, {}, at); }
    void tap() const { clickAt(mascot->geometry().center()); }
    void drag(QPoint by) const
    {
        const QPoint from = mascot->geometry().center();
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), from + by / 2);
        QTest::mouseMove(window(), from + by);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, from + by);
    }
    AiChatPage* chat() const { return qobject_cast<AiChatPage*>(router()->currentPage()); }
    // The chat's back arrow; true once the chat is gone and the mascot knows it.
    bool closeChat()
    {
        AiChatPage* page = chat();
        if (!page)
            return false;
        auto* back = page->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
        if (!back || !back->isVisible())
            return false;
        QTest::mouseClick(back, Qt::LeftButton);
        return waitUntil([&] { return !chat() && !mascot->isChatOpen(); });
    }
    QWidget* pageWidget(const char* name) const
    {
        return router()->currentPage()->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

} // namespace

class AiAssistantButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sideFollowsTheWindow_data();
    void sideFollowsTheWindow();
    void placementIsLimitedForDrawingOnly();
    void dragSnapsToTheNearerSide_data();
    void dragSnapsToTheNearerSide();
    void tapsWalkTheExpressions();
    void tapWhileTheChatIsOpenChangesNothing();
    void tipsNeverCoverABubbleOrTheChat();
    void clicksBesideTheMascotReachThePage();
    void railKeepsPagesAndOverlaysClear();
    void chatOpensAboveAnOpenDialog();
    void chatOpensOnTheSignInPage();
    void signOutClosesTheChat();
    void hotQuestionsReachTheChat_data();
    void hotQuestionsReachTheChat();
    void keyboardAndScreenReaders();
    void idleFramesRepaintTheMascotOnly();
    void framesThatWouldLookTheSameAreLeftOut();
    void idleFramesComeAtVisibleSteps_data();
    void idleFramesComeAtVisibleSteps();
    void idleHoldsStillWhileTheWindowSleeps_data();
    void idleHoldsStillWhileTheWindowSleeps();
    void destroyedWhileBusy();
};

void AiAssistantButtonTest::sideFollowsTheWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("side");
    QTest::newRow("599 wide") << 599 << 48;
    QTest::newRow("600 wide") << 600 << 64;
}

void AiAssistantButtonTest::sideFollowsTheWindow()
{
    QFETCH(int, width);
    QFETCH(int, side);
    MascotWorld w(QStringLiteral("driver"), QSize(width, 720));
    QCOMPARE(w.mascot->size(), QSize(side, side));
    // First placed in the bottom-right corner, as low as the placement lets it.
    QCOMPARE(w.mascot->storedPosition(), QPointF(width - side - 12, 720 - side - 40));
    QCOMPARE(w.mascot->pos(), QPoint(width - side - 12, 720 - side - 40));
    // Recomputed as the window crosses 600.
    w.root->resize(width < 600 ? 600 : 599, 720);
    QCOMPARE(w.mascot->width(), width < 600 ? 64 : 48);
}

void AiAssistantButtonTest::placementIsLimitedForDrawingOnly()
{
    MascotWorld w;
    QCOMPARE(w.mascot->storedPosition(), QPointF(900 - 64 - 12, 720 - 64 - 40));
    // Not moved by the user yet: it keeps to the bottom-right corner of any size.
    for (const QSize size : {QSize(500, 380), QSize(1280, 1400), QSize(900, 720)}) {
        w.root->resize(size);
        QCOMPARE(w.mascot->geometry(), AiAssistantButton::startSquare(size));
    }
    // Moved by a key: the stored position stays where the user put it.
    w.mascot->setFocus();
    QTest::keyClick(w.mascot, Qt::Key_Left);
    const QPointF stored(900 - 64 - 12 - 16, 720 - 64 - 40);
    QCOMPARE(w.mascot->storedPosition(), stored);
    // Smaller: drawn inside the window, 60 from the top and 40 from the bottom at most.
    w.root->resize(500, 380);
    QCOMPARE(w.mascot->geometry(), QRect(500 - 48, 380 - 48 - 40, 48, 48));
    QCOMPARE(w.mascot->storedPosition(), stored);
    // Too small for the ranges: their lower bounds.
    w.root->resize(40, 120);
    QCOMPARE(w.mascot->geometry(), QRect(0, 60, 48, 48));
    // Grown again: back where it was.
    w.root->resize(900, 720);
    QCOMPARE(w.mascot->geometry(), QRect(808, 616, 64, 64));
    // The canvas follows, with room for the bubble above.
    QVERIFY(w.mascot->canvas()->geometry().contains(w.mascot->bubbleRect()));
    QVERIFY(w.mascot->canvas()->geometry().contains(w.mascot->mascotPaintRect()));
}

void AiAssistantButtonTest::dragSnapsToTheNearerSide_data()
{
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QPoint>("at");
    // From (824, 616), 64 square, in 900 x 720: the middle is 450, the centre 32 in.
    QTest::newRow("centre at the middle") << QPoint(-406, 0) << QPoint(824, 616);
    QTest::newRow("centre left of the middle") << QPoint(-407, -30) << QPoint(8, 586);
    QTest::newRow("up beyond the top") << QPoint(-600, -620) << QPoint(8, 60);
    QTest::newRow("down beyond the bottom") << QPoint(40, 60) << QPoint(824, 720 - 64 - 40);
}

void AiAssistantButtonTest::dragSnapsToTheNearerSide()
{
    QFETCH(QPoint, by);
    QFETCH(QPoint, at);
    MascotWorld w;
    w.drag(by);
    QCOMPARE(w.mascot->pos(), at);
    QCOMPARE(w.mascot->storedPosition(), QPointF(at));
    // A drag is not a tap.
    QCOMPARE(w.mascot->expression(), TibboExpression::Normal);
    QVERIFY(!w.mascot->isChatOpen());

    // Moving less than the drag distance is a tap.
    const QPoint from = w.mascot->geometry().center();
    const QPoint nudge(QApplication::startDragDistance() - 1, 0);
    QTest::mousePress(w.window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(w.window(), from + nudge);
    QTest::mouseRelease(w.window(), Qt::LeftButton, {}, from + nudge);
    QCOMPARE(w.mascot->pos(), at);
    QCOMPARE(w.mascot->expression(), TibboExpression::Hehe);
    QVERIFY(w.chat());
}

void AiAssistantButtonTest::tapsWalkTheExpressions()
{
    MascotWorld w;
    const QList<std::pair<TibboExpression, QString>> walk = {{TibboExpression::Hehe, QStringLiteral("嘿嘿~")},
                                                             {TibboExpression::Waku, QStringLiteral("waku waku!")},
                                                             {TibboExpression::Sad, QStringLiteral("呜...")},
                                                             {TibboExpression::Alt, QStringLiteral("?")},
                                                             {TibboExpression::Normal, QStringLiteral("嘿嘿!")}};
    for (const auto& [expression, text] : walk) {
        w.tap();
        QCOMPARE(w.mascot->expression(), expression);
        QVERIFY(w.mascot->isBubbleVisible());
        QCOMPARE(w.mascot->bubbleText(), text);
        QVERIFY(w.chat());
        QVERIFY(w.mascot->isChatOpen());
        QVERIFY(!QImage(tibboImage(expression)).isNull());
        QVERIFY(w.closeChat());
        QCOMPARE(w.router()->location(), QStringLiteral("/home"));
    }
}

void AiAssistantButtonTest::tapWhileTheChatIsOpenChangesNothing()
{
    MascotWorld w;
    w.mascot->setTapBubbleDuration(10);
    w.tap();
    AiChatPage* chat = w.chat();
    QVERIFY(chat);
    QVERIFY(w.waitUntil([&] { return !w.mascot->isBubbleVisible(); }));
    const int pages = w.router()->pageCount();

    w.tap();
    QCOMPARE(w.mascot->expression(), TibboExpression::Hehe);
    QVERIFY(!w.mascot->isBubbleVisible());
    QCOMPARE(w.router()->pageCount(), pages);
    QCOMPARE(w.chat(), chat);

    // Above the chat it can still be dragged.
    w.drag(QPoint(-500, 0));
    QCOMPARE(w.mascot->pos().x(), 8);
    QCOMPARE(w.chat(), chat);
    QVERIFY(w.mascot->isChatOpen());
}

void AiAssistantButtonTest::tipsNeverCoverABubbleOrTheChat()
{
    MascotWorld w;
    int chosen = 0;
    w.mascot->setTipChooser([&chosen](int count) { return chosen++ % count; });
    w.mascot->setTipDuration(60000);
    w.mascot->setTipInterval(15);

    // The first tip shows and stays; the ones that fall due meanwhile are not shown over it.
    QVERIFY(w.waitUntil([&] { return w.mascot->isBubbleVisible(); }));
    QCOMPARE(w.mascot->bubbleText(), QStringLiteral("waku waku!"));
    QVERIFY(w.waitUntil([&] { return chosen >= 4; }));
    QCOMPARE(w.mascot->bubbleText(), QStringLiteral("waku waku!"));

    // The bubble: white, above the square, as wide as it, its text drawn inside.
    const QRect bubble = w.mascot->bubbleRect();
    QCOMPARE(bubble.width(), w.mascot->width());
    QCOMPARE(bubble.top(), w.mascot->y() - 30);
    const QImage shot = w.root->grab().toImage();
    QVERIFY(shot.save(testsupport::outputDir() + QStringLiteral("/mascot_bubble.png")));
    QCOMPARE(shot.pixelColor(bubble.left() + 4, bubble.center().y()), QColor(Qt::white));
    int ink = 0;
    for (int y = bubble.top(); y <= bubble.bottom(); ++y)
        for (int x = bubble.left(); x <= bubble.right(); ++x)
            ink += shot.pixelColor(x, y).lightness() < 120;
    QVERIFY(ink > 10);

    // A tap's bubble does not wait; its hide, when due, hides whatever shows.
    w.mascot->setTapBubbleDuration(10);
    w.tap();
    QCOMPARE(w.mascot->bubbleText(), QStringLiteral("嘿嘿~"));
    QVERIFY(w.waitUntil([&] { return !w.mascot->isBubbleVisible(); }));
    // While the chat is open no tip shows, though they keep falling due.
    const int before = chosen;
    QVERIFY(w.waitUntil([&] { return chosen >= before + 3; }));
    QVERIFY(!w.mascot->isBubbleVisible());
    // Closed: the rhythm goes on.
    QVERIFY(w.closeChat());
    QVERIFY(w.waitUntil([&] { return w.mascot->isBubbleVisible(); }));
    QVERIFY(AiAssistantButton::tipTexts().contains(w.mascot->bubbleText()));
}

void AiAssistantButtonTest::clicksBesideTheMascotReachThePage()
{
    MascotWorld w;
    auto* under = qobject_cast<QPushButton*>(w.pageWidget("pageUnder"));
    QVERIFY(under);
    QSignalSpy clicked(under, &QPushButton::clicked);
    // Moved by the user over the page's button, out of its rail.
    w.mascot->setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(w.mascot, Qt::Key_Left);
    QVERIFY(under->geometry().contains(w.mascot->geometry()));
    w.mascot->setTipDuration(60000);
    w.mascot->setTipInterval(10);
    QVERIFY(w.waitUntil([&] { return w.mascot->isBubbleVisible(); }));

    // On the bubble, beside the square (where the canvas reaches) and just below it: the page.
    const QRect square = w.mascot->geometry();
    const QList<QPoint> beside = {w.mascot->bubbleRect().center(), QPoint(square.left() - 4, square.center().y()),
                                  QPoint(square.center().x(), square.bottom() + 3)};
    for (const QPoint& at : beside) {
        QVERIFY(w.mascot->canvas()->geometry().contains(at));
        w.clickAt(at);
    }
    QCOMPARE(clicked.count(), beside.size());
    QVERIFY(!w.mascot->isChatOpen());

    // On the square: the mascot.
    w.tap();
    QCOMPARE(clicked.count(), beside.size());
    QVERIFY(w.chat());
}

void AiAssistantButtonTest::railKeepsPagesAndOverlaysClear()
{
    MascotWorld w;
    OverlayHost* host = OverlayHost::of(w.root.get());
    for (const QSize size : {QSize(900, 720), QSize(420, 760), QSize(1440, 900)}) {
        w.root->resize(size);
        const int rail = AiAssistantButton::railWidth(size.width());
        const QRect page(0, 0, size.width() - rail, size.height());
        QCOMPARE(w.router()->geometry(), page);
        QCOMPARE(host->pageArea(), page);
        // The mascot sits in the rail, 12 from the window's edge and as far from the pages.
        QVERIFY(!w.mascot->geometry().intersects(page));
        QCOMPARE(w.mascot->geometry().left() - page.right() - 1, 12);
    }

    // The page's button reaching under the corner takes a click at its visible end.
    w.root->resize(900, 720);
    auto* under = qobject_cast<QPushButton*>(w.pageWidget("pageUnder"));
    QSignalSpy clicked(under, &QPushButton::clicked);
    const QRect page = w.router()->geometry();
    w.clickAt(QPoint(page.right() - 2, w.mascot->geometry().center().y()));
    QCOMPARE(clicked.count(), 1);

    // A dialog and a snack bar keep to the page area too.
    showSnackBar(w.root.get(), QStringLiteral("已保存，这条提示足够长，长到在窄窗口里会占满整行的宽度"));
    auto answer = showOverlay(w.router()->currentPage(), new ModalDialog(QStringLiteral("提示")));
    OverlayEntry* dialog = host->top();
    QVERIFY(dialog);
    for (const QSize size : {QSize(420, 760), QSize(900, 720)}) {
        w.root->resize(size);
        QVERIFY(w.router()->geometry().contains(dialog->geometry()));
        QWidget* bar = host->snackBars()->current();
        QVERIFY(bar && bar->isVisible());
        QVERIFY(w.router()->geometry().contains(bar->geometry()));
        QVERIFY(!bar->geometry().intersects(w.mascot->geometry()));
    }
    dialog->finish(QVariant(false));
    (void)QCoro::waitFor(std::move(answer));
}

void AiAssistantButtonTest::chatOpensAboveAnOpenDialog()
{
    MascotWorld w;
    auto answer = showOverlay(w.router()->currentPage(), new ModalDialog(QStringLiteral("提示")));
    QPointer<OverlayEntry> dialog = OverlayHost::of(w.root.get())->top();
    QVERIFY(dialog && dialog->isVisible());

    // The dialog keeps the page from the mouse, not the mascot.
    w.tap();
    AiChatPage* chat = w.chat();
    QVERIFY(chat && chat->isVisible());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.root->childAt(w.mascot->geometry().center()), w.mascot.data());

    // Closing the chat shows the dialog again, still waiting for its answer.
    QVERIFY(w.closeChat());
    QVERIFY(dialog->isVisible());
    QCOMPARE(OverlayHost::of(w.root.get())->top(), dialog.data());
    dialog->finish(QVariant(true));
    const auto got = QCoro::waitFor(std::move(answer));
    QVERIFY(got.has_value());
    QCOMPARE(got->toBool(), true);
}

void AiAssistantButtonTest::chatOpensOnTheSignInPage()
{
    MascotWorld w{QString()};
    QCOMPARE(w.router()->location(), QStringLiteral("/login"));
    w.tap();
    QVERIFY(w.chat());
    QCOMPARE(w.router()->location(), QStringLiteral("/login"));
    QVERIFY(w.closeChat());
    QVERIFY(qobject_cast<QLabel*>(w.router()->currentPage()));
}

void AiAssistantButtonTest::signOutClosesTheChat()
{
    MascotWorld w;
    w.tap();
    QVERIFY(w.chat());
    QCoro::waitFor(w.store->read(authProvider).logout());
    QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/login"; }));
    QVERIFY(w.waitUntil([&] { return !w.mascot->isChatOpen(); }));
    QVERIFY(!w.chat());
    // The flag is clear: the next tap opens it again, on the sign-in page.
    w.tap();
    QCOMPARE(w.mascot->expression(), TibboExpression::Waku);
    QVERIFY(w.chat());
}

void AiAssistantButtonTest::hotQuestionsReachTheChat_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("cards");
    QTest::newRow("served") << 200 << 5 << 4;
    QTest::newRow("failed") << 500 << 0 << 0;
}

void AiAssistantButtonTest::hotQuestionsReachTheChat()
{
    QFETCH(int, status);
    QFETCH(int, questions);
    QFETCH(int, cards);
    MascotWorld w(QStringLiteral("driver"), QSize(900, 720), FakeResponse::json(hotAnswer(), status));
    QVERIFY(w.waitUntil([&] { return !w.store->read(hotQuestionsProvider).isLoading(); }));
    QVERIFY(w.waitUntil([&] { return w.mascot->hotQuestions().size() == questions; }));
    const int asked = w.server.count("GET", QStringLiteral("/api/kb/hot-questions"));
    w.tap();
    QVERIFY(w.chat());
    QCOMPARE(w.chat()->findChildren<QAbstractButton*>(QStringLiteral("chatHotQuestion")).size(), cards);
    // Without hot questions: no greeting, only the input.
    QCOMPARE(w.chat()->findChild<QWidget*>(QStringLiteral("chatWelcome")) != nullptr, cards > 0);
    // Asked for by the root, not by each opening.
    QCOMPARE(w.server.count("GET", QStringLiteral("/api/kb/hot-questions")), asked);
}

void AiAssistantButtonTest::keyboardAndScreenReaders()
{
    MascotWorld w;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w.mascot);
    QVERIFY(reader);
    QCOMPARE(reader->role(), QAccessible::Button);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("缇波"));
    QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("打开智能助手，可拖动"));

    // Last in Tab order, also after controls the page makes later.
    auto* late = new QPushButton(QStringLiteral("later"), w.router()->currentPage());
    late->setObjectName(QStringLiteral("pageLate"));
    late->setGeometry(20, 180, 120, 32);
    late->show();
    w.pageWidget("pageFirst")->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"pageSecond", "pageUnder", "pageLate", "aiAssistantButton", "pageFirst",
                                 "pageSecond"}));

    // Arrow keys move it while it has the focus, within the placement's ranges and without a
    // snap; they open nothing.
    w.mascot->setFocus(Qt::TabFocusReason);
    const QPoint from = w.mascot->pos();
    QTest::keyClick(w.mascot, Qt::Key_Left);
    QTest::keyClick(w.mascot, Qt::Key_Left);
    QTest::keyClick(w.mascot, Qt::Key_Up);
    QCOMPARE(w.mascot->pos(), from + QPoint(-32, -16));
    QCOMPARE(w.mascot->storedPosition(), QPointF(from + QPoint(-32, -16)));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.mascot, Qt::Key_Down);
    QCOMPARE(w.mascot->pos().y(), 720 - 64 - 40);
    QTest::keyClick(w.mascot, Qt::Key_Right);
    QCOMPARE(w.mascot->pos().x(), from.x() - 16);
    QVERIFY(!w.chat());

    // Space on it is a tap; so is a screen reader's press.
    QTest::keyClick(w.mascot, Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return w.chat() != nullptr; }));
    QCOMPARE(w.mascot->expression(), TibboExpression::Hehe);
    QVERIFY(w.closeChat());
    QAccessibleActionInterface* actions = reader->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(w.waitUntil([&] { return w.chat() != nullptr; }));
    QCOMPARE(w.mascot->expression(), TibboExpression::Waku);
}

void AiAssistantButtonTest::idleFramesRepaintTheMascotOnly()
{
    MascotWorld w;
    QWidget* page = w.router()->currentPage();
    QWidget* canvas = w.mascot->canvas();
    PaintRecorder pagePaints(page);
    PaintRecorder railPaints(w.root.get());
    PaintRecorder canvasPaints(canvas);
    // Past the first frames (the window's own first paint), then five idle ones.
    QVERIFY(w.waitUntil([&] { return canvasPaints.regions.size() >= 2; }));
    pagePaints.regions.clear();
    railPaints.regions.clear();
    canvasPaints.regions.clear();
    QVERIFY(w.waitUntil([&] { return canvasPaints.regions.size() >= 5; }));
    const QRect frame = w.mascot->mascotPaintRect();
    for (const QRegion& r : std::as_const(canvasPaints.regions))
        QVERIFY(frame.contains(r.boundingRect().translated(canvas->pos())));
    // The rail shows through around the mascot; the page beside it is left alone.
    for (const QRegion& r : std::as_const(railPaints.regions))
        QVERIFY(frame.contains(r.boundingRect()));
    QVERIFY(!railPaints.regions.isEmpty());
    QVERIFY(pagePaints.regions.isEmpty());
}

void AiAssistantButtonTest::framesThatWouldLookTheSameAreLeftOut()
{
    MascotWorld w;
    Clock::setNow(Clock::now());
    const auto resetClock = qScopeGuard([] { Clock::reset(); });
    auto* frames = w.mascot->findChild<InterfaceTimer*>(QStringLiteral("mascotIdleFrames"));
    QVERIFY(frames);
    int ticks = 0;
    connect(frames, &InterfaceTimer::timeout, this, [&] { ++ticks; });
    auto afterTicks = [&](int n) {
        const int from = ticks;
        return w.waitUntil([&] { return ticks >= from + n; });
    };
    QVERIFY(afterTicks(2)); // the window's own first paints done
    PaintRecorder paints(w.mascot->canvas());
    // Time stands still, then moves the picture by far less than a pixel: nothing to paint.
    QVERIFY(afterTicks(3));
    Clock::advance(1);
    QVERIFY(afterTicks(3));
    QVERIFY(paints.regions.isEmpty());
    // A visible step is painted at the next frame.
    Clock::advance(400);
    QVERIFY(afterTicks(2));
    QVERIFY(!paints.regions.isEmpty());
}

void AiAssistantButtonTest::idleFramesComeAtVisibleSteps_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("wide window") << AiAssistantButton::sideFor(1280);
    QTest::newRow("narrow window") << AiAssistantButton::sideFor(420);
}

void AiAssistantButtonTest::idleFramesComeAtVisibleSteps()
{
    QFETCH(int, side);
    // A whole loop of the swings, frame by frame as the mascot times them.
    constexpr int kLoopMs = 120000;
    int frames = 0;
    int longestGap = 0;
    qreal largestStep = 0;
    for (int at = 0; at < kLoopMs; ++frames) {
        const int gap = AiAssistantButton::idleFrameDelay(at, at, side);
        QVERIFY(gap >= InterfaceTimer::kFrameMs && gap <= 500);
        largestStep = std::max(largestStep, AiAssistantButton::idleMovement(at, at + gap, side));
        longestGap = std::max(longestGap, gap);
        at += gap;
    }
    // Smooth: no frame moves the picture a whole pixel; sparing: well under the clock's rate
    // on average, and the slow ends of the swings skip frames.
    QVERIFY2(largestStep < 1.0, qPrintable(QString::number(largestStep)));
    QVERIFY2(frames * 1000.0 / kLoopMs < 0.8 * 1000.0 / InterfaceTimer::kFrameMs, qPrintable(QString::number(frames)));
    QVERIFY(longestGap >= 3 * InterfaceTimer::kFrameMs);
    // A frame painted a while ago is due as soon as the clock allows.
    QCOMPARE(AiAssistantButton::idleFrameDelay(0, 1500, side), InterfaceTimer::kFrameMs);
}

void AiAssistantButtonTest::idleHoldsStillWhileTheWindowSleeps_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another window has the focus") << QStringLiteral("other");
    QTest::newRow("minimised") << QStringLiteral("minimised");
    QTest::newRow("hidden") << QStringLiteral("hidden");
}

void AiAssistantButtonTest::idleHoldsStillWhileTheWindowSleeps()
{
    QFETCH(QString, how);
    MascotWorld w;
    Clock::setNow(Clock::now());
    const auto resetClock = qScopeGuard([] { Clock::reset(); });
    auto* frames = w.mascot->findChild<InterfaceTimer*>(QStringLiteral("mascotIdleFrames"));
    auto* tips = w.mascot->findChild<InterfaceTimer*>(QStringLiteral("mascotTips"));
    QVERIFY(frames && tips);
    QVERIFY(frames->isTicking() && tips->isTicking());
    // A tip shows as the window goes to sleep.
    w.mascot->setTipDuration(60000);
    w.mascot->setTipInterval(10);
    QVERIFY(w.waitUntil([&] { return w.mascot->isBubbleVisible(); }));
    w.mascot->setTipInterval(3600000);
    Clock::advance(700);
    const std::array<qreal, 3> pose{w.mascot->floatOffset(), w.mascot->swayAngle(), w.mascot->breatheScale()};
    auto poseNow = [&] {
        return std::array<qreal, 3>{w.mascot->floatOffset(), w.mascot->swayAngle(), w.mascot->breatheScale()};
    };

    QWidget other; // another program's window
    other.resize(200, 100);
    if (how == u"other") {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else if (how == u"minimised") {
        w.root->showMinimized();
    } else {
        w.root->hide();
    }
    // Nothing of the mascot's wakes the program; the bubble went with the window.
    QVERIFY(w.waitUntil([&] { return !frames->isTicking(); }));
    QVERIFY(!tips->isTicking());
    QVERIFY(!w.mascot->isBubbleVisible());
    Clock::advance(5000);
    QCOMPARE(poseNow(), pose);

    // Back at the front: the swings go on from where they held. (The offscreen platform does
    // not move the focus away from a hidden window: the other one takes it first.)
    w.root->showNormal();
    if (how == u"hidden") {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    other.hide();
    w.root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.root.get()));
    QVERIFY(frames->isTicking() && tips->isTicking());
    QCOMPARE(poseNow(), pose);
    Clock::advance(300);
    QVERIFY(poseNow() != pose);
}

void AiAssistantButtonTest::destroyedWhileBusy()
{
    MascotWorld w;
    w.mascot->setTipInterval(5);
    w.tap(); // the chat open, the bubble's hide and the next tip due
    QVERIFY(w.chat());
    QPointer<QWidget> canvas = w.mascot->canvas();
    delete w.mascot.data();
    QVERIFY(!canvas);
    // The chat still closes; the wait for it ends without the mascot.
    AiChatPage* chat = w.chat();
    QTest::mouseClick(chat->findChild<QAbstractButton*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return !w.chat(); }));
    QCOMPARE(w.router()->location(), QStringLiteral("/home"));
}

VARDELO_TEST_MAIN(AiAssistantButtonTest)
#include "ai_assistant_button_test.moc"
