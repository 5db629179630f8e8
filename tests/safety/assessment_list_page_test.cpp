// The notice list (client-side status chips, cards, refresh, failure, navigation) and the
// notice detail (rows, reason box, buttons by status and issuer, PDF download).
#include "assessment_page_world.h"
#include "safety_helpers.h"

#include "services/file_saver_io.h"
#include "widgets/status_badge.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/refresh_control.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

using namespace assessmenttest;

namespace {

// Reads the numbers from the card widgets in display order rather than from the provider, so a
// comparison checks both which notices are shown and their order.
QStringList numbersOf(AssessmentListPage* page)
{
    QStringList out;
    for (AssessmentCard* card : page->cards())
        out << card->notice().assessNo;
    return out;
}

// Opens the list and waits for loaded data. The result of the wait is dropped, so a page that
// never reaches Data is still returned and the caller's next check has to catch it. It does not
// suit a failing load, which ends in Error and would wait until the timeout.
AssessmentListPage* openList(AssessmentWorld& w)
{
    auto* page = w.open<AssessmentListPage>(QStringLiteral("/safety/assessment/list"));
    if (page)
        w.waitUntil([&] { return page->view()->state() == AsyncView::State::Data; });
    return page;
}

// Waits for the end of Loading rather than for Data, so the same helper serves records that load
// and requests that fail. Callers tell the two apart by the page's error text or its contents.
AssessmentDetailPage* openDetail(AssessmentWorld& w, qint64 id)
{
    auto* page = w.open<AssessmentDetailPage>(QStringLiteral("/safety/assessment/detail/%1").arg(id));
    if (page)
        w.waitUntil([&] { return page->view()->state() != AsyncView::State::Loading; });
    return page;
}

QString rowValue(const QList<AssessmentInfoRow>& rows, const QString& label)
{
    for (const AssessmentInfoRow& r : rows)
        if (r.label == label)
            return r.value;
    return QStringLiteral("<none>");
}

} // namespace

// Qt Test pairs a slot with its `_data` slot by name and runs it once per row. The page tests
// build their own AssessmentWorld inside the slot, so served replies and request counts do not
// carry over between rows. The class is declared in a .cpp file, so the .moc include at the end is
// needed for Q_OBJECT.
class AssessmentListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chipsFilterWithoutFetching_data();
    void chipsFilterWithoutFetching();
    void cardsShowPeopleStatusAndReason();
    void refreshFailureAndRetry();
    void plusAndCardsNavigate();

    void infoRows_data();
    void infoRows();
    void buttonsByStatusAndIssuer_data();
    void buttonsByStatusAndIssuer();
    void failureMissingRecordAndSections();
    void pdfDownload_data();
    void pdfDownload();
};

// Chip 0 has no row because the test itself checks it before and after the chip under test. KH5,
// with its unknown status, appears in none of the three rows.
void AssessmentListPageTest::chipsFilterWithoutFetching_data()
{
    QTest::addColumn<int>("chip");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("待审批") << 1 << QStringList{"KH1"};
    QTest::newRow("已通过") << 2 << QStringList{"KH2"};
    QTest::newRow("已驳回") << 3 << QStringList{"KH3", "KH4"};
}

void AssessmentListPageTest::chipsFilterWithoutFetching()
{
    QFETCH(int, chip);
    QFETCH(QStringList, numbers);
    AssessmentWorld w;
    AssessmentListPage* page = openList(w);
    QVERIFY(page);
    // "全部" keeps the unknown status too, in the server's order.
    QCOMPARE(numbersOf(page), (QStringList{"KH1", "KH2", "KH3", "KH4", "KH5"}));
    QCOMPARE(page->chips()->chip(0)->accessibleName(), QString("全部"));

    page->chips()->chip(chip)->click();
    w.settle();
    // The chips and filterKeys() share one order, so the same index must address both.
    QCOMPARE(page->filter(), AssessmentListPage::filterKeys().at(chip));
    QCOMPARE(numbersOf(page), numbers);
    page->chips()->chip(0)->click();
    w.settle();
    QCOMPARE(numbersOf(page).size(), 5);
    // The single request is the initial load, so neither chip click reached the server.
    QCOMPARE(w.count("GET", "/safety/assessments"), 1);
}

