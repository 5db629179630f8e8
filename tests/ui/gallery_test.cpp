/*
 * Builds a fresh gallery window in each test and looks at it from outside, as pixels and as
 * accessibility data. The first test grabs the window, checks chosen pixels and label heights,
 * then pushes overlays onto the window's OverlayHost and saves a picture of each state. The second
 * opens a dialog and a snack bar, flattens the accessibility tree into name and role pairs and
 * looks up an expected list there. The active palette is shared state, so the first test sets it
 * before building and cleanup() puts it back.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "ui/ui_helpers.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>

// Renders the kit offscreen in a dark and a light palette (PNG files in the test output
// folder) and walks its accessibility tree.
class GalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each data row, also after a failed one, so the light row cannot
    // leave its palette to the next test.
    void cleanup() { AppColors::setActive(AppPalette::darkGold()); }
    void rendersInDarkAndLight_data();
    void rendersInDarkAndLight();
    void everyControlHasNameAndRole();
};

namespace {
QImage grabWindow(QWidget* w)
{
    // Pending show and layout events have to run first, or the grab could show the window as it
    // was before the last push.
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

void save(const QImage& image, const QString& name)
{
    const QString path = testsupport::outputDir() + "/" + name + ".png";
    // QVERIFY2 returns from this helper only: a failed write marks the test as failed, but the
    // caller carries on with its next step.
    QVERIFY2(image.save(path), qPrintable(path));
    qInfo().noquote() << "wrote" << path;
}

// Counts the pixels of area whose red, green and blue each differ from colour by at most
// tolerance. With a tolerance of 40, a red of 200 accepts 160 to 240. The area has to lie inside
// the image, since pixelColor() has no valid colour to give outside it.
int countColour(const QImage& img, const QRect& area, const QColor& colour, int tolerance)
{
    int n = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <=: a
    // top of 5 and a height of 10 give rows 5 to 14.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance
                && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}
} // namespace

void GalleryTest::rendersInDarkAndLight_data()
{
    QTest::addColumn<QString>("paletteId");
    QTest::newRow("dark") << "dark_gold";
    QTest::newRow("light") << "light_blue";
}

void GalleryTest::rendersInDarkAndLight()
{
    QFETCH(QString, paletteId);
    AppColors::setActive(AppPalette::byId(paletteId));
    KitGallery g = buildKitGallery();
    // The test owns the window from here on, so a check that returns early still deletes it.
    std::unique_ptr<QMainWindow> owner(g.window);
    const QString suffix = paletteId.startsWith("dark") ? "dark" : "light";

    QImage page = grabWindow(g.window);
    save(page, "kit_gallery_" + suffix);
    QCOMPARE(page.pixelColor(4, page.height() - 4), AppColors::bg()); // page background

    // A card has its surface inside and a shadow below it, darker than the page.
    const auto cards = g.window->findChildren<Card*>();
    QVERIFY(!cards.isEmpty());
    Card* card = cards.first();
    // boxRect() is in the card's own coordinates; mapTo() moves it to the window's, which index
    // the image directly as long as one widget unit is one image pixel.
    const QRect box = card->boxRect().translated(card->mapTo(g.window, QPoint()));
    QCOMPARE(page.pixelColor(box.center().x(), box.bottom() - 3), AppColors::surface());
    // bottom() is the last row of the box, so - 3 lands inside the card and + 2 on the second row
    // beneath it, where the shadow falls.
    const QColor below = page.pixelColor(box.center().x(), box.bottom() + 2);
    QVERIFY2(below.lightness() < AppColors::bg().lightness(),
             qPrintable(below.name() + " under the card"));

    // Chinese text is drawn with glyphs, not boxes: the title of a card covers text pixels.
    auto* title = g.window->findChild<QLabel*>();
    QVERIFY(title);
    QVERIFY(countColour(page, QRect(title->mapTo(g.window, QPoint()), title->size()),
                        AppColors::text(), 40) > 20);
    // Nothing is clipped: each control gets at least the height it asks for.
    for (QWidget* w : g.window->findChildren<QWidget*>()) {
        // Only visible labels get past this filter, which also makes the static_cast in the
        // message below valid.
        if (!w->isVisible() || qobject_cast<QLabel*>(w) == nullptr)
            continue;
        const QSize hint = w->minimumSizeHint();
        QVERIFY2(w->height() >= hint.height(),
                 qPrintable(QString("%1 '%2' is %3 high, needs %4")
                                .arg(w->metaObject()->className(),
                                     static_cast<QLabel*>(w)->text())
                                .arg(w->height())
                                .arg(hint.height())));
    }

    // Overlays: a confirm dialog over the page with a snack bar above the stack.
    auto task = confirmDialog(g.window, QStringLiteral("删除草稿"),
                              QStringLiteral("删除后无法恢复，确定删除这份报修草稿吗？"),
                              {.confirmText = QStringLiteral("删除"), .danger = true});
    showSnackBar(g.window, QStringLiteral("已离线保存，联网后自动补传"),
                 {.actionText = QStringLiteral("查看")});
    save(grabWindow(g.window), "kit_dialog_" + suffix);
    OverlayHost::of(g.window)->clear();

    auto* sheet = new BottomSheet(QStringLiteral("选择车辆"));
    for (const char* plate : {"蒙K·A1234", "蒙K·B5678", "蒙K·C9012"}) {
        auto* b = new QPushButton(QString::fromUtf8(plate));
        b->setProperty("variant", "text");
        sheet->body()->addWidget(b);
    }
    OverlayHost::of(g.window)->push(sheet);
    save(grabWindow(g.window), "kit_sheet_" + suffix);
    OverlayHost::of(g.window)->clear();

    auto* drawer = new SideDrawer(QStringLiteral("Darvenor系统"));
    for (const char* item : {"首页", "我的工单", "车辆档案", "个人中心"}) {
        auto* b = new QPushButton(QString::fromUtf8(item));
        b->setProperty("variant", "text");
        drawer->body()->addWidget(b);
    }
    OverlayHost::of(g.window)->push(drawer);
    auto* full = new FullScreenDialog(QStringLiteral("填写报价"));
    full->body()->addWidget(new QLabel(QStringLiteral("配件清单")));
    full->body()->addStretch(1);
    auto* save1 = new QPushButton(QStringLiteral("保存"));
    save1->setProperty("variant", "text");
    full->setAction(save1);
    OverlayHost::of(g.window)->push(full);
    save(grabWindow(g.window), "kit_fullscreen_" + suffix);
    // Removes the full-screen dialog on top, so that the next picture shows the drawer that was
    // pushed beneath it.
    OverlayHost::of(g.window)->pop();
    save(grabWindow(g.window), "kit_drawer_" + suffix);
    OverlayHost::of(g.window)->clear();
    OverlayHost::of(g.window)->snackBars()->clear();
    // Nobody answers the confirm dialog in this test, so its task is awaited only after the host
    // was cleared; with the dialog still open, waitFor() would keep spinning its event loop.
    QCoro::waitFor(task);
}

namespace {
// Flattens the tree into out in pre-order, each parent before its children. A null interface ends
// its branch, and the depth limit (levels 0 to 40 are recorded) keeps a tree that loops back on
// itself from recursing without end.
void walk(QAccessibleInterface* iface, QList<QPair<QString, QAccessible::Role>>& out, int depth = 0)
{
    if (!iface || depth > 40)
        return;
    out.append({iface->text(QAccessible::Name), iface->role()});
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), out, depth + 1);
}
} // namespace

void GalleryTest::everyControlHasNameAndRole()
{
    KitGallery g = buildKitGallery();
    std::unique_ptr<QMainWindow> owner(g.window);
    // Both overlays have to be open before walk() runs, since the expected list includes their
    // entries.
    auto task = confirmDialog(g.window, QStringLiteral("提交确认"), QStringLiteral("确定提交？"));
    showSnackBar(g.window, QStringLiteral("提交成功"));
    QList<QPair<QString, QAccessible::Role>> found;
    walk(QAccessible::queryAccessibleInterface(g.window), found);

    // Name and role must match as a pair: 故障描述 is looked for once as the card's group and once as
    // the input field. Entries found beyond this list are no error.
    const QList<QPair<QString, QAccessible::Role>> expected{
        {"刷新", QAccessible::Button},
        {"查看全部", QAccessible::Button},
        {"工单信息", QAccessible::StaticText},
        {"故障描述", QAccessible::Grouping},      // titled card
        {"急", QAccessible::StaticText},         // pills
        {"待验收", QAccessible::StaticText},
        {"电气系统", QAccessible::StaticText},
        {"暂无工单", QAccessible::Grouping},      // empty state
        {"状态筛选", QAccessible::Grouping},      // chip row
        {"待审批", QAccessible::RadioButton},     // chips
        {"已完成", QAccessible::RadioButton},
        {"详情", QAccessible::Button},            // gradient button
        {"提交报价", QAccessible::Button},
        {"取消", QAccessible::Button},
        {"故障描述", QAccessible::EditableText},  // field named by its label, without " *"
        {"加急", QAccessible::CheckBox},
        {"自动刷新", QAccessible::CheckBox},
        {"内部维修", QAccessible::RadioButton},
        {"评分", QAccessible::Slider},
        {"上传进度", QAccessible::ProgressBar},
        {"加载中", QAccessible::ProgressBar},     // busy indicator
        {"加载失败: 网络连接超时", QAccessible::StaticText},
        {"重试", QAccessible::Button},
        {"提交确认", QAccessible::Dialog},        // overlay entry
        {"确定提交？", QAccessible::StaticText},
        {"确定", QAccessible::Button},
        {"提交成功", QAccessible::AlertMessage},  // snack bar
    };
    for (const auto& [name, role] : expected)
        QVERIFY2(found.contains(qMakePair(name, role)),
                 qPrintable(QString("no '%1' with role 0x%2").arg(name).arg(int(role), 0, 16)));

    // A drop-down is named by its label (on Linux through the label relation, its own name
    // being its current text).
    auto* combo = g.window->findChild<QComboBox*>();
    QAccessibleInterface* comboIface = QAccessible::queryAccessibleInterface(combo);
    QCOMPARE(comboIface->role(), QAccessible::ComboBox);
    // Each relation is a pair of the other object's interface and the relation's kind, so
    // first().first below is the label that names the drop-down.
    const auto labels = comboIface->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), QString("车辆"));

    // Every button, input and check of the gallery has a name.
    for (const auto& [name, role] : found)
        if (role == QAccessible::Button || role == QAccessible::EditableText
            || role == QAccessible::CheckBox || role == QAccessible::ComboBox)
            QVERIFY2(!name.isEmpty(), qPrintable(QString("unnamed control, role 0x%1").arg(int(role), 0, 16)));
    OverlayHost::of(g.window)->clear();
    QCoro::waitFor(task);
}

VARDELO_TEST_MAIN(GalleryTest)
#include "gallery_test.moc"
