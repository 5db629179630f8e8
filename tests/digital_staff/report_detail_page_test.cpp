// The report detail: what stands below the report by its status, the body's order (the anomaly
// section replaces the text and the folded groups), the data snapshot, approve and regenerate
// with their busy flags, the reject dialog, the invalidations that outlive a closed page or
// dialog, and a failed read that offers "重试" and is fetched again when the page opens.
#include "digital_staff/digital_staff_helpers.h"

#include "pages/digital_staff/report_content_views.h"
#include "widgets/ui/expansion_tile.h"
#include "widgets/ui/tap_card.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

using namespace reporttest;

namespace {

// Flattens the footer into one string so a test can compare it in a single step. The order is
// fixed here: reject reason, approval line, then the approve, reject and regenerate buttons,
// joined with "|". A rejected report gives "驳回原因：加油量有误|🔄 重新生成". Parts the page does not have are
// left out.
QString footerText(ReportDetailPage* page)
{
    // A hidden footer reads as empty text, whatever widgets it may still hold. The row "other
    // status" relies on this.
    if (!page->footer()->isVisible())
        return {};
    QStringList out;
    if (auto* reason = page->footer()->findChild<QLabel*>("rejectReasonText"))
        out << reason->text();
    if (auto* line = page->footer()->findChild<QLabel*>("approvedLine"))
        out << line->text();
    if (page->approveButton())
        out << page->approveButton()->text();
    if (page->rejectButton())
        out << page->rejectButton()->text();
    if (page->regenerateButton())
        out << page->regenerateButton()->text();
    return out.join(u'|');
}

// A missing button counts as not enabled, so a check through this helper fails cleanly where a
// direct call would go through a null pointer.
bool enabled(QPushButton* button)
{
    return button && button->isEnabled();
}

// Ignores the debug lines of a data text that is no JSON.
void expectUnreadableData(bool snapshot)
{
    // Must run before the page is opened. QtTest matches one ignored message to one logged line,
    // and a message that never comes fails the test, so these calls also prove that the figures
    // and the list were really tried and given up.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[DigitalStaff\\] 解析指标失败: ")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[DigitalStaff\\] 解析列表失败: ")));
    // The third line belongs to the snapshot. For an empty data text there is no snapshot to read,
    // so expecting this line there would fail the test.
    if (snapshot)
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[DigitalStaff\\] 解析报告数据失败: ")));
}

// Holds rule groups and a folded group at once, so the test can tell that the former push the
// latter out. "总工时" is the one figure that becomes a metric tile.
const char* const kGroups = R"({"groups":[{"rule":"保养超期","severity":"action","items":["- ⚠️ 演A·00001"]}],)"
                            R"("folded":[{"rule":"点检","count":1,"items":["a"]}],"总工时":3})";
// One of the two items carries the "- ⚠️ " lead and the other is plain; both must come out as bare
// text, "a" and "b".
const char* const kFolded = R"({"总工时":12.0,"folded":[{"rule":"点检","count":2,"items":["- ⚠️ a","b"]}]})";

// The draft report 5 open with its reject dialog.
ReportRejectDialog* openRejectDialog(ReportWorld& w)
{
    // Returns null when the page does not open, when the report offers no reject button, or when
    // something other than the reject dialog is on top. Callers check the result before using it.
    ReportDetailPage* page = w.openReport(5);
    if (!page || !page->rejectButton())
        return nullptr;
    QTest::mouseClick(page->rejectButton(), Qt::LeftButton);
    return qobject_cast<ReportRejectDialog*>(w.topEntry());
}

} // namespace

// Every test builds its own ReportWorld, so served answers and request counts never carry over
// from one to the next. QtTest runs a slot once for each row of the slot with the same name and
// "_data" behind it.
class ReportDetailPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void footerByStatus_data();
    void footerByStatus();
    void bodyOrder_data();
    void bodyOrder();
    void leadingTitleIsNotShownAgain();
    void snapshot_data();
    void snapshot();
    void numberTooLargeLeavesTheReportApprovable();
    void approveAndRegenerate_data();
    void approveAndRegenerate();
    void failedActionLeavesTheReportAsItWas_data();
    void failedActionLeavesTheReportAsItWas();
    void rejectIgnoresABlankReason_data();
    void rejectIgnoresABlankReason();
    void rejectSendsTheTrimmedReason();
    void refusedRejectKeepsTheDialogOpen();
    void rejectHoldsEveryWayOutWhileItRuns();
    void rejectDialogClosesOnAnOutsideClick();
    void actionsInvalidateAfterTheirPageCloses_data();
    void actionsInvalidateAfterTheirPageCloses();
    void failureShowsTheMessageWithRetry();
    void openingAgainFetchesAFailedReport();
};

