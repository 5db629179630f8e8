// The report page: the category tiles with the emergency banner and the anonymity row, the
// photo box and its limit, the submit (refused without a title, one matter per press, the body
// it sends, what a success and a failure leave), and my matters with their dialog.
#include "support/test_main.h"

#include "dispatch/dispatch_helpers.h"

#include "platform/platform.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace dispatchtest;

namespace {

// Goes through the world's router by path, so the tests see the page as navigation builds it. A
// test that needs a special answer while the page opens has to register it with the fake server
// before calling this.
DispatchReportPage* openReportPage(DispatchWorld& w)
{
    return w.open<DispatchReportPage>(QStringLiteral("/dispatch/report"));
}

// Lists the keys in the order the object iterates them, which lets a test check the order of a
// sent body. It depends on a Json type that keeps insertion order: a sorting one would give
// category, description, is_anonymous, location, photos, title, and the order check in the success
// test would fail.
QStringList bodyKeys(const Json& body)
{
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

// Qt Test runs the private slots one after another. Each of them builds its own DispatchWorld on
// the stack, so no server answers, recorded requests or page state pass from one test to the next,
// and a new test has to set up all it needs.
class DispatchReportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this slot with the test by name, the test's name plus "_data", so the two must
    // be renamed together. It fills the table, and the test then runs once for each row.
    void bannerAndAnonymityFollowTheCategory_data();
    void bannerAndAnonymityFollowTheCategory();
    void switchKeepsItsValueButIsSentOnlyWhereShown();
    void blankTitleIsRefused();
    void successEmptiesTheFormAndShowsMyMatters();
    void failureKeepsEverything();
    void onePressSendsOneMatter();
    void sixPhotosHideTheAddTile();
    void addTileOpensThePhotoPickerForTheRest();
    void myMattersListEmptyAndFailure();
    void myMatterDialogShowsTheCardUntilTheDetailAnswers();
    void myMatterDialogWithoutProgressOrAssignee();
    void accessibleNames();
};

void DispatchReportPageTest::bannerAndAnonymityFollowTheCategory_data()
{
    // The column names and types must match the QFETCH lines of the test, since a mismatch shows
    // up only when the test runs. The plain string literals in the rows below are stored as
    // QString.
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("banner");
    QTest::addColumn<bool>("anonymity");
    // The rows name the category code, then whether the banner shows, then whether the anonymity
    // row shows. No row expects both: emergency alone has the banner, tip_off and sensitive_info
    // alone have the row.
    QTest::newRow("coordination") << "coordination" << false << false;
    QTest::newRow("hazard") << "hazard" << false << false;
    QTest::newRow("dispute") << "dispute" << false << false;
    QTest::newRow("report back") << "report_back" << false << false;
    QTest::newRow("tip-off") << "tip_off" << false << true;
    QTest::newRow("sensitive information") << "sensitive_info" << false << true;
    QTest::newRow("emergency") << "emergency" << true << false;
}

void DispatchReportPageTest::bannerAndAnonymityFollowTheCategory()
{
    QFETCH(QString, category);
    QFETCH(bool, banner);
    QFETCH(bool, anonymity);
    // A fresh world for each row, so every row starts from the form's default category and not
    // from the one the previous row clicked.
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    // QVERIFY returns from the test function when it fails, so the lines below never use a null
    // page.
    QVERIFY(page);
    // The form starts on coordination: neither shows.
    QVERIFY(page->tile("coordination")->isChecked());
    // isVisible() is true only if the parents are shown as well, so the positive checks further
    // down prove that the widget is really on the page and not merely unhidden inside a hidden
    // parent.
    QVERIFY(!page->emergencyBanner()->isVisible());
    QVERIFY(!page->anonymityRow()->isVisible());

    clickOn(page->tile(category));
    QCOMPARE(page->category(), category);
    // Walks through all categories and not just the clicked one, to prove that the choice is
    // exclusive. In the hazard row the loop expects checked for hazard and unchecked for
    // coordination, which was checked at the start.
    for (const DispatchCategory& c : dispatchCategories())
        QCOMPARE(page->tile(c.code)->isChecked(), c.code == category);
    QCOMPARE(page->emergencyBanner()->isVisible(), banner);
    QCOMPARE(page->anonymityRow()->isVisible(), anonymity);
    // Any other category hides the banner again.
    clickOn(page->tile(QStringLiteral("dispute")));
    // This says most in the emergency row, where the banner was up a moment ago. In the dispute
    // row the click lands on the tile that is already chosen, and the banner must simply stay
    // away.
    QVERIFY(!page->emergencyBanner()->isVisible());
}

// Two submits in one world. The first proves that a hidden switch is not sent though it is on; the
// second proves that the value survives a detour through a category without the row.
void DispatchReportPageTest::switchKeepsItsValueButIsSentOnlyWhereShown()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    clickOn(page->tile("tip_off"));
    clickOn(page->anonymitySwitch());
    QVERIFY(page->anonymitySwitch()->isChecked());

