// The camera section's frame: branches kept alive under the floating dock, the dock's slots and
// scan-mode taps, back inside the section, the drawer and its entries, the theme hosts with the
// stored accent and watermark settings, and the album reloaded on a return to the foreground.
#include "features/camera/services/camera_services.h"
#include "program/routes.h"
#include "services/app_context.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/system_album.h"
#include "features/camera/shell/app_drawer.h"
#include "features/camera/shell/app_shell.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/accent.h"
#include "features/camera/widgets/glass_surface.h"
#include "providers/auth_provider.h"
#include "services/preferences.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json.h"

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// A named namespace: the test's lambdas capture the world.
namespace camerashell {

// Opaque 0xAARRGGBB values, the layout QColor::rgba() returns, so they can be compared directly
// with the seed of a host or frame.
constexpr quint32 kIndigo = 0xFF1565C0;
constexpr quint32 kPine = 0xFF2E7D32;

// The text serves as label and object name alike. The page comes back without a parent, for the
// route that built it to place.
QWidget* labelPage(const QString& text)
{
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    box->addWidget(new QLabel(text, page));
    page->setObjectName(text);
    return page;
}

RouteDef stubRoute(const QString& path)
{
    // The path is captured by value because the builder runs later, when the reference passed in
    // may no longer be valid.
    return RouteDef::page(path, [path](const PageContext&) { return labelPage(path); });
}

// The camera routes, and stand-ins for where the section leads.
QList<RouteDef> shellRoutes()
{
    QList<RouteDef> routes{stubRoute(u"/login"_s), stubRoute(u"/home"_s)};
    routes << cameraRoutes();
    routes << stubRoute(u"/dispatch/report"_s) << stubRoute(u"/notifications"_s);
    return routes;
}

// A signed-in driver with a name and, unless a test says otherwise, a department. Nothing of the
// camera section is shown until a test calls open() or moves the router itself.
struct ShellWorld : testsupport::PageWorld {
    explicit ShellWorld(QSize size = QSize(900, 720), std::optional<QString> dept = u"一号矿区车队"_s)
    {
        // With the sign-in redirect on, a signed-out user can be sent to "/login", which the
        // sign-out test relies on.
        testsupport::WorldOptions options{.role = u"driver"_s, .routes = shellRoutes(), .size = size,
                                          .redirectBySignIn = true};
        options.user.name = u"王师傅"_s;
        options.user.deptName = dept;
        start(options);
    }

    CaptureFlow& flow() const { return CameraServices::of(*app).captureFlow(); }
    // Opens the camera section (replacing the stack) at `location`.
    AppShell* open(const QString& location = u"/camera"_s)
    {
        router->go(location);
        // Null when the world does not settle or when the location shows no shell, so callers can
        // check the result before they use it.
        return settle() ? shell() : nullptr;
    }
    AppShell* shell() const
    {
        // Only the current page is looked at: with a full-screen route on top this is null, though
        // the shell below is still alive.
        auto* host = qobject_cast<CameraShellHost*>(router->currentPage());
        return host ? host->shell() : nullptr;
    }
    CameraShellHost* host() const { return qobject_cast<CameraShellHost*>(router->currentPage()); }
    BranchNavigation* branches() const { return router->branchNavigation(); }
    // Null when nothing lies on top, and also when the top entry is something other than the
    // drawer.
    AppDrawer* drawer() const { return qobject_cast<AppDrawer*>(topEntry()); }
    AppDrawer* openDrawer()
    {
        // The scope is looked up from the page of the shown branch, so that page must already be
        // built. Where no scope is found the drawer cannot be opened and the answer is null.
        AppShellScope* scope = AppShellScope::maybeOf(branches()->branchPage(branches()->currentIndex()));
        if (!scope)
            return nullptr;
        scope->openDrawer();
        // The drawer is looked for only after the world has settled, so its opening has run its
        // course.
        settle();
        return drawer();
    }
};

void tap(QAbstractButton* button)
{
    // A failed check returns from this helper alone. The test is marked as failed, but its caller
    // carries on with the next line.
    QVERIFY(button);
    button->click();
    // Runs the events the click has queued, so the caller sees their effect without a full settle.
    QCoreApplication::processEvents();
}

// The controls Tab stops at inside `shell`, in the order Tab visits them.
QList<QWidget*> tabStops(QWidget* shell)
{
    QList<QWidget*> stops;
    // The focus chain is a ring through the whole window. The walk ends when it is back at the
    // shell, and widgets outside the shell are passed over. A widget with a focus proxy is left
    // out too, as it hands its focus to another.
    for (QWidget* w = shell->nextInFocusChain(); w && w != shell; w = w->nextInFocusChain())
        if (shell->isAncestorOf(w) && w->isVisibleTo(shell) && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    return stops;
}

} // namespace camerashell

using namespace camerashell;

// Each test makes its own ShellWorld, so scan mode, stored preferences and the sign-in state start
// afresh every time.
class CameraShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- branches under the dock --------------------------------------------------------------

