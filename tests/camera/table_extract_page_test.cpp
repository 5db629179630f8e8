// The table extraction page on a seeded scan session against the fake server: how it opens
// (first page, or the newest page recognised at once), the page states and their actions,
// recognise-all over pages of every kind, cancelling (in a run, a re-recognition), the session
// changing under it, closing during a recognition, and the export of every table.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "services/app_context.h"
#include "features/camera/pages/scan/table_extract_page.h"
#include "features/camera/services/scan_tables.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/widgets/table_grid.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json_read.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using View = TableExtractPage::View;

namespace tableextract_test {

const QString kOcr = u"/api/scan/table"_s;
const QString kExport = u"/api/scan/table/export"_s;
const QByteArray kTable = R"({"code":200,"data":{"rows":[["品名","数量"],["钢丝绳","2"],["滤芯","12.50"]],)"
                          R"("merges":[{"r":0,"c":0,"colspan":2}],"provider":"qwen"}})";

struct TableWorld : testsupport::PageWorld {
    explicit TableWorld(int pages = 3)
    {
        QList<RouteDef> routes = cameraTestRoutes();
        routes << RouteDef::page(u"/start"_s, [](const PageContext&) { return new QWidget; });
        start({.role = u"driver"_s, .routes = routes, .size = QSize(420, 820),
               .now = QDateTime(QDate(2026, 3, 5), QTime(9, 15, 2))});
        for (int i = 0; i < pages; ++i)
            addPage();
    }
    ~TableWorld() { stop(); }

    CaptureFlow& flow() const { return CameraServices::of(*app).captureFlow(); }
    ScanTables& tables() const { return CameraServices::of(*app).scanTables(); }

    // A page shot and processed; its raw photo is `size` (the recognition sends it made anew).
    QString addPage(QSize size = QSize(300, 400), const QByteArray& bytes = {})
    {
        const QString raw = writeFile(flow().reserveScanPage().path, bytes.isEmpty() ? encodedImage(size) : bytes);
        flow().addScanPage(raw, std::nullopt, raw);
        flow().finishScanPageProcessing(raw);
        return raw;
    }
    QString raw(int i) const { return flow().scanPages()[i].rawPath; }
    ScanTableState& state(int i) const { return tables().stateOf(raw(i)); }
    void giveTable(int i, QList<QStringList> rows, QList<TableMerge> merges = {})
    {
        state(i).rows = std::move(rows);
        state(i).merges = std::move(merges);
        state(i).provider = u"aliyun"_s;
        state(i).providerLabel = u"阿里云表格识别"_s;
    }