    // Coordination hides the row and sends false.
    clickOn(page->tile("coordination"));
    QVERIFY(!page->anonymityRow()->isVisible());
    // The title is needed because a submit with a blank one is refused before anything is sent,
    // and the wait below would then run out.
    page->titleField()->setText(QStringLiteral("需要协调洒水车"));
    clickOn(page->submitButton());
    QVERIFY(w.waitUntil([&] { return w.posts("/dispatch/reports").size() == 1; }));
    // The switch was turned on under tip_off and has not been touched since, so false can only
    // come from the category that is chosen at the moment of the submit.
    QCOMPARE(DispatchWorld::bodyOf(w.posts("/dispatch/reports")[0])["is_anonymous"], Json(false));
    // Success resets the form and moves to tab 1. Without waiting for that, the clicks below could
    // run before the reset, which would then undo them.
    QVERIFY(w.waitUntil([&] { return page->currentTab() == 1; }));

    // A success turns it off; on again, the other category of the two keeps and sends it.
    page->showTab(0);
    clickOn(page->tile("tip_off"));
    QVERIFY(!page->anonymitySwitch()->isChecked());
    clickOn(page->anonymitySwitch());
    // Hazard hides the row in passing, then sensitive_info shows it again. The switch must still
    // be on, although it was set under tip_off.
    clickOn(page->tile("hazard"));
    clickOn(page->tile("sensitive_info"));
    QVERIFY(page->anonymityRow()->isVisible());
    QVERIFY(page->anonymitySwitch()->isChecked());
    page->titleField()->setText(QStringLiteral("外来车辆未登记"));
    clickOn(page->submitButton());
    QVERIFY(w.waitUntil([&] { return w.posts("/dispatch/reports").size() == 2; }));
    // Index 1, because the recorded requests are not cleared between the two submits and the first
    // one is still at index 0.
    QCOMPARE(DispatchWorld::bodyOf(w.posts("/dispatch/reports")[1])["is_anonymous"], Json(true));
}

// Three spaces count as no title. The description is filled in so that the test can see that a
// refusal leaves the rest of the form alone.
void DispatchReportPageTest::blankTitleIsRefused()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    page->titleField()->setText(QStringLiteral("   "));
    page->descriptionField()->setPlainText(QStringLiteral("描述"));
    clickOn(page->submitButton());
    QVERIFY(w.snackReads(QStringLiteral("请填写标题（一句话说清什么事）")));
    // Gives a request that was sent by mistake the time to reach the server. Counting at once
    // could find zero merely because it had not arrived yet.
    w.settle();
    QCOMPARE(w.posts("/dispatch/reports").size(), 0);
    QCOMPARE(page->descriptionField()->toPlainText(), QString("描述"));
    QCOMPARE(page->currentTab(), 0);
}

