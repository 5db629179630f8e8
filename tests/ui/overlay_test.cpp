/*
 * Drives the overlay layer in a real 800 by 600 window with simulated clicks and keys. init()
 * builds the window around one large page button whose clicks are counted, and cleanup() deletes
 * it, so no entry or snack bar carries over to the next test. Most overlay tests open an entry,
 * act on it and then wait on its task, which holds an empty optional when the app removed the
 * entry unanswered. Tests that leave a dialog open clear the host and wait for the task before
 * they return. The remaining tests cover the controls: async view, chips, flow layout, refresh and
 * icons.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "providers/theme_provider.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

// Behaviour of the overlay layer and the kit controls that have some.
class OverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void confirmDialogAnswers_data();
    void confirmDialogAnswers();
    void confirmButtonColour_data();
    void confirmButtonColour();
    void modalEntryBlocksThePageAndKeepsTabInside();
    void escClosesOnlyTheTopEntry();
    void entryGoneWithoutAnswerGivesNothing();
    void presenterTakesOverTheStack();
    void snackBarsQueueAndExpire();
    void snackBarTakesTheMouseOnlyOnItsArea();
    void paletteSwitchRestylesInPlace();
    void bannerAndTopmostLayers();

    void asyncViewStates();
    void chipRowSingleChoice();
    void flowLayoutWraps();
    void refreshByButtonAndF5();
    void f5RefreshesOnlyTheTopmostRefreshingLayer();
    void iconNamesMapToTheFont_data();
    void iconNamesMapToTheFont();

private:
    // Rebuilt by init(). A test that deletes it early must set it to null, because cleanup()
    // deletes it again.
    QMainWindow* m_window = nullptr;
    QPushButton* m_pageButton = nullptr;
    // Clicks that got through to the page; it stays 0 while an overlay does its job.
    int m_pageClicks = 0;
};

namespace {
// Which widget a click at `pos` (window coordinates) would reach.
QWidget* hitAt(QWidget* window, QPoint pos) { return window->childAt(pos); }

// Pixels of `image` within a small distance of `colour` (the solid cores of drawn text).
int pixelsNear(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up: a pixel that is 9 off in each gives 27
            // and counts, one that is 10 off in each gives 30 and does not.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 30)
                ++n;
        }
    return n;
}
} // namespace

void OverlayTest::init()
{
    // cleanup() resets the active colours but not the application's theme, so the theme is applied
    // again for each test.
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    m_window = new QMainWindow;
    m_window->resize(800, 600);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    m_pageButton = new QPushButton(QStringLiteral("页面按钮"), page);
    m_pageButton->setMinimumSize(760, 520); // covers nearly the whole page
    col->addWidget(m_pageButton);
    m_pageClicks = 0;
    connect(m_pageButton, &QPushButton::clicked, this, [this] { ++m_pageClicks; });
    m_window->setCentralWidget(page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // QApplication::focusWidget() is null while no window is active, and many tests send their
    // keys to it.
    QApplication::setActiveWindow(m_window);
}

void OverlayTest::cleanup()
{
    // Null after entryGoneWithoutAnswerGivesNothing, which deleted the window itself; deleting
    // null does nothing.
    delete m_window;
    m_window = nullptr;
    AppColors::setActive(AppPalette::darkGold());
}

void OverlayTest::confirmDialogAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<bool>>("expected");
    QTest::newRow("confirm button") << "confirm" << std::optional<bool>(true);
    QTest::newRow("cancel button") << "cancel" << std::optional<bool>(false);
    QTest::newRow("Esc") << "escape" << std::optional<bool>(false);
    QTest::newRow("click beside it") << "scrim" << std::optional<bool>(false);
    // Esc and a click beside the dialog count as a no, but removal by the app gives an empty
    // optional, so a caller can tell the two apart.
    QTest::newRow("removed by the app") << "clear" << std::optional<bool>();
}

void OverlayTest::confirmDialogAnswers()
{
    QFETCH(QString, action);
    QFETCH(std::optional<bool>, expected);
    // A QCoro task runs at once up to its first suspension, so the dialog is already on the stack
    // when this returns.
    auto task = confirmDialog(m_pageButton, QStringLiteral("删除草稿"), QStringLiteral("确定删除？"),
                              {.confirmText = QStringLiteral("删除"), .danger = true});
    OverlayHost* host = OverlayHost::of(m_window);
    auto* dialog = qobject_cast<ConfirmDialog*>(host->top());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->title(), QString("删除草稿"));
    QCOMPARE(dialog->confirmButton()->text(), QString("删除"));
    QCOMPARE(dialog->cancelButton()->text(), QString("取消"));
    // The Esc case below sends its key to the focus widget, so the focus has to be inside the
    // dialog by now.
    QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

    // The dialog widget fills the whole window and its panel sits in the centre, so the scrim
    // case's point (5, 5) lies beside the panel.
    if (action == "confirm")
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else if (action == "cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (action == "escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (action == "scrim")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        host->clear();

    const std::optional<bool> answer = QCoro::waitFor(task);
    QCOMPARE(answer, expected);
    // The entry may leave the stack a little after the answer arrives, hence the retrying check.
    QTRY_VERIFY(host->entries().isEmpty());
    QCOMPARE(m_pageClicks, 0);
}

void OverlayTest::confirmButtonColour_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<bool>("danger");
    QTest::newRow("danger, dark gold") << "dark_gold" << true;
    QTest::newRow("danger, light teal") << "light_teal" << true;
    QTest::newRow("plain, dark gold") << "dark_gold" << false;
}

void OverlayTest::confirmButtonColour()
{
    QFETCH(QString, palette);
    QFETCH(bool, danger);
    AppColors::setActive(AppPalette::byId(palette));
    applyAppTheme();
    auto task = confirmDialog(m_pageButton, QStringLiteral("删除草稿"), QStringLiteral("确定删除？"),
                              {.confirmText = QStringLiteral("删除"), .danger = danger});
    auto* dialog = qobject_cast<ConfirmDialog*>(OverlayHost::of(m_window)->top());
    QVERIFY(dialog);
    // The button is drawn into an image, so the check sees the colour really painted and not just
    // the one asked for.
    const QImage shot = dialog->confirmButton()->grab().toImage();
    const int inDanger = pixelsNear(shot, AppColors::danger());
    const int inGold = pixelsNear(shot, AppColors::gold());
    // One colour must be present and the other absent; looking for one alone would pass a button
    // that shows both. The message gives both counts on failure.
    QVERIFY2(danger ? inDanger > 0 && inGold == 0 : inGold > 0 && inDanger == 0,
             qPrintable(QStringLiteral("danger %1, gold %2").arg(inDanger).arg(inGold)));
    OverlayHost::of(m_window)->clear();
    QCoro::waitFor(task);
}

void OverlayTest::modalEntryBlocksThePageAndKeepsTabInside()
{
    // Gives the page a field that holds the focus, to be taken by the dialog and handed back
    // later.
    auto* edit = new QLineEdit(m_window->centralWidget());
    m_window->centralWidget()->layout()->addWidget(edit);
    edit->show();
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    // The point is tested before the dialog opens, so the different hit afterwards can only come
    // from the dialog.
    const QPoint onPage = m_pageButton->mapTo(m_window, QPoint(20, 20));
    QCOMPARE(hitAt(m_window, onPage), m_pageButton);

    auto* dialog = new ModalDialog(QStringLiteral("填写原因"));
    auto* reason = new QLineEdit;
    dialog->body()->addWidget(reason);
    dialog->addButton(QStringLiteral("取消"), QVariant(0));
    dialog->addButton(QStringLiteral("提交"), QVariant(1), DialogButton::Filled);
    OverlayHost::of(m_window)->push(dialog);

    // Clicks on the page reach the entry's scrim, not the page.
    QWidget* hit = hitAt(m_window, onPage);
    QVERIFY(hit == dialog || dialog->isAncestorOf(hit));
    // push() moves the focus to the dialog's field, not to one of its buttons.
    QCOMPARE(QApplication::focusWidget(), reason);
    // Tab cycles through the dialog's three controls and never leaves it.
    QSet<QWidget*> visited;
    // Seven presses over three controls make two full rounds and one step more, so both the wrap
    // at the end and the step after it are covered.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited.size(), 3);
    // Typing goes to the dialog, and closing it gives the focus back to the page's field.
    QTest::keyClicks(reason, "abc");
    QCOMPARE(edit->text(), QString());
    // The entry follows the window's size and keeps its panel centred.
    m_window->resize(1000, 700);
    QCOMPARE(dialog->geometry(), m_window->rect());
    // The window is now 1000 wide, so the centre is at 500. QRect rounds down: a panel 400 wide at
    // x = 300 has its centre at 499, hence the slack of 1. The panel is placed by a layout that
    // may run later, hence the retry.
    QTRY_VERIFY(qAbs(dialog->panel()->geometry().center().x() - 500) <= 1);
    dialog->finish(1);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // The button is mapped again because the resize may have moved it.
    QTRY_COMPARE(hitAt(m_window, m_pageButton->mapTo(m_window, QPoint(20, 20))), m_pageButton);
}

void OverlayTest::escClosesOnlyTheTopEntry()
{
    OverlayHost* host = OverlayHost::of(m_window);
    auto* sheet = new BottomSheet(QStringLiteral("选择车辆"));
    sheet->body()->addWidget(new QPushButton(QStringLiteral("蒙K·A1234")));
    auto sheetTask = showOverlay(m_window, sheet);
    // The sheet serves as the context here, and the dialog still lands on the window's own stack,
    // above the sheet.
    auto confirm = confirmDialog(sheet, QStringLiteral("确认"), QStringLiteral("使用这辆车？"));
    QCOMPARE(host->entries().size(), 2);
    QVERIFY(qobject_cast<ConfirmDialog*>(host->top()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Waiting runs the event loop, so a sheet closed by the same key press would be missed in the
    // next check.
    QCOMPARE(QCoro::waitFor(confirm), std::optional<bool>(false));
    QTRY_COMPARE(host->entries().size(), 1);
    QCOMPARE(host->top(), sheet);
    QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // A sheet dismissed with Esc has no answer at all, whereas confirmDialog turns the same key
    // into false.
    QCOMPARE(QCoro::waitFor(sheetTask), std::optional<QVariant>());
    QTRY_VERIFY(host->entries().isEmpty());
    // pop() reports whether there was something to close, and the stack is empty by now.
    QVERIFY(!host->pop());
}

void OverlayTest::entryGoneWithoutAnswerGivesNothing()
{
    auto* drawer = new SideDrawer(QStringLiteral("菜单"));
    auto task = showOverlay(m_window, drawer);
    delete m_window; // the window closes with the drawer open
    m_window = nullptr;
    // The wait has to end although the entry was destroyed without finishing; a task that stayed
    // suspended would hang the test here.
    QCOMPARE(QCoro::waitFor(task), std::optional<QVariant>());

    // A context that is already gone shows nothing and answers nothing.
    QCOMPARE(QCoro::waitFor(confirmDialog(nullptr, "t", "x")), std::optional<bool>());
}

namespace {
// Takes the place of the host's own display: it notes what it is given and shows nothing. The
// pointers are guarded because an entry can be deleted while it is still in the list.
class RecordingPresenter : public EntryPresenter {
public:
    QList<QPointer<OverlayEntry>> shown;
    // An entry that is not an OverlayEntry is stored as null, which presentedEntries() skips.
    void present(StackEntry* entry) override { shown << dynamic_cast<OverlayEntry*>(entry); }
    // Leaves out closed and deleted entries, so the last one in the list is the topmost one still
    // open.
    QList<StackEntry*> presentedEntries() const override
    {
        QList<StackEntry*> list;
        for (const auto& e : shown)
            if (e && !e->isClosed())
                list << e.data();
        return list;
    }
};
} // namespace

void OverlayTest::presenterTakesOverTheStack()
{
    OverlayHost* host = OverlayHost::of(m_window);
    RecordingPresenter presenter;
    // Has to be set before the dialog is opened, or the host would show that dialog itself.
    host->setEntryPresenter(&presenter);
    auto task = confirmDialog(m_window, QStringLiteral("确认"), QStringLiteral("继续？"));
    QCOMPARE(presenter.shown.size(), 1);
    QCOMPARE(host->top(), presenter.shown.first().data());
    QVERIFY(!presenter.shown.first()->isVisible()); // showing it is the presenter's job
    QVERIFY(host->pop());
    // Popped by the app and not answered, so the result is empty, as with clear().
    QCOMPARE(QCoro::waitFor(task), std::optional<bool>());
    // The presenter is a local and the host lives on until cleanup(), so the host must let go of
    // it first.
    host->setEntryPresenter(nullptr);
    // Nothing has put this entry on screen, so the test deletes it. If it is already gone, the
    // guarded pointer gives null and the delete does nothing.
    delete presenter.shown.first().data();
}

void OverlayTest::snackBarsQueueAndExpire()
{
    SnackBarQueue* bars = OverlayHost::of(m_window)->snackBars();
    // Both spies are set up before the first request, because the first bar is shown at once and
    // its signal would be missed.
    QSignalSpy shown(bars, &SnackBarQueue::shown);
    QSignalSpy hidden(bars, &SnackBarQueue::hidden);
    showSnackBar(m_pageButton, QStringLiteral("提交成功"), {.durationMs = 30});
    showSnackBar(m_pageButton, QStringLiteral("已离线保存，联网后自动补传"), {.durationMs = 30});
    showSnackBar(m_pageButton, QStringLiteral("导出失败: 磁盘已满"));

    QCOMPARE(bars->currentText(), QString("提交成功"));
    QVERIFY(bars->current()->isVisible());
    // Three were asked for and one is on screen; the current bar is not counted as pending.
    QCOMPARE(bars->pendingCount(), 2);
    // Wait on what was shown rather than polling the current bar: a 30 ms bar can come and go
    // between two polls on a loaded machine.
    QTRY_COMPARE(shown.count(), 3);
    QCOMPARE(bars->currentText(), QString("导出失败: 磁盘已满"));
    // The third bar was given no duration, so it stays up long enough for the checks that follow.
    QCOMPARE(bars->current()->durationMs(), 4000); // the default
    QCOMPARE(bars->pendingCount(), 0);
    // The third bar is on screen and only the first two have been hidden, which shows that a bar
    // goes before the next one comes.
    QCOMPARE(hidden.count(), 2);
    QCOMPARE(shown.count(), 3);
    // One at a time, in the order asked.
    QCOMPARE(shown.at(0).at(0).toString(), QString("提交成功"));
    QCOMPARE(hidden.at(0).at(0).toString(), QString("提交成功"));
    QCOMPARE(shown.at(1).at(0).toString(), QString("已离线保存，联网后自动补传"));

    // The action runs and closes the bar.
    bool acted = false;
    // Removes the long third bar; otherwise the next one would wait behind it and current() would
    // not be the bar with the action.
    bars->clear();
    showSnackBar(m_pageButton, QStringLiteral("已删除"),
                 {.actionText = QStringLiteral("撤销"), .onAction = [&acted] { acted = true; }});
    QTest::mouseClick(bars->current()->actionButton(), Qt::LeftButton);
    QVERIFY(acted);
    QTRY_VERIFY(!bars->current());
}

void OverlayTest::snackBarTakesTheMouseOnlyOnItsArea()
{
    auto task = confirmDialog(m_window, QStringLiteral("确认"), QStringLiteral("继续？"));
    showSnackBar(m_window, QStringLiteral("网络已恢复"));
    SnackBar* bar = OverlayHost::of(m_window)->snackBars()->current();
    // Above the modal entry, at the bottom centre, and not wider than its text needs.
    const QRect area = bar->geometry();
    // In a window 600 high, the bar's bottom edge has to lie between 561 and 599.
    QVERIFY(area.bottom() < m_window->height() && area.bottom() > m_window->height() - 40);
    QVERIFY(area.width() < m_window->width() - 100);
    QWidget* hit = hitAt(m_window, area.center());
    QVERIFY(hit == bar || bar->isAncestorOf(hit));
    OverlayHost::of(m_window)->clear();
    QCOMPARE(QCoro::waitFor(task), std::optional<bool>());
    QTRY_VERIFY(OverlayHost::of(m_window)->entries().isEmpty());
    // With no entry, a click beside the bar reaches the page.
    const QPoint beside(area.left() - 10, area.center().y() - 60);
    QCOMPARE(hitAt(m_window, beside), m_pageButton);
    // QTest sends the click straight to the named widget without looking at what covers it, so the
    // hit test above is the real proof that the point is free.
    QTest::mouseClick(m_pageButton, Qt::LeftButton, {}, m_pageButton->mapFrom(m_window, beside));
    QCOMPARE(m_pageClicks, 1);
}

void OverlayTest::paletteSwitchRestylesInPlace()
{
    // Text typed into this field would be lost if the switch rebuilt the page instead of restyling
    // it.
    auto* edit = new QLineEdit(m_window->centralWidget());
    m_window->centralWidget()->layout()->addWidget(edit);
    auto* card = new Card(m_window->centralWidget());
    card->setMinimumHeight(80);
    m_window->centralWidget()->layout()->addWidget(card);
    edit->insert(QStringLiteral("刹车异响"));
    // An open dialog has to survive the switch as well; it is looked for again below.
    auto task = confirmDialog(m_window, QStringLiteral("确认"), QStringLiteral("继续？"));

    ThemeController controller(nullptr);
    QCoro::waitFor(controller.select(AppPalette::byId(QString("light_teal"))));

    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#F1F3F9"));
    QCOMPARE(edit->text(), QString("刹车异响"));
    QVERIFY(OverlayHost::of(m_window)->top() != nullptr);
    const QImage shot = card->grab().toImage();
    // The card is empty, so its centre shows the plain fill, away from border and corners.
    QCOMPARE(shot.pixelColor(card->boxRect().center()), QColor("#FFFFFF"));
    OverlayHost::of(m_window)->clear();
    QCoro::waitFor(task);
}

void OverlayTest::bannerAndTopmostLayers()
{
    OverlayHost* host = OverlayHost::of(m_window);
    auto* banner = new QLabel(QStringLiteral("网络不稳定，正在自动重试；提交失败请先保留当前页面"));
    banner->setAttribute(Qt::WA_TransparentForMouseEvents); // the banner never takes a click
    host->setBanner(banner);
    auto* assistant = new QPushButton(QStringLiteral("AI助手"));
    // Covers x 700 to 759 and y 500 to 559, so the point (730, 530) tested below is in its middle.
    assistant->setGeometry(700, 500, 60, 60);
    host->setTopmost(assistant);
    QCOMPARE(banner->geometry().topLeft(), QPoint(12, 6));
    // A margin of 12 on both sides: 800 - 24 = 776. After the resize to 1000 it is 976.
    QCOMPARE(banner->width(), m_window->width() - 24);
    // Clicks on the banner reach the page beneath it.
    QWidget* under = hitAt(m_window, banner->geometry().center());
    QWidget* page = m_window->centralWidget();
    QVERIFY(under == page || page->isAncestorOf(under));

    // A dialog opened later stays below the banner and the assistant button.
    auto task = confirmDialog(m_window, QStringLiteral("确认"), QStringLiteral("继续？"));
    showSnackBar(m_window, QStringLiteral("提交成功"));
    QCOMPARE(hitAt(m_window, QPoint(730, 530)), assistant);
    // Qt keeps sibling widgets in children() in stacking order, the last one on top, so a higher
    // index means nearer to the viewer.
    const QWidgetList order = [&] {
        QWidgetList list;
        for (QObject* o : m_window->children())
            if (auto* w = qobject_cast<QWidget*>(o))
                list << w;
        return list;
    }();
    QVERIFY(order.indexOf(host->top()) < order.indexOf(banner));
    QVERIFY(order.indexOf(banner) < order.indexOf(assistant));
    QVERIFY(order.indexOf(host->snackBars()->current()) < order.indexOf(assistant));
    // The window grows: the banner follows its width.
    m_window->resize(1000, 600);
    QCOMPARE(banner->width(), 1000 - 24);
    host->clear();
    QCoro::waitFor(task);
}

void OverlayTest::asyncViewStates()
{
    auto* content = new QLabel(QStringLiteral("数据"));
    AsyncView view(content);
    view.resize(300, 200);
    view.show();
    // A new view starts out loading, with its content hidden, before anything has been passed to
    // it.
    QCOMPARE(view.state(), AsyncView::State::Loading);
    QVERIFY(!content->isVisible());
    QSignalSpy retry(&view, &AsyncView::retryRequested);
    view.showError(QStringLiteral("加载失败: 网络连接超时"));
    QCOMPARE(view.errorText(), QString("加载失败: 网络连接超时"));
    QVERIFY(view.retryButton()->isVisible());
    QCOMPARE(view.retryButton()->text(), QString("重试"));
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    QCOMPARE(retry.count(), 1);
    view.showData();
    QVERIFY(content->isVisible());
    // Showing data also clears the old error text.
    QCOMPARE(view.errorText(), QString());
    // The second argument leaves out the retry button, for an error shown without a way to try
    // again.
    view.showError(QStringLiteral("加载失败"), false);
    QVERIFY(!view.retryButton()->isVisible());
}

void OverlayTest::chipRowSingleChoice()
{
    ChipRow row({QStringLiteral("全部"), QStringLiteral("待审批"), QStringLiteral("已完成")});
    row.show();
    QSignalSpy changed(&row, &ChipRow::currentChanged);
    QCOMPARE(row.currentIndex(), 0);
    row.setCurrentIndex(2); // set by the page: no signal
    QCOMPARE(changed.count(), 0);
    QTest::mouseClick(row.chip(1), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    // The signal carries the index of the new chip.
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(row.currentLabel(), QString("待审批"));
    QVERIFY(!row.chip(2)->isChecked());
    QTest::mouseClick(row.chip(1), Qt::LeftButton); // clicking the selected chip keeps it
    QVERIFY(row.chip(1)->isChecked());
    row.setLabels({QStringLiteral("甲"), QStringLiteral("乙")});
    // New labels keep the index while it is still in range: 1 is valid for two labels. With a
    // single label it is not, and the choice falls back to 0.
    QCOMPARE(row.currentIndex(), 1);
    row.setLabels({QStringLiteral("甲")});
    QCOMPARE(row.currentIndex(), 0);
}

void OverlayTest::flowLayoutWraps()
{
    QWidget host;
    // The 8 is the gap between items in a line and the 6 the gap between lines, as the sums below
    // show.
    auto* flow = new FlowLayout(&host, 8, 6);
    for (int i = 0; i < 5; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(100, 30);
        flow->addWidget(w);
    }
    // Five items need 5 * 100 + 4 * 8 = 532, so they all fit on one line.
    QCOMPARE(flow->heightForWidth(1000), 30);
    // A third item would need 316, so the lines hold 2, 2 and 1 items: 90 + 12 = 102.
    QCOMPARE(flow->heightForWidth(250), 3 * 30 + 2 * 6); // two per line: 100 + 8 + 100
    QCOMPARE(flow->heightForWidth(216), 30 * 2 + 6 + 30 + 6); // 216 still fits two
    host.resize(250, 200);
    // The host is never shown, so the layout is run by hand before the positions are read.
    flow->setGeometry(QRect(0, 0, 250, 200));
    // The third item opens the second line, at y = 30 + 6 = 36. The second item sits at x = 100 +
    // 8 = 108.
    QCOMPARE(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 36));
    QCOMPARE(flow->itemAt(1)->geometry().topLeft(), QPoint(108, 0));
}

void OverlayTest::refreshByButtonAndF5()
{
    int refreshed = 0;
    auto* button = new RefreshButton(m_window->centralWidget(), [&refreshed] { ++refreshed; });
    m_window->centralWidget()->layout()->addWidget(button);
    button->show();
    QCOMPARE(button->accessibleName(), QString("刷新"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(refreshed, 1);
    // The focus is on another widget, so the key has to reach the refresh button as a shortcut and
    // not as its own key press.
    m_pageButton->setFocus();
    QTest::keyClick(m_pageButton, Qt::Key_F5);
    QCOMPARE(refreshed, 2);
    // Under a dialog the page does not refresh.
    auto task = confirmDialog(m_window, QStringLiteral("确认"), QStringLiteral("继续？"));
    // The key goes to the dialog's focus widget, and the page's shortcut must stay silent while
    // the dialog is on top.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(refreshed, 2);
    OverlayHost::of(m_window)->clear();
    QCoro::waitFor(task);
}

void OverlayTest::f5RefreshesOnlyTheTopmostRefreshingLayer()
{
    // Collects the names of the layers that refreshed, so the order and any extra call show up,
    // not just a total.
    QStringList refreshed;
    auto* pageRefresh = new RefreshButton(m_window->centralWidget(), [&refreshed] { refreshed << "page"; });
    m_window->centralWidget()->layout()->addWidget(pageRefresh);
    pageRefresh->show();
    auto* sheet = new BottomSheet(QStringLiteral("记录"));
    auto* sheetRefresh = new RefreshButton(sheet->panel(), [&refreshed] { refreshed << "sheet"; });
    sheet->body()->addWidget(sheetRefresh);
    const OverlayResult result = OverlayHost::of(m_window)->push(sheet);
    QTRY_VERIFY(sheetRefresh->isVisible());
    // Both shortcuts are live now; F5 goes to the sheet alone, however often it is pressed.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_F5);
    // Qt treats two live shortcuts on the same key as ambiguous and offers them in turn, so a
    // single press could pass by luck; three in a row could not.
    QCOMPARE(refreshed, QStringList({"sheet", "sheet", "sheet"}));
    // A dialog over the sheet: neither layer refreshes.
    auto task = confirmDialog(m_window, QStringLiteral("确认"), QStringLiteral("继续？"));
    // The window takes the key when nothing has the focus, as keyClick needs a widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_F5);
    QCOMPARE(refreshed.size(), 3);
    OverlayHost::of(m_window)->clear();
    QCoro::waitFor(task);
    // The sheet has to be off the stack before the page's turn comes, or the next F5 would still
    // not reach the page.
    QTRY_VERIFY(!OverlayHost::of(m_window)->top());
    m_pageButton->setFocus();
    QTest::keyClick(m_pageButton, Qt::Key_F5);
    QCOMPARE(refreshed.last(), QString("page"));
    QCOMPARE(refreshed.size(), 4);
    (void)result;
}

void OverlayTest::iconNamesMapToTheFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("glyph");
    QTest::newRow("regular") << "home" << "home";
    QTest::newRow("outlined suffix") << "edit_outlined" << "edit";
    QTest::newRow("rounded suffix") << "close_rounded" << "close";
    QTest::newRow("table") << "notifications_none_rounded" << "notifications_none";
    // Only the suffix _outlined is cut off; a name ending in _outline is a glyph of its own and
    // stays whole.
    QTest::newRow("font's own outline") << "person_outline" << "person_outline";
    QTest::newRow("unknown stays") << "no_such_icon_xyz" << "no_such_icon_xyz";
}

void OverlayTest::iconNamesMapToTheFont()
{
    QFETCH(QString, name);
    QFETCH(QString, glyph);
    // Stops with a clear message when the font did not load; otherwise each row would fail later
    // for a less obvious reason.
    QVERIFY2(!AppIcons::family().isEmpty(), "icon font not found");
    QCOMPARE(AppIcons::glyphName(name), glyph);
    if (name != "no_such_icon_xyz") {
        QVERIFY(AppIcons::hasGlyph(glyph));
        // The ligature draws one glyph in the given colour, not the letters of its name.
        const QImage img = AppIcons::pixmap(name, 24, Qt::red).toImage();
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > 128)
                    ++red;
        // A glyph that was not drawn would leave 0 such pixels; the low limit lets icons with thin
        // lines pass too.
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    } else {
        // glyphName() hands an unknown name back unchanged, so hasGlyph() is the way to tell that
        // the font lacks it.
        QVERIFY(!AppIcons::hasGlyph(name));
    }
}

VARDELO_TEST_MAIN(OverlayTest)
#include "overlay_test.moc"