    TableExtractPage* open(const QString& location = u"/camera/scan/table"_s)
    {
        router->push(location);
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        auto* page = frame ? qobject_cast<TableExtractPage*>(frame->child()) : nullptr;
        return settle() ? page : nullptr;
    }
    // Back from the page; the page goes at once.
    void close()
    {
        router->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int ocrRequests() const { return int(server.requests("POST", kOcr).size()); }
    QStringList chipTexts(TableExtractPage* page) const
    {
        QStringList out;
        for (QPushButton* chip : page->chips())
            out << chip->text();
        return out;
    }
};

} // namespace tableextract_test

using namespace tableextract_test;

class TableExtractPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // From the capture page's table mode: the newest page, recognised at once, its progress
    // shown; the image sent is the page made anew at most 1800 on its long side; the answer
    // becomes the page's table.
    void opensOnTheNewestPageAndRecognizesIt()
    {
        TableWorld w(2);
        w.addPage(QSize(2400, 1600));
        auto gate = FakeGate::create();
        w.server.on("POST", kOcr, FakeResponse::json(kTable).heldBy(gate));
        TableExtractPage* page = w.open(u"/camera/scan/table?focus=last&ocr=1"_s);
        QVERIFY(page);
        QCOMPARE(page->currentIndex(), 2);
        QVERIFY(w.waitUntil([&] { return page->view() == View::Busy; }));
        QVERIFY(page->chips()[2]->isChecked());
        QCOMPARE(w.chipTexts(page), (QStringList{u"第 1 页 · 未识别"_s, u"第 2 页 · 未识别"_s, u"第 3 页 · 识别中"_s}));
        // The seconds count from 0 (a slow machine may have counted one already).
        QVERIFY2(QRegularExpression(u"^正在识别表格… [01]s$"_s).match(page->progressText()->text()).hasMatch(),
                 qPrintable(page->progressText()->text()));
        QVERIFY(page->isTickerRunning());
        QVERIFY(page->recognizeAllButton()->isVisible());
        QCOMPARE(page->cancelButton()->accessibleName(), u"取消识别"_s);
        QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == 1; }));
        w.settle();
        w.snapshot(u"table_extract_progress"_s);

        const Json body = jr::parse(w.server.requests("POST", kOcr)[0].body);
        const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(body["image"])), "JPEG");
        QCOMPARE(std::max(sent.width(), sent.height()), 1800);
        QVERIFY(!body.contains("engine"));

        gate->open();
        QVERIFY(w.waitUntil([&] { return page->view() == View::Table; }));
        QVERIFY(!page->isTickerRunning());
        QCOMPARE(w.chipTexts(page)[2], u"第 3 页 · 3 行"_s);
        QCOMPARE(page->providerChip()->text(), u"千问表格解析"_s);
        QCOMPARE(page->noteText()->text(), u"3 行 · 点格子可修改"_s);
        QCOMPARE(page->grid()->rowCount(), 3);
        QCOMPARE(page->grid()->cellRect(0, 0), QRect(0, 0, 224, 52));
        QVERIFY(page->exportButton()->isEnabled());
        QCOMPARE(page->exportButton()->accessibleName(), u"导出 Excel"_s);
        for (QPushButton* chip : page->chips())
            QCOMPARE(chip->accessibleName(), chip->text());
        w.settle();
        w.snapshot(u"table_extract_table"_s);
    }

    // Without pages: the empty view, no recognition; "回去拍一页" closes the page.
    void opensWithoutPages()
    {
        TableWorld w(0);
        TableExtractPage* page = w.open(u"/camera/scan/table?focus=last&ocr=1"_s);
        QVERIFY(page);
        w.settle();
        QVERIFY(page->emptyView()->isVisible());
        QVERIFY(!page->recognizeAllButton()->isVisible());
        QCOMPARE(w.ocrRequests(), 0);
        auto* back = page->emptyView()->findChild<QPushButton*>(u"tableExtractBack"_s);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.router->location() == u"/start"_s; }));
    }

    // From the review: page 1, nothing recognised by itself, tables of earlier visits shown
    // again, tables of pages no longer in the session dropped; one page has no "全部识别".
    void opensOnTheFirstPage()
    {
        TableWorld w(2);
        w.giveTable(1, {{u"a"_s, u"b"_s}, {u"c"_s}});
        w.tables().stateOf(u"/gone.jpg"_s).rows = QList<QStringList>{{u"x"_s}};
        TableExtractPage* page = w.open();
        w.settle();
        QCOMPARE(page->currentIndex(), 0);
        QCOMPARE(page->view(), View::NotRecognized);
        QCOMPARE(w.chipTexts(page), (QStringList{u"第 1 页 · 未识别"_s, u"第 2 页 · 2 行"_s}));
        QVERIFY(!w.tables().find(u"/gone.jpg"_s));
        QCOMPARE(w.ocrRequests(), 0);
        w.snapshot(u"table_extract_not_recognized"_s);
        QTest::mouseClick(page->chips()[1], Qt::LeftButton);
        QCOMPARE(page->view(), View::Table);
        QCOMPARE(page->providerChip()->text(), u"阿里云表格识别"_s);
        w.close();

        TableWorld one(1);
        page = one.open();
        one.settle();
        QVERIFY(!page->recognizeAllButton()->isVisible());
    }

    // A cell edit lands on the page whose cell was tapped, even when another page is shown by
    // the time the editor closes.
    void editLandsOnThePageItWasMadeOn()
    {
        TableWorld w(2);
        w.giveTable(0, {{u"品名"_s, u"数量"_s}, {u"钢丝绳"_s, u"2"_s}});
        w.giveTable(1, {{u"名称"_s, u"单价"_s}, {u"滤芯"_s, u"12.50"_s}});
        TableExtractPage* page = w.open();
        w.settle();
        QCOMPARE(page->currentIndex(), 0);
        TableGrid* grid = page->grid();
        const std::optional<QRect> cell = grid->cellRect(1, 1);
        QVERIFY(cell);
        QTest::mouseClick(grid->canvas(), Qt::LeftButton, {}, cell->translated(TableGrid::kSide, 0).center());
        QPlainTextEdit* field = nullptr;
        QVERIFY(w.waitUntil([&] {
            OverlayEntry* entry = w.topEntry();
            field = entry ? entry->findChild<QPlainTextEdit*>(u"tableCellField"_s) : nullptr;
            return field != nullptr;
        }));
        QCOMPARE(field->toPlainText(), u"2"_s);
        page->chips()[1]->click(); // the shown page changes under the editor
        QCOMPARE(page->currentIndex(), 1);
        field->setPlainText(u" 3 "_s);
        for (QPushButton* b : w.topEntry()->findChildren<QPushButton*>())
            if (b->text() == u"保存")
                b->click();
        QVERIFY(w.waitUntil([&] { return w.state(0).rows->value(1).value(1) == u"3"; }));
        QCOMPARE(w.state(1).rows->value(1).value(1), u"12.50"_s);
        QCOMPARE(grid->cellText(1, 1), u"12.50"_s);
    }

    // A failure shows its message alone with "重试"; a page without a table offers "用千问再试一次"
    // unless qwen found nothing; a photo that cannot be read fails without a request.
    void showsFailuresAndNoTable()
    {
        TableWorld w(1);
        w.server.on("POST", kOcr, FakeResponse::json(R"({"code":500,"msg":"Exception: 识别服务繁忙"})"));
        TableExtractPage* page = w.open();
        QTest::mouseClick(page->recognizeButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->view() == View::Error; }));
        QCOMPARE(page->errorText()->text(), u"识别服务繁忙"_s);
        QCOMPARE(w.chipTexts(page)[0], u"第 1 页 · 失败"_s);
        QVERIFY(!page->exportButton()->isEnabled());

        w.server.on("POST", kOcr, FakeResponse::json(R"({"code":200,"data":{"rows":[],"provider":"aliyun"}})"));
        QTest::mouseClick(page->retryButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->view() == View::NoTable; }));
        QCOMPARE(w.chipTexts(page)[0], u"第 1 页 · 无表格"_s);
        QVERIFY(page->qwenButton()->isVisible());
        w.snapshot(u"table_extract_no_table"_s);
        w.server.on("POST", kOcr, FakeResponse::json(R"({"code":200,"data":{"rows":[],"provider":"qwen"}})"));
        QTest::mouseClick(page->qwenButton(), Qt::LeftButton);
        QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == 3; }));
        QCOMPARE(jr::parse(w.server.requests("POST", kOcr)[2].body)["engine"], Json("qwen"));
        QVERIFY(w.waitUntil([&] { return w.state(0).provider == u"qwen"_s && page->view() == View::NoTable; }));
        QVERIFY(!page->qwenButton()->isVisible());

        w.addPage({}, "not a picture");
        w.settle();
        QTest::mouseClick(page->chips()[1], Qt::LeftButton);
        QTest::mouseClick(page->recognizeButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->view() == View::Error; }));
        QCOMPARE(page->errorText()->text(), u"这一页图片读不出来"_s);
        QCOMPARE(w.ocrRequests(), 3);
    }

    // "全部识别" over a page with a table, one whose only recognition failed, one without a
    // table and one never recognised: the last three, one after another; the first untouched.
    void recognizesAllPagesWithoutATable()
    {
        TableWorld w(4);
        w.giveTable(0, {{u"keep"_s}});
        w.state(1).error = u"失败了"_s;
        w.state(2).rows = QList<QStringList>();
        QList<std::shared_ptr<FakeGate>> gates{FakeGate::create(), FakeGate::create(), FakeGate::create()};
        w.server.onSequence("POST", kOcr,
                            {FakeResponse::json(kTable).heldBy(gates[0]), FakeResponse::json(kTable).heldBy(gates[1]),
                             FakeResponse::json(kTable).heldBy(gates[2])});
        TableExtractPage* page = w.open();
        QTest::mouseClick(page->recognizeAllButton(), Qt::LeftButton);
        QCOMPARE(page->recognizeAllButton()->text(), u"识别中…"_s);
        QVERIFY(!page->recognizeAllButton()->isEnabled());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == i + 1; }));
            w.settle();
            QCOMPARE(w.ocrRequests(), i + 1); // one at a time
            QVERIFY(w.state(i + 1).busy);
            gates[i]->open();
        }
        QVERIFY(w.waitUntil([&] { return !page->isBatchRunning(); }));
        QCOMPARE(page->recognizeAllButton()->text(), u"全部识别"_s);
        QCOMPARE(*w.state(0).rows, QList<QStringList>{{u"keep"_s}});
        for (int i = 1; i < 4; ++i)
            QCOMPARE(w.state(i).rows->size(), 3);
        QVERIFY(!w.state(1).error);
    }

    // "取消识别" during "全部识别": the page under recognition returns to what it showed, no
    // further page starts.
    void cancelsDuringRecognizeAll()
    {
        TableWorld w(3);
        auto gate = FakeGate::create();
        w.server.on("POST", kOcr, FakeResponse::json(kTable).heldBy(gate));
        TableExtractPage* page = w.open();
        QTest::mouseClick(page->recognizeAllButton(), Qt::LeftButton);
        QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == 1; }));
        QVERIFY(w.waitUntil([&] { return page->view() == View::Busy; }));
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return !page->isBatchRunning(); }));
        gate->open();
        w.settle();
        QCOMPARE(page->view(), View::NotRecognized);
        QCOMPARE(w.chipTexts(page)[0], u"第 1 页 · 未识别"_s);
        QVERIFY(!page->isTickerRunning());
        QCOMPARE(w.ocrRequests(), 1);
    }

    // Cancelling the re-recognition of a page with a table shows the old table again.
    void cancelledRerecognitionKeepsTheTable()
    {
        TableWorld w(1);
        w.giveTable(0, {{u"旧"_s, u"表"_s}});
        auto gate = FakeGate::create();
        w.server.on("POST", kOcr, FakeResponse::json(kTable).heldBy(gate));
        TableExtractPage* page = w.open();
        QCOMPARE(page->view(), View::Table);
        QTest::mouseClick(page->rerecognizeButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->view() == View::Busy; }));
        QVERIFY(page->exportButton()->isEnabled()); // the old table still counts
        QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == 1; }));
        QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->view() == View::Table; }));
        gate->open();
        QCOMPARE(*w.state(0).rows, (QList<QStringList>{{u"旧"_s, u"表"_s}}));
        QCOMPARE(page->grid()->cellText(0, 0), u"旧"_s);
    }

    // The shown page leaves the session: page 1 is shown and its table is dropped.
    void followsTheSession()
    {
        TableWorld w(3);
        w.giveTable(2, {{u"a"_s}});
        const QString third = w.raw(2);
        TableExtractPage* page = w.open();
        QTest::mouseClick(page->chips()[2], Qt::LeftButton);
        QCOMPARE(page->currentIndex(), 2);
        w.flow().removeScanPageAt(2);
        QVERIFY(w.waitUntil([&] { return page->chips().size() == 2; }));
        QCOMPARE(page->currentIndex(), 0);
        QVERIFY(page->chips()[0]->isChecked());
        QVERIFY(!w.tables().find(third));
    }

    // Closing during a recognition cancels it; on reopening the page is not recognising.
    // Closing during "全部识别" starts no further page.
    void closingCancels()
    {
        TableWorld w(2);
        auto gate = FakeGate::create();
        w.server.on("POST", kOcr, FakeResponse::json(kTable).heldBy(gate));
        TableExtractPage* page = w.open();
        QTest::mouseClick(page->recognizeAllButton(), Qt::LeftButton);
        QVERIFY(w.server.waitFor([&] { return w.ocrRequests() == 1; }));
        QPointer<TableExtractPage> closing(page);
        w.close();
        QVERIFY(w.waitUntil([&] { return !closing; }));
        QVERIFY(w.waitUntil([&] { return !w.state(0).busy; }));
        gate->open();
        w.settle();
        QCOMPARE(w.ocrRequests(), 1);
        QVERIFY(!w.state(0).rows);
        page = w.open();
        w.settle();
        QCOMPARE(page->view(), View::NotRecognized);
        QCOMPARE(w.chipTexts(page)[0], u"第 1 页 · 未识别"_s);
    }

    // Tables on pages 1 and 3: two sheets in session order named by position, every row as
    // long as the longest; the file saved under the time's name.
    void exportsEveryTable()
    {
        TableWorld w(3);
        auto* saver = new FakeFileSaverIO;
        w.app->fileSaver().init(std::unique_ptr<FileSaverIO>(saver));
        w.server.on("POST", kExport, FakeResponse::bytes("PK\x03\x04 sheets", "application/octet-stream"));
        TableExtractPage* page = w.open();
        QVERIFY(!page->exportButton()->isEnabled());
        w.giveTable(0, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}});
        w.giveTable(2, {{u"x"_s, u"y"_s, u"z"_s}, {u"1"_s}, {}}, {{0, 0, 1, 2}});
        QTest::mouseClick(page->chips()[1], Qt::LeftButton);
        QVERIFY(page->exportButton()->isEnabled());
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"已导出 2 张表格"_s));
        const QList<FakeRequest> sent = w.server.requests("POST", kExport);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body,
                 QByteArray(R"({"sheets":[{"name":"第1页","rows":[["a","b"],["c","d"]],"merges":[]},)"
                            R"({"name":"第3页","rows":[["x","y","z"],["1","",""],["","",""]],)"
                            R"("merges":[{"r":0,"c":0,"rowspan":1,"colspan":2}]}]})"));
        QCOMPARE(saver->fileName, u"表格提取_20260305_091502.xlsx"_s);
        QVERIFY(w.waitUntil([&] { return !page->isExporting() && page->exportButton()->isEnabled(); }));
    }

    // A file that was not written is a failure, shown once on the error colour; the server's
    // refusal too; the tables stay.
    void exportFailures()
    {
        TableWorld w(1);
        auto* saver = new FakeFileSaverIO;
        saver->fail = true;
        w.app->fileSaver().init(std::unique_ptr<FileSaverIO>(saver));
        w.server.on("POST", kExport, FakeResponse::bytes("PK\x03\x04 sheets", "application/octet-stream"));
        w.giveTable(0, {{u"a"_s}});
        TableExtractPage* page = w.open();
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"导出失败：文件保存失败"_s));
        SnackBar* snack = w.currentSnack();
        QVERIFY(snack && snack->options().background);
        QVERIFY(w.waitUntil([&] { return page->exportButton()->isEnabled(); }));
        w.settle();
        QVERIFY(!w.snacks.contains(u"已开始下载"_s));
        QCOMPARE(w.snacks.count(u"导出失败：文件保存失败"_s), 1);

        w.dropSnacks();
        w.server.on("POST", kExport, FakeResponse::json(R"({"code":500,"msg":"导出服务繁忙"})", 500));
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"导出失败：导出服务繁忙"_s));
        QVERIFY(w.state(0).hasTable());
    }
};

VARDELO_TEST_MAIN(TableExtractPageTest)
#include "table_extract_page_test.moc"