void DispatchReportPageTest::successEmptiesTheFormAndShowsMyMatters()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    clickOn(page->tile("hazard"));
    page->titleField()->setText(QStringLiteral("  北坡道路积水  "));
    page->descriptionField()->setPlainText(QStringLiteral(" 弯道积水较深 \n"));
    page->locationField()->setText(QStringLiteral(" 2号弯 "));
    page->addPhotos({QStringLiteral("/uploads/a.jpg"), QStringLiteral("/uploads/b.jpg")});
    // Registered before the submit, because success switches to my matters and fetches the list
    // straight away. The third argument of matter() is raw JSON put after the other fields, so it
    // brings its own leading comma.
    w.server.on("GET", api("/dispatch/my-reports"), okJson("[" + matter(9, "pending", R"(,"category":"hazard")") + "]"));
    // Drops what opening the page has sent, so that the requests recorded from here on come from
    // the submit and what follows it.
    w.server.clearRequests();
    clickOn(page->submitButton());
    QVERIFY(w.snackReads(QStringLiteral("已送达生产调度科，可在\"我的上报\"查看处理进度")));
    QCOMPARE(w.currentSnack()->durationMs(), 4000);

    // The body, key by key in the form's order, texts trimmed.
    const QList<FakeRequest> sent = w.posts("/dispatch/reports");
    QCOMPARE(sent.size(), 1);
    // The fields were filled with blanks around the text on purpose: the title loses two spaces on
    // either side, the description a space on either side and its line break, the location one
    // space on either side.
    const Json body = DispatchWorld::bodyOf(sent[0]);
    QCOMPARE(bodyKeys(body), (QStringList{"category", "title", "description", "photos", "location", "is_anonymous"}));
    QCOMPARE(body, jr::parse(R"({"category":"hazard","title":"北坡道路积水","description":"弯道积水较深",)"
                             R"("photos":["/uploads/a.jpg","/uploads/b.jpg"],"location":"2号弯","is_anonymous":false})"));

    // My matters are shown (and fetched afresh); the form is empty but keeps its category.
    QCOMPARE(page->currentTab(), 1);
    // The tab changes before the list has arrived, so the card can be looked for only once the
    // view has left its loading state.
    QVERIFY(w.waitUntil([&] { return page->mineView()->state() == AsyncView::State::Data; }));
    // Cards are named after the matter's id, here 9 from the stubbed answer, which proves that the
    // list was fetched and not filled in from the form.
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("mineCard_9")));
    QVERIFY(page->titleField()->text().isEmpty());
    QVERIFY(page->descriptionField()->toPlainText().isEmpty());
    QVERIFY(page->locationField()->text().isEmpty());
    QVERIFY(page->photos().isEmpty());
    // The caption carries its own count, so it is checked besides the photo list: both have to
    // fall back to zero.
    QCOMPARE(page->photoCaption()->text(), QString("拍照/相册（最多6张，已选0张）"));
    QVERIFY(!page->isSubmitting());
    page->showTab(0);
    QCOMPARE(page->category(), QString("hazard"));
    QVERIFY(page->tile("hazard")->isChecked());
}

// A refused submit must leave the user able to press again without typing anything twice: the
// texts, the photo, the switch, the category and the tab all stay as they were.
void DispatchReportPageTest::failureKeepsEverything()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    w.server.on("POST", api("/dispatch/reports"), FakeResponse::json(R"({"code":400,"msg":"Exception: 标题过长"})"));
    clickOn(page->tile("tip_off"));
    clickOn(page->anonymitySwitch());
    page->titleField()->setText(QStringLiteral("夜班吸烟"));
    page->addPhotos({QStringLiteral("/uploads/a.jpg")});
    clickOn(page->submitButton());
    // The message alone, without the leading "Exception: ".
    QVERIFY(w.snackReads(QStringLiteral("标题过长")));
    QCOMPARE(page->currentTab(), 0);
    QCOMPARE(page->titleField()->text(), QString("夜班吸烟"));
    QCOMPARE(page->photos(), QStringList{"/uploads/a.jpg"});
    QVERIFY(page->anonymitySwitch()->isChecked());
    QCOMPARE(page->category(), QString("tip_off"));
    // The button is disabled and relabelled while a submit runs. Both must be undone on failure,
    // or the user could not try again.
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->submitButton()->text(), QString("提交给生产调度科"));
}

void DispatchReportPageTest::onePressSendsOneMatter()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    // The gate holds the server's answer back until open() is called. This keeps the submit in
    // flight for as long as the test needs to look at the page and press again.
    auto gate = FakeGate::create();
    w.server.on("POST", api("/dispatch/reports"), FakeResponse::json(R"({"code":200,"msg":"ok"})").heldBy(gate));
    page->titleField()->setText(QStringLiteral("积水"));
    clickOn(page->submitButton());
    // Waits until the first request is really out, so that the state checked below is that of a
    // running submit.
    QVERIFY(w.waitUntil([&] { return w.posts("/dispatch/reports").size() == 1; }));
    QVERIFY(!page->submitButton()->isEnabled());
    QCOMPARE(page->submitButton()->text(), QString("提交中..."));
    // The second press is tried by mouse and by keyboard, since Space activates a focused button
    // without any click and a guard on the mouse path alone would miss it.
    clickOn(page->submitButton());
    QTest::keyClick(page->submitButton(), Qt::Key_Space);
    gate->open();
    // The count is taken after the first submit has run to its end, so that a request held back
    // until then would be counted too.
    QVERIFY(w.waitUntil([&] { return page->currentTab() == 1; }));
    QCOMPARE(w.submissions("/dispatch/reports"), 1);
}