    void branchKeepsItsStateAcrossDockSwitches()
    {
        ShellWorld w;
        AppShell* shell = w.open(u"/camera/photos"_s);
        QVERIFY(shell);
        const int entries = w.router->entryCount();
        // A guarded pointer becomes null if the page is deleted, so the later comparison fails for
        // a page that was rebuilt.
        QPointer<QWidget> gallery = w.branches()->branchPage(1);
        QVERIFY(gallery);
        QVERIFY(!w.branches()->branchPage(0)); // built when first shown
        // A child of the gallery that the page knows nothing about: its text can survive the two
        // switches only if the very same widget is kept.
        auto* typed = new QLineEdit(gallery);
        typed->setText(u"一号车"_s);

        tap(shell->dock()->slot(0));
        QCOMPARE(w.router->location(), u"/camera"_s);
        QVERIFY(w.branches()->branchPage(0));
        tap(shell->dock()->slot(1));
        QCOMPARE(w.router->location(), u"/camera/photos"_s);
        QCOMPARE(w.branches()->branchPage(1), gallery.data());
        QCOMPARE(typed->text(), u"一号车"_s);
        // A switch by the dock changes the location but adds no entry, so back does not step
        // through the branches visited.
        QCOMPARE(w.router->entryCount(), entries);
        QCOMPARE(w.shell(), shell);
    }

    void tappingTheShownBranchKeepsItsPage()
    {
        ShellWorld w;
        AppShell* shell = w.open(u"/camera/collage"_s);
        QPointer<QWidget> page = w.branches()->branchPage(2);
        // Counts announcements of a new location; a tap on the branch already shown must not cause
        // one.
        int changes = 0;
        connect(w.router, &Router::locationChanged, this, [&] { ++changes; });
        tap(shell->dock()->slot(2));
        QCOMPARE(w.branches()->branchPage(2), page.data());
        QCOMPARE(w.router->location(), u"/camera/collage"_s);
        QCOMPARE(changes, 0);
    }

    void fullScreenRouteCoversTheDock()
    {
        ShellWorld w;
        AppShell* shell = w.open(u"/camera/photos"_s);
        // Held across the push to show that the covered branch is neither deleted nor rebuilt when
        // back uncovers it.
        QPointer<QWidget> gallery = w.branches()->branchPage(1);
        QVERIFY(shell->dock()->isVisible());
        w.router->push(u"/camera/about"_s);
        QVERIFY(qobject_cast<CameraPageFrame*>(w.router->currentPage()));
        QVERIFY(!shell->dock()->isVisible());
        // It wears the camera theme though it lies outside the shell.
        QVERIFY(cameraThemeOf(w.router->currentPage()));
        QVERIFY(w.router->back());
        QCOMPARE(w.shell(), shell);
        QCOMPARE(w.branches()->branchPage(1), gallery.data());
        QCOMPARE(w.router->location(), u"/camera/photos"_s);
        QVERIFY(shell->dock()->isVisible());
    }