void AssessmentListPageTest::cardsShowPeopleStatusAndReason()
{
    AssessmentWorld w;
    // Replaces the world's default reply and has to come before openList, because opening the page
    // triggers the fetch.
    w.server.on("GET", "/api/safety/assessments",
                FakeResponse::json(ok(R"([{"id":1,"assess_no":"KH9","status":"approved","title":"t"}])")));
    AssessmentListPage* page = openList(w);
    QVERIFY(page);
    // Without a rejected notice "已驳回" is empty.
    page->chips()->chip(3)->click();
    w.settle();
    // The page did load one approved notice; it is the filter that leaves nothing. The empty view
    // must therefore depend on the filtered cards, not on the size of the reply.
    QVERIFY(page->cards().isEmpty());
    QVERIFY(page->emptyView()->isVisibleTo(page));
    QCOMPARE(page->emptyView()->text(), QString("暂无通报记录"));

    w.server.on("GET", "/api/safety/assessments", FakeResponse::json(ok(kNotices)));
    // Back to "全部" before refreshing: under "已驳回" just KH3 and KH4 would pass the filter and the
    // wait for five cards would time out.
    page->chips()->chip(0)->click();
    page->refresh();
    QVERIFY(w.waitUntil([&] { return page->cards().size() == 5; }));
    const QList<AssessmentCard*> cards = page->cards();
    // KH1 has a target_id but no target_name, and the card shows a dash instead of the id.
    QCOMPARE(textsOf(cards[0], "assessmentTarget"), QStringList{"被考核人：-"});
    QCOMPARE(textsOf(cards[1], "assessmentTarget"), QStringList{"被考核人：赵师傅"});
    QCOMPARE(textsOf(cards[4], "assessmentIssuer"), QStringList{"下发人：王安全"});
    // A status the client does not know is shown as the raw server text.
    QCOMPARE(cards[4]->findChild<StatusBadge*>(QStringLiteral("assessmentStatus"))->label(), QString("archived"));
    QCOMPARE(cards[2]->findChild<StatusBadge*>(QStringLiteral("assessmentStatus"))->label(), QString("已驳回"));
    QCOMPARE(cards[1]->findChild<StatusBadge*>(QStringLiteral("assessmentType"))->label(), QString("表扬"));
    QCOMPARE(cards[0]->findChild<StatusBadge*>(QStringLiteral("assessmentType"))->label(), QString("考核通报"));
    // The reason line only for a rejected notice with a reason.
    for (int i = 0; i < cards.size(); ++i) {
        // A missing label gives null here. Index 2 is KH3; KH4 at index 3 is rejected too but has
        // no reason, so status alone must not create the line.
        auto* reason = cards[i]->findChild<QLabel*>(QStringLiteral("assessmentReason"));
        QCOMPARE(reason != nullptr, i == 2);
    }
    QCOMPARE(cards[2]->findChild<QLabel*>(QStringLiteral("assessmentReason"))->text(), QString("驳回原因：依据不足"));
    // The issue date: a UTC time shown as the local day.
    QCOMPARE(textsOf(cards[0], "assessmentDate"), QStringList{"2025-03-03"});
    QCOMPARE(cards[0]->accessibleName(), QString("KH1 未设警戒"));
}