// "more" is a JSON object laid over a draft report, and "footer" is the text footerText must give.
// An empty expectation also means that the footer is hidden.
void ReportDetailPageTest::footerByStatus_data()
{
    QTest::addColumn<QByteArray>("more");
    QTest::addColumn<QString>("footer");
    // A missing reason still shows its label, with nothing after the colon. A missing approval
    // time likewise leaves "已审批发布 · " with its trailing separator.
    QTest::newRow("rejected without reason") << QByteArray(R"({"status":"rejected"})") << "驳回原因：|🔄 重新生成";
    QTest::newRow("rejected") << QByteArray(R"({"status":"rejected","reject_reason":"加油量有误"})")
                              << "驳回原因：加油量有误|🔄 重新生成";
    QTest::newRow("approved without time") << QByteArray(R"({"status":"approved"})") << "已审批发布 · ";
    // The seconds are cut: "2026-03-20 08:05:00" is shown as "2026-03-20 08:05".
    QTest::newRow("approved") << QByteArray(R"({"status":"approved","approved_at":"2026-03-20 08:05:00"})")
                              << "已审批发布 · 2026-03-20 08:05";
    QTest::newRow("draft") << QByteArray(R"({"status":"draft"})") << "✅ 通过|❌ 驳回";
    QTest::newRow("status absent reads as draft") << QByteArray(R"({"status":null})") << "✅ 通过|❌ 驳回";
    QTest::newRow("other status") << QByteArray(R"({"status":"archived"})") << "";
}