    void dockFloatsOverTheBranch_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 720);
        QTest::newRow("narrow") << QSize(360, 640);
    }
    void dockFloatsOverTheBranch()
    {
        QFETCH(QSize, size);
        ShellWorld w(size);
        AppShell* shell = w.open();
        const QRect dock = shell->dock()->geometry();
        // The dock keeps 14 free on either side, so a shell 360 wide has a dock 332 wide. Both
        // sizes use the same margins and height.
        QCOMPARE(dock.left(), 14);
        QCOMPARE(dock.width(), shell->width() - 28);
        QCOMPARE(dock.height(), 60);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a shell 640
        // high the dock starts at 568 and its bottom() is 627, which leaves 640 - 627 - 1 = 12
        // below it.
        QCOMPARE(shell->height() - dock.bottom() - 1, FloatingDock::bottomOf(shell));
        QCOMPARE(FloatingDock::bottomOf(shell), 12);
        // More than the dock covers: its height of 60 and the gap of 12 make 72, so 28 remain
        // above it.
        QCOMPARE(FloatingDock::reservedSpaceOf(shell), 100);
        // The branch fills the whole area under it.
        QCOMPARE(w.branches()->stack()->geometry(), shell->rect());
    }

    // ---- the dock's slots ----------------------------------------------------------------------

    void slotsAreNamedButtons()
    {
        ShellWorld w;
        AppShell* shell = w.open();
        FloatingDockBar* dock = shell->dock();
        // Labels and object names run in slot order. Other tests address slots by these numbers: 0
        // to 3 are the branches and 4 is the scan action.
        const QStringList labels{u"相机"_s, u"照片"_s, u"拼图汇报"_s, u"照片编辑"_s, u"扫描"_s};
        const QStringList names{u"dockCamera"_s, u"dockPhotos"_s, u"dockCollage"_s, u"dockEdit"_s, u"dockScan"_s};
        QCOMPARE(dock->slotCount(), 5);
        for (int i = 0; i < 5; ++i) {
            DockItem* slot = dock->slot(i);
            QCOMPARE(slot->objectName(), names[i]);
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(slot);
            QVERIFY(a11y);
            QCOMPARE(a11y->role(), QAccessible::Button);
            QCOMPARE(a11y->text(QAccessible::Name), labels[i]);
            QVERIFY(a11y->state().selectable);
            // The accessible state is made of bit fields, so the value is turned into a plain bool
            // before the comparison.
            QCOMPARE(bool(a11y->state().selected), i == 0);
            QVERIFY(slot->focusPolicy() & Qt::TabFocus);
        }
    }

    // The highlighted slot, what is selected, and the look over the camera or over content.
    void dockFollowsBranchAndScanMode_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("scan");
        QTest::addColumn<int>("lit");
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<bool>("onCamera");
        QTest::newRow("camera") << u"/camera"_s << false << 0 << QList<bool>{true, false, false, false, false} << true;
        // Scanning does not change the branch, which is still the camera at index 0. The highlight
        // and the selection both move to slot 4, so slot 0 must not read as selected as well.
        QTest::newRow("camera, scanning: only the action")
            << u"/camera"_s << true << 4 << QList<bool>{false, false, false, false, true} << true;
        QTest::newRow("photos") << u"/camera/photos"_s << false << 1 << QList<bool>{false, true, false, false, false}
                                << false;
        QTest::newRow("edit") << u"/camera/edit"_s << false << 3 << QList<bool>{false, false, false, true, false}
                              << false;
    }
    void dockFollowsBranchAndScanMode()
    {
        QFETCH(QString, location);
        QFETCH(bool, scan);
        QFETCH(int, lit);
        QFETCH(QList<bool>, selected);
        QFETCH(bool, onCamera);
        ShellWorld w;
        AppShell* shell = w.open(location);
        if (scan)
            w.flow().enterScanMode();
        FloatingDockBar* dock = shell->dock();
        // The highlight and the selected flags are checked apart, since the first places the pill
        // and the second is what each slot reports about itself.
        QCOMPARE(dock->highlightedSlot(), lit);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dock->slot(i)->isSelected(), selected[i]);
        QCOMPARE(dock->onCamera(), onCamera);
        QCOMPARE(dock->glass()->options().tone, onCamera ? GlassTone::onCamera : GlassTone::surface);
        const QColor white(Qt::white);
        if (onCamera) {
            // 0.22 * 255 is 56.1, so the white pill has an alpha of 56.
            QCOMPARE(dock->pillColor().rgba(), qRgba(255, 255, 255, qRound(0.22 * 255)));
            QCOMPARE(dock->slot(lit)->contentColor(), white);
            // Takes some slot that is not lit: slot 1 when slot 0 is lit, otherwise slot 0. Its
            // alpha is rounded to whole percent, because the stored value need not be exactly
            // 0.62.
            QCOMPARE(qRound(dock->slot(lit == 0 ? 1 : 0)->contentColor().alphaF() * 100), 62);
        } else {
            const ColorScheme scheme = colorSchemeOf(shell);
            // Compared without alpha, so this row fixes the pill's colour over content but not how
            // opaque it is.
            QCOMPARE(dock->pillColor().rgb(), scheme.primaryContainer.rgb());
            QCOMPARE(dock->slot(lit)->contentColor(), scheme.onPrimaryContainer);
            QCOMPARE(dock->slot(lit == 0 ? 1 : 0)->contentColor(), scheme.onSurfaceVariant);
        }
    }

    void pillSlidesToTheLitSlot()
    {
        ShellWorld w;
        AppShell* shell = w.open();
        FloatingDockBar* dock = shell->dock();
        // The position is measured in slots, so 0.0 is the first slot and 3.0 the fourth.
        QCOMPARE(dock->pillPosition(), 0.0);
        tap(dock->slot(3));
        auto* slide = dock->findChild<QVariantAnimation*>();
        QVERIFY(slide);
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        QCOMPARE(slide->duration(), 260);
        QCOMPARE(slide->easingCurve().type(), QEasingCurve::OutCubic);
        // Setting the time by hand makes the check independent of the clock. Halfway, OutCubic
        // gives 1 - 0.5 * 0.5 * 0.5 = 0.875, and 0.875 of the way from 0 to 3 is 2.625. A linear
        // slide would stand at 1.5 and fail.
        slide->setCurrentTime(130);
        QVERIFY(dock->pillPosition() > 1.5 && dock->pillPosition() < 3.0); // ease-out: past halfway
        slide->setCurrentTime(260);
        QCOMPARE(dock->pillPosition(), 3.0);
    }

    // Tab walks the shown branch, then the dock. A branch built when first shown (after the dock)
    // comes before it all the same, and the slot that switched to it keeps the focus.
    void tabWalksTheBranchThenTheDock_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("slot");
        QTest::newRow("camera, then the gallery") << u"/camera"_s << 1;
        QTest::newRow("camera, then the collage report") << u"/camera"_s << 2;
        QTest::newRow("camera, then photo editing") << u"/camera"_s << 3;
        QTest::newRow("gallery, then the camera") << u"/camera/photos"_s << 0;
    }
    void tabWalksTheBranchThenTheDock()
    {
        QFETCH(QString, from);
        QFETCH(int, slot);
        ShellWorld w;
        AppShell* shell = w.open(from);
        FloatingDockBar* dock = shell->dock();
        // The case needs a branch that has not been built yet, so that its controls join the focus
        // chain after those of the dock.
        QVERIFY(!w.branches()->branchPage(slot));
        dock->slot(slot)->setFocus(Qt::TabFocusReason);
        // Space presses the focused slot as a keyboard user would. A click from code would not
        // show that the focus stays on the slot.
        QTest::keyClick(dock->slot(slot), Qt::Key_Space);
        w.settle(); // the camera page shows its controls once the camera has answered
        QCOMPARE(w.branches()->currentIndex(), slot);
        QCOMPARE(QApplication::focusWidget(), dock->slot(slot));

        const QList<QWidget*> stops = tabStops(shell);
        // The dock's slots are taken to be the last stops and what is left belongs to the page.
        // With 12 stops and 5 slots, stops 0 to 6 must lie on the page and stop 7 must be slot 0.
        const qsizetype onPage = stops.size() - dock->slotCount();
        // Without this check a page that has no stops would pass the loop, and the index of the
        // last stop on the page would be -1.
        QVERIFY(onPage > 0);
        QWidget* page = w.branches()->branchPage(slot);
        for (qsizetype i = 0; i < stops.size(); ++i) {
            const bool placed = i < onPage ? page->isAncestorOf(stops[i]) : stops[i] == dock->slot(int(i - onPage));
            QVERIFY2(placed, qPrintable(u"stop %1: %2"_s.arg(i).arg(stops[i]->objectName())));
        }
        QWidget* lastOnPage = stops[onPage - 1];
        lastOnPage->setFocus(Qt::TabFocusReason);
        // The list only reads the chain; a real Tab key from the last control confirms that the
        // focus does move into the dock.
        QTest::keyClick(lastOnPage, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dock->slot(0));
    }

    // ---- scan mode -----------------------------------------------------------------------------

    void scanModeTaps_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("scanAfter");
        QTest::addColumn<QString>("locationAfter");
        QTest::newRow("相机 in scan mode: leaves it, stays") << u"/camera"_s << true << 0 << false << u"/camera"_s;
        QTest::newRow("照片 in scan mode: leaves it, gallery") << u"/camera"_s << true << 1 << false
                                                             << u"/camera/photos"_s;
        // Slot 4 has no branch of its own: it goes to the camera branch and turns scan mode on
        // there.
        QTest::newRow("扫描 on the gallery: camera, scanning") << u"/camera/photos"_s << false << 4 << true
                                                                << u"/camera"_s;
        QTest::newRow("扫描 on the camera") << u"/camera"_s << false << 4 << true << u"/camera"_s;
        QTest::newRow("扫描 while scanning stays on") << u"/camera"_s << true << 4 << true << u"/camera"_s;
    }
    void scanModeTaps()
    {
        QFETCH(QString, from);
        QFETCH(bool, scanning);
        QFETCH(int, slot);
        QFETCH(bool, scanAfter);
        QFETCH(QString, locationAfter);
        ShellWorld w;
        AppShell* shell = w.open(from);
        // Compared after the tap: leaving scan mode or changing the branch must not add an entry.
        const int entries = w.router->entryCount();
        if (scanning) {
            w.flow().enterScanMode();
            // Only paths are handed over and no image is written. One page is enough to show below
            // whether the session survives the tap.
            w.flow().addScanPage(w.flow().scanDir() + u"/SCAN_1.jpg"_s, std::nullopt, w.flow().scanDir() + u"/raw.jpg"_s);
        }
        tap(shell->dock()->slot(slot));
        QCOMPARE(w.flow().scanMode(), scanAfter);
        QCOMPARE(w.router->location(), locationAfter);
        QCOMPARE(w.router->entryCount(), entries);
        // While scanning the highlight is 4 although the branch index is 0; otherwise the two
        // agree, as with 1 for the gallery.
        QCOMPARE(shell->dock()->highlightedSlot(), scanAfter ? 4 : w.branches()->currentIndex());
        if (scanning && scanAfter)
            QCOMPARE(w.flow().scanPages().size(), 1); // the pages already shot stay
    }

    // ---- back ----------------------------------------------------------------------------------

    void backInScanModeLeavesItThenGoesHome()
    {
        ShellWorld w;
        w.open();
        w.flow().enterScanMode();
        // open() replaced the stack, so there is no entry below to go back to. The first back is
        // spent on scan mode and the second must lead home.
        QCOMPARE(w.router->entryCount(), 1);
        QVERIFY(w.router->back());
        QVERIFY(!w.flow().scanMode());
        QCOMPARE(w.router->location(), u"/camera"_s);
        QVERIFY(w.router->back());
        QCOMPARE(w.router->location(), u"/home"_s);
        // Home takes the place of the section and is not stacked on top of it.
        QCOMPARE(w.router->entryCount(), 1);
    }

    void escapeOnABranchPageAsksTheShell()
    {
        ShellWorld w;
        w.open(u"/camera/edit"_s);
        // The page itself takes the focus and the key, so Escape has to find its way from there to
        // the shell. Outside scan mode it then goes home, as back does.
        w.branches()->branchPage(3)->setFocus();
        QTest::keyClick(w.branches()->branchPage(3), Qt::Key_Escape);
        QCOMPARE(w.router->location(), u"/home"_s);
    }

    // ---- the drawer ----------------------------------------------------------------------------

    void drawerWidthFollowsTheView_data()
    {
        // The rows agree with 58 percent of the view, held between 200 and 276. 400 gives 232; 300
        // would give 174 and is raised to 200; 1280 would give 742 and is cut to 276.
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("width");
        QTest::newRow("300 wide") << 300 << 200;
        QTest::newRow("400 wide") << 400 << 232;
        QTest::newRow("1280 wide") << 1280 << 276;
    }
    void drawerWidthFollowsTheView()
    {
        QFETCH(int, view);
        QFETCH(int, width);
        ShellWorld w(QSize(view, 640));
        w.open();
        AppDrawer* drawer = w.openDrawer();
        QVERIFY(drawer);
        QCOMPARE(drawer->panel()->width(), width);
        QCOMPARE(drawer->panel()->height(), 640);
        QCOMPARE(drawer->panel()->x(), 0);
    }

    void menuButtonOpensTheDrawerAndEscapeClosesIt()
    {
        ShellWorld w;
        w.open();
        // Found by its object name on the camera branch's page, since the button belongs to the
        // page and not to the dock.
        auto* menu = w.branches()->branchPage(0)->findChild<QAbstractButton*>(u"cameraMenuButton"_s);
        QVERIFY(menu);
        QCOMPARE(menu->accessibleName(), u"更多功能"_s);
        tap(menu);
        w.settle();
        QVERIFY(w.drawer());
        // Opening moves the focus into the panel, so the keyboard does not keep acting on the page
        // underneath.
        QVERIFY(w.drawer()->panel()->isAncestorOf(QApplication::focusWidget()));
        // Back is used up by closing the drawer, so the location is still "/camera" afterwards.
        QVERIFY(w.router->back());
        w.settle();
        QVERIFY(!w.drawer());
        QCOMPARE(w.router->location(), u"/camera"_s);
        // Outside the shell there is no scope.
        QVERIFY(!AppShellScope::maybeOf(w.window.get()));
    }

    void dragFromTheLeftEdgeOpensTheDrawer_data()
    {
        // The rows move 80 from the edge, 10 from the edge, and 140 from a start at 120. The last
        // is the longest, which shows that where the press begins matters as well as how far it
        // goes.
        QTest::addColumn<int>("pressX");
        QTest::addColumn<int>("moveX");
        QTest::addColumn<bool>("opens");
        QTest::newRow("from the edge, to the right") << 10 << 90 << true;
        QTest::newRow("from the edge, a little") << 10 << 20 << false;
        QTest::newRow("from the middle") << 120 << 260 << false;
    }
    void dragFromTheLeftEdgeOpensTheDrawer()
    {
        QFETCH(int, pressX);
        QFETCH(int, moveX);
        QFETCH(bool, opens);
        ShellWorld w;
        w.open(u"/camera/photos"_s);
        QWidget* page = w.branches()->branchPage(1);
        const QPoint from(pressX, 300);
        const QPoint to(moveX, 305);
        // The positions are in the page's own coordinates. `buttons` is the state after the event,
        // so the release passes none as held.
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, page->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            // Delivered at once and to the page itself, whatever child lies at that point, so the
            // outcome does not depend on the gallery's layout.
            QApplication::sendEvent(page, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        w.settle();
        QCOMPARE(w.drawer() != nullptr, opens);
    }

    void drawerHeaderShowsTheUser_data()
    {
        // An absent department and an empty one are different values here, but both must leave the
        // role alone, with no separator after it.
        QTest::addColumn<std::optional<QString>>("dept");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("with department") << std::optional<QString>(u"一号矿区车队"_s) << u"驾驶员 · 一号矿区车队"_s;
        QTest::newRow("without department") << std::optional<QString>() << u"驾驶员"_s;
        QTest::newRow("empty department") << std::optional<QString>(QString()) << u"驾驶员"_s;
    }
    void drawerHeaderShowsTheUser()
    {
        QFETCH(std::optional<QString>, dept);
        QFETCH(QString, subtitle);
        ShellWorld w(QSize(900, 720), dept);
        w.open();
        AppDrawer* drawer = w.openDrawer();
        QVERIFY(drawer);
        // The avatar shows the first character of the name.
        QCOMPARE(drawer->avatarText(), u"王"_s);
        QCOMPARE(drawer->nameText(), u"王师傅"_s);
        QCOMPARE(drawer->subtitleText(), subtitle);
    }

    void drawerHeaderWithoutAUser()
    {
        ShellWorld w;
        // Signed out while the drawer is being built (the router would show "/login").
        QCoro::waitFor(w.store->read(authProvider).logout());
        // Built directly on the world's store and router, with no shell around it. Declared after
        // the world, it is destroyed before the store it was given.
        AppDrawer drawer(*w.store, w.router);
        QCOMPARE(drawer.avatarText(), u"?"_s);
        QCOMPARE(drawer.nameText(), u"未登录"_s);
        QCOMPARE(drawer.subtitleText(), QString());
    }

    // Each entry closes the drawer, then goes where it says; the stack holds `entries` pages.
    void drawerEntriesNavigate_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("entries");
        QTest::newRow("调度上报") << u"drawerDispatchReport"_s << u"/dispatch/report"_s << 2;
        // Leaving the camera replaces the stack, hence 1 page. The other entries push over the
        // section, hence 2, and back returns to it.
        QTest::newRow("退出相机") << u"drawerExitCamera"_s << u"/home"_s << 1;
        QTest::newRow("外观") << u"drawerAppearance"_s << u"/camera/appearance"_s << 2;
        QTest::newRow("消息通知") << u"drawerNotifications"_s << u"/notifications"_s << 2;
        QTest::newRow("存储与清理") << u"drawerStorage"_s << u"/camera/storage"_s << 2;
        QTest::newRow("关于与版本") << u"drawerAbout"_s << u"/camera/about"_s << 2;
    }
    void drawerEntriesNavigate()
    {
        QFETCH(QString, entry);
        QFETCH(QString, location);
        QFETCH(int, entries);
        ShellWorld w;
        w.open();
        // Switched on first so that the last check can tell the entry that ends scan mode from
        // those that keep it.
        w.flow().enterScanMode();
        AppDrawer* drawer = w.openDrawer();
        QVERIFY(drawer);
        auto* item = drawer->findChild<DrawerItem*>(entry);
        QVERIFY(item);
        QVERIFY(!item->accessibleName().isEmpty());
        tap(item);
        w.settle();
        QVERIFY(!w.drawer());
        QCOMPARE(w.router->location(), location);
        // Tells a push from a replacement, which the location alone cannot do.
        QCOMPARE(w.router->pageCount(), entries);
        // Only leaving the camera leaves scan mode.
        QCOMPARE(w.flow().scanMode(), entry != u"drawerExitCamera"_s);
    }

    void signingOutFromTheDrawer()
    {
        ShellWorld w;
        w.open();
        w.flow().enterScanMode();
        AppDrawer* drawer = w.openDrawer();
        auto* item = drawer->findChild<DrawerItem*>(u"drawerSignOut"_s);
        QCOMPARE(item->title(), u"退出登录"_s);
        // Written as 0xAARRGGBB, so the leading FF makes the tint opaque.
        QCOMPARE(item->tint(), QColor::fromRgba(0xFFE5484D));
        tap(item);
        // Signing out finishes some time after the tap, so the test waits for the stored state and
        // only then checks scan mode.
        QVERIFY(w.waitUntil([&] { return !w.store->read(authProvider).state().isLoggedIn; }));
        QVERIFY(!w.flow().scanMode());
        // The sign-in redirect then shows the sign-in page.
        w.router->refresh();
        QCOMPARE(w.router->location(), u"/login"_s);
    }

    // ---- theme and stored settings -------------------------------------------------------------

    void storedAccentAndWatermarkReturnAfterTheFirstFrame()
    {
        ShellWorld w;
        // Stored as an unsigned 64-bit number: with alpha FF the colour is above the largest
        // signed 32-bit value and would turn negative there.
        w.app->preferences().setJson(QLatin1String(kAccentPreferenceKey), Json(std::uint64_t(kIndigo)));
        w.app->preferences().setJson(u"wm_note"_s, Json("三号采场"));
        // The settings must be in the store before the section opens, because opening it is what
        // leads to their being read.
        QVERIFY(w.app->preferences().sync());
        // Looked at before the event loop has run at all (so not through open(), which settles):
        // until the first frame has passed, both hold their defaults.
        w.router->go(u"/camera"_s);
        CameraShellHost* host = w.host();
        QVERIFY(host);
        QCOMPARE(w.store->read(accentProvider).state(), kDefaultAccentArgb);
        QCOMPARE(host->seed().rgba(), kDefaultAccentArgb);
        QCOMPARE(w.store->read(watermarkSettingsProvider).state().note, QString());
        // Waits for the note alone and then expects the accent at once, so the accent must be
        // restored no later than the watermark settings.
        QVERIFY(w.waitUntil([&] { return w.store->read(watermarkSettingsProvider).state().note == u"三号采场"_s; }));
        QCOMPARE(w.store->read(accentProvider).state(), kIndigo);
        // The host's seed gets a wait of its own, as it follows the accent state and may change a
        // little later.
        QVERIFY(w.waitUntil([&] { return host->seed().rgba() == kIndigo; }));
    }

    void accentChangeRestylesShellAndFrames()
    {
        ShellWorld w;
        w.open();
        // Fetched before the push: once the full-screen frame is the current page, host() returns
        // null.
        CameraShellHost* host = w.host();
        w.router->push(u"/camera/about"_s);
        auto* frame = qobject_cast<CameraPageFrame*>(w.router->currentPage());
        QVERIFY(frame);
        w.settle();
        QCoro::waitFor(w.store->read(accentProvider).select(kPine));
        // The host now lies covered by the frame, yet both must take the new colour, so a later
        // back does not uncover the old one.
        QVERIFY(w.waitUntil([&] { return host->seed().rgba() == kPine && frame->seed().rgba() == kPine; }));
        QCOMPARE(cameraThemeOf(frame->child())->seed.rgba(), kPine);
    }

    // ---- the phone album -----------------------------------------------------------------------

    void returningToTheForegroundReloadsTheAlbum()
    {
        ShellWorld w;
        w.open();
        SystemAlbum& album = CameraServices::of(*w.app).systemAlbum();
        // The signal is emitted by hand, so the platform need not really change state. Going
        // inactive first makes the next activation a return.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        const int before = album.revision();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(album.revision(), before + 1);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); // still active: nothing
        QCOMPARE(album.revision(), before + 1);
        // Hidden counts as being away just like inactive, so the activation that follows reloads
        // once more: two reloads in all.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(album.revision(), before + 2);
        // Once the section is gone, nothing listens.
        QPointer<AppShell> shell = w.shell();
        // Going home drops the section from the stack. The shell may be deleted only when events
        // run, so the test waits for its pointer to clear before it sends the signals again.
        w.router->go(u"/home"_s);
        QTRY_VERIFY(!shell);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(album.revision(), before + 2);
    }
};

VARDELO_TEST_MAIN(CameraShellTest)
#include "camera_shell_test.moc"