void AssessmentListPageTest::refreshFailureAndRetry()
{
    AssessmentWorld w;
    w.server.on("GET", "/api/safety/assessments", FakeResponse::json(R"({"code":500,"msg":"数据库异常"})", 500));
    // Opened directly instead of through openList, which would wait for a Data state that a 500
    // reply does not produce.
    auto* page = w.open<AssessmentListPage>(QStringLiteral("/safety/assessment/list"));
    QVERIFY(w.waitUntil([&] { return page->view()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->view()->errorText(), QString("加载失败"));
    QVERIFY(page->view()->retryButton()->isVisibleTo(page));

    w.server.on("GET", "/api/safety/assessments", FakeResponse::json(ok(kNotices)));
    // The count so far is the baseline, so the checks below measure what each action adds,
    // whatever the failed load took.
    const int failed = w.count("GET", "/safety/assessments");
    page->view()->retryButton()->click();
    QVERIFY(w.waitUntil([&] { return page->cards().size() == 5; }));
    QCOMPARE(w.count("GET", "/safety/assessments"), failed + 1);

    // F5 and the refresh button fetch again; the cards stay while they do.
    QTest::keyClick(page, Qt::Key_F5);
    // Waits for the F5 request to be counted before the button is clicked, so the two triggers are
    // not mixed up.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/safety/assessments") == failed + 2; }));
    page->refreshButton()->click();
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/safety/assessments") == failed + 3; }));
    QCOMPARE(page->cards().size(), 5);
}

void AssessmentListPageTest::plusAndCardsNavigate()
{
    AssessmentWorld w;
    AssessmentListPage* page = openList(w);
    QVERIFY(page);
    QCOMPARE(page->addButton()->accessibleName(), QString("下发考核通报"));
    page->addButton()->click();
    QCOMPARE(w.echoed(), QString("/safety/assessment/issue"));
    // The list stays alive beneath the pushed page, so `page` and its cards are still usable after
    // the pop.
    w.router->pop();
    // The card at index 2 is KH3 with id 33: the address carries the record id, not the index or
    // the notice number.
    QTest::mouseClick(page->cards().at(2), Qt::LeftButton);
    QCOMPARE(w.echoed(), QString("/safety/assessment/detail/33"));
    w.router->pop();
    page->cards().at(1)->setFocus();
    QTest::keyClick(page->cards().at(1), Qt::Key_Return);
    QCOMPARE(w.echoed(), QString("/safety/assessment/detail/32"));
}

// ---- detail ------------------------------------------------------------------------------------

void AssessmentListPageTest::infoRows_data()
{
    // The records hold just the field under test, so these rows also show what the page makes of a
    // record with nearly everything missing.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    // 16:30 UTC plus eight hours is 00:30 on the next day, so the date moves as well. The expected
    // value presumes a local zone of UTC+8.
    QTest::newRow("time converted from UTC") << QByteArray(R"({"created_at":"2025-03-02 16:30:00"})") << "下发时间"
                                             << "2025-03-03 00:30";
    QTest::newRow("bare date unchanged") << QByteArray(R"({"created_at":"2025-03-01"})") << "下发时间" << "2025-03-01";
    // One character short of the 16 in "2025-03-01 16:30", so the text is passed through without
    // conversion.
    QTest::newRow("15 characters unchanged") << QByteArray(R"({"created_at":"2025-03-01 16:3"})") << "下发时间"
                                             << "2025-03-01 16:3";
    // Unlike created_at, approved_at is not shifted to local time; it just loses its seconds.
    QTest::newRow("decision time as written") << QByteArray(R"({"approved_at":"2025-03-03 09:15:00"})") << "审批时间"
                                              << "2025-03-03 09:15";
    QTest::newRow("no decision time") << QByteArray(R"({"approved_at":""})") << "审批时间" << "<none>";
    QTest::newRow("no approver") << QByteArray(R"({})") << "审批人" << "<none>";
    QTest::newRow("approver") << QByteArray(R"({"approver_name":"李处长"})") << "审批人" << "李处长";
    // The row for the assessed person stays with an empty value, whereas the approver row is left
    // out when there is no name.
    QTest::newRow("no target name") << QByteArray(R"({})") << "被考核人" << "";
    QTest::newRow("unknown status") << QByteArray(R"({"status":"archived"})") << "审批状态" << "archived";
    QTest::newRow("type label") << QByteArray(R"({})") << "考核类型" << "考核通报";
}

void AssessmentListPageTest::infoRows()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, label);
    QFETCH(QString, value);
    // infoRows is called without a page or a server, so these cases test the mapping from JSON to
    // rows alone.
    const QList<AssessmentInfoRow> rows = AssessmentDetailPage::infoRows(Assessment::fromJson(jr::parse(record)));
    QCOMPARE(rowValue(rows, label), value);
    QCOMPARE(rows.first().label, QString("通报编号"));
}