void ReportDetailPageTest::footerByStatus()
{
    QFETCH(QByteArray, more);
    QFETCH(QString, footer);
    Json r = report(5, "draft");
    // Kept in a named variable because items() only refers to the object it walks; a temporary
    // could be gone before the loop starts.
    const Json changes = jr::parse(more);
    for (const auto& [key, value] : changes.items())
        r[key] = value;
    // The world takes the finished record, so all the changes have to be made before this line.
    ReportWorld w(Json::array({r}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    QCOMPARE(footerText(page), footer);
    QCOMPARE(page->footer()->isVisible(), !footer.isEmpty());
    // A button the status does not offer is null and passes. Those that exist must be ready for
    // use, as no action is running.
    for (QPushButton* b : {page->approveButton(), page->rejectButton(), page->regenerateButton()})
        QVERIFY(!b || b->isEnabled());
}

void ReportDetailPageTest::bodyOrder_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("anomaly");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("folded");
    QTest::newRow("rule groups replace the text and the folded groups") << QByteArray(kGroups) << true << 1 << 0;
    QTest::newRow("text and folded groups") << QByteArray(kFolded) << false << 1 << 1;
    // A key that is no known figure gives no tile, yet the text and the snapshot are still there.
    QTest::newRow("no figures") << QByteArray(R"({"维修费合计":1})") << false << 0 << 0;
}

void ReportDetailPageTest::bodyOrder()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, anomaly);
    QFETCH(int, tiles);
    QFETCH(int, folded);
    // The data goes in as a text holding JSON, not as a nested object, because data_json is read
    // as a text and parsed by the client.
    ReportWorld w(Json::array({report(5, "draft", {{"content", "正文 **要点**"}, {"data_json", data.toStdString()}})}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    QWidget* content = page->content();
    QCOMPARE(content->findChild<QLabel*>("reportDetailTitle")->text(), QString("报告5"));
    QCOMPARE(content->findChild<QLabel*>("reportDetailMeta")->text(), QString("日报 · 2026-03-19 · 待审批"));
    // These two checks together demand exactly one kind of body: the anomaly section or the text,
    // never both and never neither.
    QCOMPARE(content->findChild<QWidget*>("anomalySection") != nullptr, anomaly);
    QCOMPARE(content->findChild<MarkdownLite*>() != nullptr, !anomaly);
    QCOMPARE(content->findChildren<QWidget*>("metricTile").size(), tiles);
    QCOMPARE(content->findChildren<ExpansionTile*>(QRegularExpression("^foldedTile_")).size(), folded);
    // In the column: title, meta, divider, then the tiles before the body, the snapshot last.
    QList<QWidget*> order;
    // Direct children come in the order they were added to the column. Searching deeper would mix
    // in the labels inside the tiles and make the positions below meaningless.
    for (QWidget* w2 : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        order << w2;
    QCOMPARE(order.last(), page->snapshotTile());
    // The row without figures may have no metrics block, and then there is no order to compare.
    if (auto* metrics = content->findChild<QWidget*>("reportMetrics")) {
        QWidget* body = anomaly ? content->findChild<QWidget*>("anomalySection") : content->findChild<MarkdownLite*>();
        // Positions mean something only once the column is shown and laid out, so a hidden column
        // passes here and the child order on the next line decides.
        QVERIFY(metrics->y() < body->y() || !content->isVisible());
        // A body that is not a direct child of the column has index -1, and this check then fails.
        QVERIFY(order.indexOf(metrics) < order.indexOf(body));
    }
    if (folded) {
        auto* tile = content->findChild<ExpansionTile*>("foldedTile_0");
        QVERIFY(!tile->isExpanded());
        // The number comes from the group's "count" of 2.
        QCOMPARE(tile->header()->accessibleName(), QString("【点检】另有 2 条已折叠"));
        // Qt keeps this interface in its own cache, so it is not deleted here. state() is asked
        // again after the click, which shows that assistive tools see the tile open as well.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tile->header());
        QVERIFY(iface->state().expandable && iface->state().collapsed && !iface->state().expanded);
        QTest::mouseClick(tile->header(), Qt::LeftButton);
        QVERIFY(tile->isExpanded());
        QVERIFY(iface->state().expanded);
        QStringList items;
        for (QLabel* item : tile->bodyWidget()->findChildren<QLabel*>("reportItem"))
            items << item->accessibleName();
        QCOMPARE(items, (QStringList{"a", "b"}));
    }
}

void ReportDetailPageTest::leadingTitleIsNotShownAgain()
{
    // The first heading repeats the report's title and must be dropped, while the second has to
    // survive. That tells "skip the repeated title" apart from "skip the first two headings" or
    // "show them all".
    ReportWorld w(Json::array({report(5, "draft", {{"title", "生产日报"}, {"content", "## 生产日报\n## 概况\n正文"}})}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    QStringList headings;
    for (QWidget* heading : page->content()->findChildren<QWidget*>("mdHeading"))
        headings << heading->findChild<QLabel*>()->text();
    QCOMPARE(headings, QStringList{"概况"});
}

void ReportDetailPageTest::snapshot_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("shown"); // "none": no tile
    QTest::addColumn<bool>("readable");
    QTest::newRow("empty text: no tile") << "" << "none" << false;
    // The text is indented by two blanks and the keys stay in the order sent, not sorted. 12.0
    // keeps its decimal, so the snapshot shows the figure as the server wrote it.
    QTest::newRow("pretty, keys in order") << R"({"总工时":12.0,"a":[1]})"
                                           << "{\n  \"总工时\": 12.0,\n  \"a\": [\n    1\n  ]\n}" << true;
    QTest::newRow("no JSON shows raw") << "总工时=12" << "总工时=12" << false;
    // Too large for a double: shown as sent, and the report stays usable.
    QTest::newRow("a number too large to hold shows raw") << R"({"总工时": 1e400})" << R"({"总工时": 1e400})" << false;
}

void ReportDetailPageTest::snapshot()
{
    QFETCH(QString, data);
    QFETCH(QString, shown);
    QFETCH(bool, readable);
    // "none" stands for an empty data text: two debug lines are expected then, and three for a
    // text that is there but cannot be parsed.
    if (!readable)
        expectUnreadableData(shown != u"none");
    ReportWorld w(Json::array({report(5, "approved", {{"data_json", data.toStdString()}})}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    ExpansionTile* tile = page->snapshotTile();
    if (shown == u"none") {
        QVERIFY(!tile);
        return;
    }
    QVERIFY(tile);
    QCOMPARE(tile->header()->accessibleName(), QString("数字出处（数据快照）"));
    QVERIFY(!tile->isExpanded());
    // The body exists before the first click but is hidden; the click below has to show it.
    QVERIFY(!tile->bodyWidget()->isVisible());
    QTest::mouseClick(tile->header(), Qt::LeftButton);
    QVERIFY(tile->bodyWidget()->isVisible());
    QCOMPARE(tile->findChild<QLabel*>("snapshotText")->accessibleName(), shown);
}

// The number 1e400 is beyond what a double can hold, about 1.8e308. Losing the figures must not
// cost the user the report's text or the approval, so a draft is used here to have the button.
void ReportDetailPageTest::numberTooLargeLeavesTheReportApprovable()
{
    expectUnreadableData(true);
    ReportWorld w(Json::array({report(5, "draft", {{"content", "正文"}, {"data_json", R"({"总工时": 1e400})"}})}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    QVERIFY(page->content()->findChild<MarkdownLite*>());
    QVERIFY(page->approveButton() && page->approveButton()->isEnabled());
    QVERIFY(page->snapshotTile());
}

// Each row gives the starting status that offers the button, the path segment of the request, the
// message on success and the footer after the second read.
void ReportDetailPageTest::approveAndRegenerate_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("after"); // the footer once the report is read again
    QTest::newRow("approve") << "draft" << "approve" << "已审批发布，摘要已推企业微信" << "已审批发布 · 2026-03-20 09:00";
    QTest::newRow("regenerate") << "rejected" << "regenerate" << "已重新生成，请重新审批" << "✅ 通过|❌ 驳回";
}

void ReportDetailPageTest::approveAndRegenerate()
{
    QFETCH(QString, status);
    QFETCH(QString, action);
    QFETCH(QString, snack);
    QFETCH(QString, after);
    ReportWorld w(Json::array({report(5, status.toUtf8().constData())}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    // The gate holds the answer back. Without it the request could finish before the busy state is
    // looked at.
    const auto gate = FakeGate::create();
    w.server.on("POST", "/api/digital-staff/reports/5/" + action,
                FakeResponse::json(R"({"code":200})").heldBy(gate));
    const bool approving = action == u"approve";
    QPushButton* button = approving ? page->approveButton() : page->regenerateButton();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.posts(5, action.toLatin1().constData()) == 1; }));
    // Busy: the buttons wait, a second tap sends nothing.
    QVERIFY(!button->isEnabled());
    // Rejecting is locked too while the approval runs, so two opposite decisions cannot be sent
    // for one report.
    if (approving)
        QVERIFY(!page->rejectButton()->isEnabled());
    // click() does nothing on a disabled button. The count of one request further down confirms
    // that nothing was sent twice.
    button->click();
    QCOMPARE(approving ? page->isApproving() : page->isRegenerating(), true);

    // Has to be in place before the gate opens, because success makes the page read the report
    // again at once. The regenerated draft carries an approved_at as well, and the footer must go
    // by the status and not show it.
    w.serveReport(report(5, approving ? "approved" : "draft", {{"approved_at", "2026-03-20 09:00:00"}}));
    gate->open();
    QVERIFY(w.snackReads(snack));
    QVERIFY(w.waitUntil([&] { return footerText(page) == after; }));
    QCOMPARE(w.posts(5, action.toLatin1().constData()), 1);
    // One read for opening the page and one after the action.
    QCOMPARE(w.reportReads(5), 2);
    QCOMPARE(w.listReads(), 0); // nobody watches the list: it is dropped, not fetched
    QVERIFY(!page->isApproving() && !page->isRegenerating());
}

// The expected message is the server's own where it sends one, a fixed text where it does not, and
// it appears without a leading "Exception: ".
void ReportDetailPageTest::failedActionLeavesTheReportAsItWas_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack");
    QTest::newRow("approve refused") << "draft" << "approve" << QByteArray(R"({"code":400,"msg":"报告已被他人处理"})")
                                     << "报告已被他人处理";
    QTest::newRow("approve without msg") << "draft" << "approve" << QByteArray(R"({"code":500})") << "审批失败";
    QTest::newRow("regenerate refused") << "rejected" << "regenerate"
                                        << QByteArray(R"({"code":500,"msg":"Exception: 生成超时"})") << "生成超时";
}

void ReportDetailPageTest::failedActionLeavesTheReportAsItWas()
{
    QFETCH(QString, status);
    QFETCH(QString, action);
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    ReportWorld w(Json::array({report(5, status.toUtf8().constData())}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    const QString before = footerText(page);
    // The answer is not held back here, as the test looks at the state after the failure and not
    // at the busy phase.
    w.server.on("POST", "/api/digital-staff/reports/5/" + action, FakeResponse::json(answer));
    QTest::mouseClick(action == u"approve" ? page->approveButton() : page->regenerateButton(), Qt::LeftButton);
    QVERIFY(w.snackReads(snack));
    // Gives an unwanted second read the time to happen; without the pause the count below could
    // pass too early.
    w.settle();
    QCOMPARE(footerText(page), before);
    if (action == u"approve")
        QVERIFY(enabled(page->approveButton()) && enabled(page->rejectButton()));
    else
        QVERIFY(enabled(page->regenerateButton()));
    // Only the opening read: a refused action changed nothing on the server, so the report is not
    // fetched again.
    QCOMPARE(w.reportReads(5), 1);
}

void ReportDetailPageTest::rejectIgnoresABlankReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
}

void ReportDetailPageTest::rejectIgnoresABlankReason()
{
    QFETCH(QString, reason);
    ReportWorld w(Json::array({report(5, "draft")}));
    ReportRejectDialog* dialog = openRejectDialog(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("驳回报告"));
    QCOMPARE(dialog->reasonField()->placeholderText(), QString("填写驳回原因"));
    // The field takes the focus by itself, so the user can type as soon as the dialog is open.
    QVERIFY(w.waitUntil([dialog] { return dialog->reasonField()->hasFocus(); }));
    QTest::keyClicks(dialog->reasonField(), reason);
    // Both ways of sending are tried, the button and the Return key. Each must do nothing for a
    // reason that is empty once trimmed.
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QTest::keyClick(dialog->reasonField(), Qt::Key_Return);
    // Absence can only be checked after waiting: a request sent by mistake would show up in the
    // count by now.
    w.settle();
    QCOMPARE(w.topEntry(), dialog);
    QVERIFY(!dialog->isSending());
    QCOMPARE(w.posts(5, "reject"), 0);
    QVERIFY(w.snacks.isEmpty());
}

void ReportDetailPageTest::rejectSendsTheTrimmedReason()
{
    ReportWorld w(Json::array({report(5, "draft")}));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    const auto gate = FakeGate::create();
    w.server.on("POST", "/api/digital-staff/reports/5/reject", FakeResponse::json(R"({"code":200})").heldBy(gate));
    QTest::mouseClick(page->rejectButton(), Qt::LeftButton);
    auto* dialog = qobject_cast<ReportRejectDialog*>(w.topEntry());
    QVERIFY(dialog);
    // Typed with blanks on both sides, so the request body below proves the trimming.
    dialog->reasonField()->insert(QStringLiteral("  加油量有误  "));
    QTest::keyClick(dialog->reasonField(), Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.posts(5, "reject") == 1; }));
    QVERIFY(!dialog->confirmButton()->isEnabled());
    // A second try while the first is under way. The button is disabled, so it has no effect and
    // the count stays at one.
    dialog->confirmButton()->click();
    const FakeRequest sent = w.server.requests("POST", "/api/digital-staff/reports/5/reject").value(0);
    // Compares the whole body, so an extra key would fail the test as well as a wrong reason.
    QCOMPARE(jr::parse(sent.body), (Json{{"reason", "加油量有误"}}));

    // Served before the gate opens: the success closes the dialog and makes the page below read
    // the report again, and that read must find the rejected version.
    w.serveReport(report(5, "rejected", {{"reject_reason", "加油量有误"}}));
    gate->open();
    QVERIFY(w.snackReads("已驳回"));
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    QVERIFY(w.waitUntil([&] { return footerText(page) == u"驳回原因：加油量有误|🔄 重新生成"; }));
    QCOMPARE(w.posts(5, "reject"), 1);
}

// After a refusal the user can correct the reason and send again: the dialog stays, the text is
// kept and the button comes back. The single read shows that the page did not refresh for nothing.
void ReportDetailPageTest::refusedRejectKeepsTheDialogOpen()
{
    ReportWorld w(Json::array({report(5, "draft")}));
    w.server.on("POST", "/api/digital-staff/reports/5/reject", FakeResponse::json(R"({"code":400,"msg":"报告已发布"})"));
    ReportRejectDialog* dialog = openRejectDialog(w);
    QVERIFY(dialog);
    dialog->reasonField()->insert(QStringLiteral("数据有误"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QVERIFY(w.snackReads("报告已发布"));
    // Waits instead of checking at once, so the test does not depend on whether the message or the
    // button comes first.
    QVERIFY(w.waitUntil([dialog] { return dialog->confirmButton()->isEnabled(); }));
    QCOMPARE(w.topEntry(), dialog);
    QCOMPARE(dialog->reasonField()->text(), QString("数据有误"));
    QCOMPARE(w.reportReads(5), 1);
}

// While the reject runs, Esc, the back action, a click beside the dialog and its 取消 leave it
// open; the server's refusal then shows over it, with the typed reason still there.
void ReportDetailPageTest::rejectHoldsEveryWayOutWhileItRuns()
{
    ReportWorld w(Json::array({report(5, "draft")}));
    const auto gate = FakeGate::create();
    w.server.on("POST", "/api/digital-staff/reports/5/reject",
                FakeResponse::json(R"({"code":400,"msg":"报告已被他人发布"})").heldBy(gate));
    ReportRejectDialog* dialog = openRejectDialog(w);
    QVERIFY(dialog);
    // Becomes null if the dialog is destroyed, so the checks below fail in an orderly way instead
    // of touching a dead object.
    QPointer<OverlayEntry> entry(dialog);
    dialog->reasonField()->insert(QStringLiteral("数据有误"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.posts(5, "reject") == 1; }));
    QVERIFY(dialog->isBusy());
    QTest::keyClick(dialog, Qt::Key_Escape);
    // A refused pop is reported by its return value, so the router itself says that the dialog
    // holds.
    QVERIFY(!w.router->pop());
    // The dialog widget spans more than its visible panel, and a point near the corner lies beside
    // the panel. rejectDialogClosesOnAnOutsideClick uses the same point to show that this click
    // does close an idle dialog.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    QAbstractButton* cancel = dialog->cancelButton();
    QVERIFY(cancel && cancel->text() == u"取消");
    QVERIFY(!cancel->isEnabled());
    cancel->click();
    // Lets a close that was queued by one of these attempts take effect before the dialog is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(entry && !entry->isClosed());
    QCOMPARE(w.topEntry(), entry.data());

    gate->open();
    QVERIFY(w.snackReads("报告已被他人发布"));
    QVERIFY(entry && !entry->isClosed());
    QCOMPARE(dialog->reasonField()->text(), QString("数据有误"));
    // Once the refusal is in, both ways on are open again: leaving with 取消 or sending once more.
    QVERIFY(w.waitUntil([&] { return cancel->isEnabled() && dialog->confirmButton()->isEnabled(); }));
    QCOMPARE(w.posts(5, "reject"), 1);
}

void ReportDetailPageTest::rejectDialogClosesOnAnOutsideClick()
{
    ReportWorld w(Json::array({report(5, "draft")}));
    ReportRejectDialog* dialog = openRejectDialog(w);
    QVERIFY(dialog);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    QCOMPARE(w.posts(5, "reject"), 0);
}

void ReportDetailPageTest::actionsInvalidateAfterTheirPageCloses_data()
{
    QTest::addColumn<QString>("action");
    // A reject's dialog holds until its answer (rejectHoldsEveryWayOutWhileItRuns): only the
    // approval, sent from the page, can outlive it.
    QTest::newRow("approve, page closed") << "approve";
}

void ReportDetailPageTest::actionsInvalidateAfterTheirPageCloses()
{
    QFETCH(QString, action);
    ReportWorld w(Json::array({report(5, "draft")}));
    // The centre stays open beneath the report and watches the list. That is why the list is read
    // again here, while approveAndRegenerate expects no list read.
    ReportCenterPage* centre = w.openCentre();
    QVERIFY(centre);
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    const auto gate = FakeGate::create();
    w.server.on("POST", "/api/digital-staff/reports/5/" + action, FakeResponse::json(R"({"code":200})").heldBy(gate));
    if (action == u"approve") {
        QTest::mouseClick(page->approveButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(page->rejectButton(), Qt::LeftButton);
        auto* dialog = qobject_cast<ReportRejectDialog*>(w.topEntry());
        QVERIFY(dialog);
        dialog->reasonField()->insert(QStringLiteral("有误"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }
    QVERIFY(w.waitUntil([&] { return w.posts(5, action.toLatin1().constData()) == 1; }));
    // Back to the centre while the answer is on its way (the dialog first).
    QPointer<ReportDetailPage> gone(page);
    // Pops until the centre is on top. The loop also ends when the router refuses a pop, and then
    // the entry count below fails the test.
    while (w.router->currentPage() != centre && w.router->pop())
        QVERIFY(w.settle());
    QVERIFY(w.waitUntil([&] { return w.router->entryCount() == 2; }));
    // Objects released with deleteLater() go away only when this event is delivered. Sending it
    // here makes sure that the page is really destroyed before the answer arrives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    // A report kept for the next opening.
    QObject keeper;
    // An invalidated record is fetched again only while somebody watches it. With the page gone,
    // this watcher makes the second read of report 5 visible in the count.
    w.store->watch(digitalStaffReportDetailProvider(5), &keeper, [] {});

    w.serveList(Json::array({report(5, action == u"approve" ? "approved" : "rejected")}));
    gate->open();
    // Two reads each: one from opening the centre or the report, one caused by the answer that
    // came after the page had closed.
    QVERIFY(w.waitUntil([&] { return w.listReads() == 2 && w.reportReads(5) == 2; }));
    QVERIFY(w.waitUntil([&] { return centre->cards().size() == 1 && centre->cards()[0]->accessibleName().endsWith(
                                                                          action == u"approve" ? "已发布" : "已驳回"); }));
    w.settle();
    // The message belongs to the page, so a closed page shows none.
    QVERIFY(w.snacks.isEmpty());
}

void ReportDetailPageTest::failureShowsTheMessageWithRetry()
{
    ReportWorld w(Json::array());
    // Replaces the world's own answer for report 5, so it must come before the page opens. The
    // failure lies in the "code" of the body.
    w.server.on("GET", "/api/digital-staff/reports/5", FakeResponse::json(R"({"code":404,"msg":"报告不存在"})"));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QCOMPARE(page->body()->errorText(), QString("报告不存在"));
    QVERIFY(page->body()->retryButton()->isVisible());
    // The good answer is served before the click, because the retry sends its request right away.
    w.serveReport(report(5, "draft"));
    QTest::mouseClick(page->body()->retryButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([page] { return page->body()->state() == AsyncView::State::Data; }));
    QCOMPARE(footerText(page), QString("✅ 通过|❌ 驳回"));
}

void ReportDetailPageTest::openingAgainFetchesAFailedReport()
{
    ReportWorld w(Json::array());
    // The envelope reports success, but the data is a list where an object is needed, so the read
    // fails while the record is being built.
    w.server.on("GET", "/api/digital-staff/reports/5", FakeResponse::json(R"({"code":200,"data":[]})"));
    QVERIFY(w.openReport(5));
    QCOMPARE(w.reportReads(5), 1);
    // Closing the page must also let go of the failed result. If it were kept, the second opening
    // would show the old error and the count would stay at one.
    w.router->pop();
    w.settle();
    w.serveReport(report(5, "approved"));
    ReportDetailPage* page = w.openReport(5);
    QVERIFY(page);
    QVERIFY(w.waitUntil([page] { return page->body()->state() == AsyncView::State::Data; }));
    QCOMPARE(w.reportReads(5), 2);
}

VARDELO_TEST_MAIN(ReportDetailPageTest)
#include "report_detail_page_test.moc"