void DispatchReportPageTest::sixPhotosHideTheAddTile()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    QVERIFY(page->addPhotoTile()->isVisible());
    QStringList six;
    // Fills the box exactly to its limit with p0 to p5, names that show later which photo has
    // gone.
    for (int i = 0; i < 6; ++i)
        six << QStringLiteral("/uploads/p%1.jpg").arg(i);
    page->addPhotos(six);
    QCOMPARE(page->photoCaption()->text(), QString("拍照/相册（最多6张，已选6张）"));
    QVERIFY(!page->addPhotoTile()->isVisible());

    // The third one's corner takes exactly it out.
    auto* third = page->findChild<QWidget*>(QStringLiteral("photo_2"));
    QVERIFY(third);
    clickOn(third->findChild<QAbstractButton*>(QStringLiteral("removeButton")));
    w.settle();
    // p2 is missing and the others keep their order. With five of six places used, the add tile
    // has to come back.
    QCOMPARE(page->photos(), (QStringList{"/uploads/p0.jpg", "/uploads/p1.jpg", "/uploads/p3.jpg", "/uploads/p4.jpg", "/uploads/p5.jpg"}));
    QCOMPARE(page->photoCaption()->text(), QString("拍照/相册（最多6张，已选5张）"));
    QVERIFY(page->addPhotoTile()->isVisible());
}

void DispatchReportPageTest::addTileOpensThePhotoPickerForTheRest()
{
    DispatchWorld w(QStringLiteral("driver"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pit.jpg"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // A real picture on disk, as the upload has to read it. Saving fails if Qt has no JPEG
    // support, and the test then stops here rather than at a confusing later check.
    QVERIFY(image.save(file));
    // The answer is queued in advance because the picker is a fake: the press on the sheet takes
    // this answer and opens no system dialog.
    w.platform.filePicker.answers << QList<FilePicker::Picked>{FilePicker::Picked{file, QStringLiteral("pit.jpg"), QFileInfo(file).size()}};
    w.server.on("POST", api("/upload/single"),
                FakeResponse::json(R"({"code":200,"msg":"ok","data":{"url":"/uploads/pit.jpg"}})"));
    auto* page = openReportPage(w);
    // Four photos are in before the picker opens, which leaves 6 - 4 = 2 places. That number must
    // appear in the sheet's description.
    page->addPhotos({QStringLiteral("/uploads/a.jpg"), QStringLiteral("/uploads/b.jpg"), QStringLiteral("/uploads/c.jpg"),
                     QStringLiteral("/uploads/d.jpg")});
    // Gives the field the focus first; otherwise the later check that it has lost it would prove
    // nothing.
    page->titleField()->setFocus();
    clickOn(page->addPhotoTile());
    // Photos only, for the two places left; the field gave up the focus.
    OverlayEntry* sheet = w.topEntry();
    QVERIFY(sheet);
    QVERIFY(!page->titleField()->hasFocus());
    QVERIFY(!sheet->findChild<QAbstractButton*>(QStringLiteral("pickVideo")));
    auto* pickPhotos = sheet->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"));
    QCOMPARE(pickPhotos->accessibleDescription(), QString("还可选2张"));
    clickOn(pickPhotos);
    // Four photos and the uploaded one make five. The photo appears under the address the upload
    // answered with, not under its local path, and it goes to the end.
    QVERIFY(w.waitUntil([&] { return page->photos().size() == 5; }));
    QCOMPARE(page->photos().last(), QString("/uploads/pit.jpg"));
}

void DispatchReportPageTest::myMattersListEmptyAndFailure()
{
    DispatchWorld w(QStringLiteral("driver"));
    // The failure is set before the page opens, so that the very first fetch of the tab meets it.
    w.server.on("GET", api("/dispatch/my-reports"), FakeResponse::json(R"({"code":500,"msg":"Exception: 数据库繁忙"})"));
    auto* page = openReportPage(w);
    // Fetched only once the tab is shown; the refresh button belongs to that tab.
    w.settle();
    // Checked after settling, so a fetch begun by merely opening the page would have been counted.
    QCOMPARE(w.gets("/dispatch/my-reports"), 0);
    QVERIFY(!page->refreshButton()->isVisible());
    clickOn(page->findChild<QWidget*>(QStringLiteral("tab_mine")));
    QVERIFY(page->refreshButton()->isVisible());
    QVERIFY(w.waitUntil([&] { return page->mineView()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->mineView()->errorText(), QString("数据库繁忙"));
    // The view's own retry button stays hidden here, because the refresh button beside the list
    // already does that work.
    QVERIFY(!page->mineView()->retryButton()->isVisible());

    // The refresh works after a failure too.
    w.server.on("GET", api("/dispatch/my-reports"), okJson("[]"));
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil([&] { return page->mineView()->state() == AsyncView::State::Data; }));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("mineEmpty"))->isVisible());
    QVERIFY(shownTexts(page->mineView()).contains(QStringLiteral("还没有上报过")));

    // A list: one card per matter in the answer's order, category, title, status.
    w.server.on("GET", api("/dispatch/my-reports"),
                okJson("[" + matter(3, "processing", R"(,"category":"emergency")") + "," + matter(2, "done") + "]"));
    // The key goes to the page and not to the button, so this tests the shortcut and not a second
    // click. It also reloads a list that has already loaded once.
    QTest::keyClick(page, Qt::Key_F5);
    // Waits for the second card of the answer. The ids come as 3, then 2, so sorting by id in
    // ascending order would be noticed below.
    QVERIFY(w.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("mineCard_2")); }));
    QWidget* first = page->mineColumn()->itemAt(0)->widget();
    QCOMPARE(first->objectName(), QString("mineCard_3"));
    QCOMPARE(first->findChild<QWidget*>(QStringLiteral("categoryChip"))->accessibleName(), QString("应急事件"));
    QVERIFY(shownTexts(first).contains(QStringLiteral("处理中")));
    QCOMPARE(page->mineColumn()->itemAt(1)->widget()->objectName(), QString("mineCard_2"));
}