// The ids pick notices from kNotices. PDF needs the approved status; editing needs a rejected
// notice whose issuer_id is the signed-in user 7, which holds for 33 but not for 34, issued by
// user 9.
void AssessmentListPageTest::buttonsByStatusAndIssuer_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("edit");
    QTest::newRow("pending") << qint64(31) << false << false;
    QTest::newRow("approved") << qint64(32) << true << false;
    QTest::newRow("rejected, own") << qint64(33) << false << true;
    QTest::newRow("rejected, another's") << qint64(34) << false << false;
    QTest::newRow("unknown status") << qint64(35) << false << false;
}

void AssessmentListPageTest::buttonsByStatusAndIssuer()
{
    QFETCH(qint64, id);
    QFETCH(bool, pdf);
    QFETCH(bool, edit);
    // Routes the real detail page in place of its echo. The edit form remains an echo page, which
    // lets the test read the address that the button opens.
    AssessmentWorld w({.pages = {detailRoute()}});
    AssessmentDetailPage* page = openDetail(w, id);
    QVERIFY(page && page->notice());
    // A button that does not apply must not exist at all; one that is merely hidden would fail
    // this check.
    QCOMPARE(page->pdfButton() != nullptr, pdf);
    QCOMPARE(page->editButton() != nullptr, edit);
    if (edit) {
        QCOMPARE(page->editButton()->accessibleName(), QString("编辑重新提交"));
        page->editButton()->click();
        QCOMPARE(w.echoed(), QString("/safety/assessment/edit/%1").arg(id));
    }
}

void AssessmentListPageTest::failureMissingRecordAndSections()
{
    AssessmentWorld w({.pages = {detailRoute()}});
    w.server.on("GET", "/api/safety/assessment/40", FakeResponse::json(R"({"code":500,"msg":"数据库异常"})", 500));
    // A successful reply without a record, which has to end in its own message rather than in the
    // load failure of id 40.
    w.serveDetail(41, "null");
    AssessmentDetailPage* page = openDetail(w, 40);
    // The detail appends the server's message to the error text and offers no retry, where the
    // list shows a fixed text with a retry button.
    QCOMPARE(page->view()->errorText(), QString("加载失败: 数据库异常"));
    QVERIFY(!page->view()->retryButton()->isVisibleTo(page));
    page = openDetail(w, 41);
    QCOMPARE(page->view()->errorText(), QString("记录不存在"));

    // A rejected notice with a reason: the reason box; without content: "无详细内容".
    page = openDetail(w, 33);
    QVERIFY(page->reasonBox());
    QCOMPARE(page->reasonBox()->accessibleName(), QString("驳回原因 依据不足"));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("assessmentPhotos")));
    page = openDetail(w, 34);
    // KH4 is rejected without a reason, so the status alone does not bring up the box.
    QVERIFY(!page->reasonBox());
    page = openDetail(w, 32);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("assessmentContentText"))->text(), QString("无详细内容"));
    QCOMPARE(rowValue(page->shownRows(), QStringLiteral("审批人")), QString("李处长"));
    page = openDetail(w, 31);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("assessmentContentText"))->text(), QString("作业面未设警戒"));
    QWidget* photos = page->findChild<QWidget*>(QStringLiteral("assessmentPhotos"));
    QVERIFY(photos);
    // The pattern accepts one digit after "photo_", so it counts the photo widgets themselves and
    // skips children with longer names.
    QCOMPARE(photos->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^photo_\\d$"))).size(), 3);
}

// `status` 0 stands for a dropped connection. A trailing "*" in `snack` means that the text before
// it is just a prefix, and "*" as `savedName` accepts whatever file name results.
void AssessmentListPageTest::pdfDownload_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("savedName"); // empty: nothing saved
    QTest::newRow("saved") << "KH2" << 200 << "已保存到下载目录，可打开打印" << "考核通报_KH2.pdf";
    QTest::newRow("empty number") << "" << 200 << "已保存到下载目录，可打开打印" << "考核通报_.pdf";
    QTest::newRow("separators stay in the folder") << "../KH/2" << 200 << "已保存到下载目录，可打开打印" << "*";
    QTest::newRow("server error, prefix once") << "KH2" << 500 << "下载失败：服务器错误 500" << "";
    QTest::newRow("transport failure") << "KH2" << 0 << "下载失败: *" << "";
}

void AssessmentListPageTest::pdfDownload()
{
    QFETCH(QString, number);
    QFETCH(int, status);
    QFETCH(QString, snack);
    QFETCH(QString, savedName);
    AssessmentWorld w({.pages = {detailRoute()}});
    // A fresh folder for each row, so whatever is found in it later comes from this download.
    QTemporaryDir downloads;
    // Must be set before the PDF button is clicked. The file is really written to disk, inside the
    // temporary folder.
    w.app->fileSaver().init(std::make_unique<DesktopFileSaver>(&w.platform.shareSheet, downloads.path(),
                                                               std::make_shared<safetytest::QuietRevealer>()));
    Json record = jr::parse(noticeJson(32));
    // Just the number changes; the notice keeps its approved status, without which there would be
    // no PDF button.
    record["assess_no"] = jr::utf8(number);
    w.serveDetail(32, jr::dump(record));
    const QByteArray pdf = "%PDF-1.4 notice";
    if (status == 0)
        w.server.on("GET", "/api/safety/assessment/32/pdf", FakeResponse::drop());
    else if (status == 200)
        w.server.on("GET", "/api/safety/assessment/32/pdf", FakeResponse::bytes(pdf, "application/pdf"));
    else
        w.server.on("GET", "/api/safety/assessment/32/pdf", FakeResponse::json(R"({"code":500,"msg":"x"})", status));
    AssessmentDetailPage* page = openDetail(w, 32);
    QVERIFY(page->pdfButton());
    page->pdfButton()->click();
    // The snack appears on success and on failure alike, so it marks the end of the download; the
    // folder is inspected after it.
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    const QString shown = w.snacks.last();
    if (snack.endsWith(u'*')) {
        // For "下载失败: *" the prefix is 6 characters and the pattern 7, so the message must have at
        // least 8: some reason has to follow the prefix.
        QVERIFY2(shown.startsWith(snack.chopped(1)) && shown.size() > snack.size(), qPrintable(shown));
        // Skips those 6 prefix characters and checks that the reason does not start with "下载失败" a
        // second time.
        QVERIFY(!shown.mid(6).startsWith(QStringLiteral("下载失败")));
    } else {
        QCOMPARE(shown, snack);
    }
    const QStringList files = QDir(downloads.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // A failed download must not leave even an empty or partial file behind.
    if (savedName.isEmpty()) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files.size(), 1);
    if (savedName != u"*")
        QCOMPARE(files.first(), savedName);
    // Nothing outside the folder, nothing in a sub-folder.
    QVERIFY(QDir(downloads.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QFile file(QDir(downloads.path()).filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved bytes must equal the served ones, so an error body or altered content under the
    // right name would fail.
    QCOMPARE(file.readAll(), pdf);
}

VARDELO_TEST_MAIN(AssessmentListPageTest)
#include "assessment_list_page_test.moc"