void DispatchReportPageTest::myMatterDialogShowsTheCardUntilTheDetailAnswers()
{
    DispatchWorld w(QStringLiteral("driver"));
    w.server.on("GET", api("/dispatch/my-reports"),
                okJson("[" + matter(5, "pending", R"(,"category":"hazard","description":"卡片描述","location":"北坡","photos":["/a.jpg"])") + "]"));
    // Holds back the detail alone. The list is answered at once, so the dialog can be opened and
    // examined while its detail is still running.
    auto gate = FakeGate::create();
    // Status and description differ from those of the card, so the texts on screen tell which of
    // the two records is being shown.
    w.server.on("GET", api("/dispatch/reports/5"),
                okJson(matter(5, "processing", R"(,"category":"hazard","description":"最新描述","assignee_name":"李四",)"
                                               R"("progress":[{"id":1,"content":"已到场","name":"李四","created_at":"2024-03-05 09:00:00"},)"
                                               R"({"id":2,"content":"已处理","name":"","created_at":"2024-03-05 10:00:00"}])"))
                    .heldBy(gate));
    auto* page = openReportPage(w);
    page->showTab(1);
    QVERIFY(w.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("mineCard_5")); }));
    clickOn(page->findChild<QWidget*>(QStringLiteral("mineCard_5")));
    // The cast yields null if some other overlay is on top, so the check below proves the kind of
    // dialog as well as its presence.
    auto* dialog = qobject_cast<DispatchMineDialog*>(w.topEntry());
    QVERIFY(dialog);
    QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/reports/5") == 1; }));
    // The card's record with the spinner while the detail runs; no photos, no location.
    QStringList texts = shownTexts(dialog);
    QVERIFY(texts.contains(QStringLiteral("隐患 · 待处理")));
    QVERIFY(texts.contains(QStringLiteral("卡片描述")));
    // isVisibleTo() asks whether the spinner would show if the dialog were shown, so the result
    // does not depend on how far the opening has got.
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("detailSpinner"))->isVisibleTo(dialog));
    // The card's record does have a photo and a location, so their absence is a choice of the
    // dialog and not a lack of data.
    QVERIFY(!dialog->findChild<MediaThumbnail*>());
    QVERIFY(!texts.join(QLatin1Char('|')).contains(QStringLiteral("北坡")));

    gate->open();
    QVERIFY(w.waitUntil([&] { return !dialog->isFetchingDetail(); }));
    // A widget handed to deleteLater() remains a child until the event loop gets to it, and the
    // checks below search the children, for instance for a spinner that must be gone.
    w.settle();
    texts = shownTexts(dialog);
    QVERIFY(texts.contains(QStringLiteral("隐患 · 处理中")));
    QVERIFY(texts.contains(QStringLiteral("最新描述")));
    QVERIFY(texts.contains(QStringLiteral("跟进：李四")));
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("detailSpinner")));
    // The lines in the answer's order; a writer without a name is left out.
    const QList<QWidget*> lines = dialog->findChildren<QWidget*>(QStringLiteral("progressLine"));
    // Two entries give two lines. The second entry has an empty name, so it shows one text fewer
    // than the first.
    QCOMPARE(lines.size(), 2);
    QVERIFY(shownTexts(lines[0]).contains(QStringLiteral("李四")));
    QVERIFY(shownTexts(lines[0]).contains(QStringLiteral("已到场")));
    QCOMPARE(shownTexts(lines[1]).size(), 2); // the time and the content
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("noProgress")));

    // Closed with its one action.
    clickOn(dialog->findChild<QPushButton*>(QStringLiteral("closeButton")));
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
}

// The card has neither an assignee nor progress, and the detail is refused, so what the dialog
// shows can come from the card's record alone.
void DispatchReportPageTest::myMatterDialogWithoutProgressOrAssignee()
{
    DispatchWorld w(QStringLiteral("driver"));
    w.server.on("GET", api("/dispatch/my-reports"), okJson("[" + matter(6, "pending", R"(,"description":"卡片描述")") + "]"));
    // The detail fails: the card's record stays, without a message.
    w.server.on("GET", api("/dispatch/reports/6"), FakeResponse::json(R"({"code":404,"msg":"事项不存在"})"));
    auto* page = openReportPage(w);
    page->showTab(1);
    QVERIFY(w.waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("mineCard_6")); }));
    clickOn(page->findChild<QWidget*>(QStringLiteral("mineCard_6")));
    auto* dialog = qobject_cast<DispatchMineDialog*>(w.topEntry());
    QVERIFY(dialog);
    // A refused detail must end the fetching state as well, or the wait would run out and the
    // spinner would never stop.
    QVERIFY(w.waitUntil([&] { return !dialog->isFetchingDetail(); }));
    w.settle();
    const QStringList texts = shownTexts(dialog);
    QVERIFY(texts.contains(QStringLiteral("卡片描述")));
    QVERIFY(texts.contains(QStringLiteral("调度科尚未开始处理")));
    QVERIFY(!texts.join(QLatin1Char('|')).contains(QStringLiteral("跟进：")));
    // Checked last, after settling, so that a message raised late by the refused request would be
    // seen.
    QVERIFY(!w.currentSnack());
}

void DispatchReportPageTest::accessibleNames()
{
    DispatchWorld w(QStringLiteral("driver"));
    auto* page = openReportPage(w);
    // Choosing tip_off gives the first tile a checked state to report and also brings up the row
    // with the anonymity switch.
    clickOn(page->tile("tip_off"));
    // A tile reads as a choice with its state.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(page->tile("tip_off"));
    QCOMPARE(tile->text(QAccessible::Name), QString("举报"));
    QVERIFY(tile->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(page->tile("hazard"))->state().checked);
    QCOMPARE(page->titleField()->accessibleName(), QString("标题（一句话说清什么事）"));
    QCOMPARE(page->descriptionField()->accessibleName(), QString("详细描述"));
    QCOMPARE(page->locationField()->accessibleName(), QString("地点（选填）"));
    QCOMPARE(page->anonymitySwitch()->accessibleName(), QString("匿名上报（姓名显示为\"匿名\"）"));
    QCOMPARE(page->submitButton()->accessibleName(), QString("提交给生产调度科"));
}

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included in this same file,
// after the class, or its meta object would be missing at link time.
VARDELO_TEST_MAIN(DispatchReportPageTest)
#include "dispatch_report_page_test.moc"
