// The scan review page on a seeded scan session and the real page pipeline: the list and what
// its tiles offer, the option pass (pages made again, a page still processing, a page finished
// meanwhile, a write failure), the export with its result dialog, cancel and failure, finishing,
// clearing, and back refused while busy.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/pages/scan/scan_page_preview_page.h"
#include "features/camera/pages/scan/scan_review_page.h"
#include "features/camera/services/scan_pdf_service.h"
#include "features/camera/shell/camera_shell_host.h"
#include "support/fake_camera_channel.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using scanreview::PageTile;

namespace scanreview_test {

QList<RouteDef> reviewRoutes()
{
    QList<RouteDef> routes = cameraTestRoutes();
    routes << RouteDef::page(u"/start"_s, [](const PageContext&) { return new QWidget; })
           << RouteDef::page(u"/camera/scan/table"_s, [](const PageContext&) {
                  auto* page = new QWidget;
                  page->setObjectName(u"tableStandIn"_s);
                  return page;
              });
    return routes;
}

// How grey a picture is: the largest difference between its channels at its centre.
int colourfulness(const QString& path)
{
    const QImage image(path);
    if (image.isNull())
        return -1;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

struct ReviewWorld : testsupport::PageWorld {
    FakeCameraChannel channel;
    QTemporaryDir rawDir; // raw photos outside the scan folder, for the tests that break it
    bool answered = false;
    std::optional<QVariant> answer;

    explicit ReviewWorld(int pages = 3)
    {
        platform.platform.camera = &channel;
        start({.role = u"driver"_s, .routes = reviewRoutes(), .size = QSize(420, 820),
               .now = QDateTime(QDate(2026, 3, 5), QTime(9, 15, 2))});
        for (int i = 0; i < pages; ++i)
            seedPage(i);
    }
    ~ReviewWorld() { stop(); }

    CaptureFlow& flow() const { return CameraServices::of(*app).captureFlow(); }
    ScanReviewTuning& tuning() const { return CameraServices::of(*app).scanReviewTuning(); }

    // A page shot and processed as the capture page does it, with the current options (not
    // processed: still processing). Page i is a colour of its own.
    ScanPage seedPage(int i, bool processed = true, bool rawOutside = false)
    {
        const QByteArray bytes = encodedImage(QSize(300, 400), QColor::fromHsv((70 * i) % 360, 220, 210));
        const QString raw = rawOutside ? writeFile(rawDir.filePath(u"SCAN_%1.jpg"_s.arg(i)), bytes)
                                       : writeFile(flow().reserveScanPage().path, bytes);
        flow().addScanPage(raw, std::nullopt, raw);
        if (processed)
            finishAsCapture(raw, CameraServices::of(*app).scanOptions());
        return pageOf(raw);
    }
    // The capture page finishes the page with `options`; the processed file.
    QString finishAsCapture(const QString& raw, ScanOptions options)
    {
        const auto made = ScanPdfService::processPage(fileBytes(raw), std::nullopt, options.crop, options.enhance,
                                                      ScanPdfService::kCaptureSide);
        const QString target = flow().claimPath(flow().scanDir(), u"jpg"_s, u"SCAN_P_"_s);
        writeFile(target, *made);
        flow().updateScanPageDisplay(raw, options.crop, target, options.enhance);
        return target;
    }
    ScanPage pageOf(const QString& raw) const
    {
        for (const ScanPage& p : flow().scanPages())
            if (p.rawPath == raw)
                return p;
        return {};
    }

    // Opened as the capture page opens it; its answer lands in `answer`.
    ScanReviewPage* open()
    {
        spawn(nullptr, router->pushForResult(u"/camera/scan/review"_s), [this](std::optional<QVariant> value) {
            answered = true;
            answer = std::move(value);
        });
        auto* frame = qobject_cast<CameraPageFrame*>(router->currentPage());
        auto* page = frame ? qobject_cast<ScanReviewPage*>(frame->child()) : nullptr;
        return settle() ? page : nullptr;
    }
    bool closedWith(const std::optional<QVariant>& expected)
    {
        return waitUntil([&] { return answered; }) && answer == expected;
    }
    bool idle(ScanReviewPage* page) { return waitUntil([page] { return !page->isBusy(); }); }
    template<class T = QWidget>
    T* inEntry(const QString& name) const
    {
        return topEntry() ? topEntry()->findChild<T*>(name) : nullptr;
    }
    void installSaver() { app->fileSaver().init(std::make_unique<FakeFileSaverIO>()); }
    QStringList pdfsIn(const QString& dir) const
    {
        return QDir(dir).entryList({u"*.pdf"_s}, QDir::Files);
    }
    QStringList rawPaths() const
    {
        QStringList out;
        for (const ScanPage& p : flow().scanPages())
            out << p.rawPath;
        return out;
    }
    // Runs the export and waits for its result dialog.
    bool exportToDialog(ScanReviewPage* page)
    {
        QTest::mouseClick(page->optionsBar()->exportButton(), Qt::LeftButton);
        return waitUntil([this] { return inEntry(u"scanDoneText"_s) != nullptr; }, 20000);
    }
};

} // namespace scanreview_test

using namespace scanreview_test;

class ScanReviewPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the list ----------------------------------------------------------------------------

    // Three processed pages and the default options: nothing is made again; the title, the
    // switches, each tile and what it is named.
    void opensWithoutRemaking()
    {
        ReviewWorld w;
        const QList<ScanPage> before = w.flow().scanPages();
        ScanReviewPage* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->bar()->title(), u"扫描件 · 3 页"_s);
        QVERIFY(page->tableButton()->isVisible() && page->clearButton()->isVisible());
        QVERIFY(page->optionsBar()->cropSwitch()->isChecked());
        QVERIFY(page->optionsBar()->enhanceSwitch()->isChecked());
        QCOMPARE(page->optionsBar()->cropSwitch()->accessibleName(), u"自动裁剪校正"_s);
        QCOMPARE(page->optionsBar()->enhanceSwitch()->accessibleName(), u"黑白增强"_s);
        QCOMPARE(page->tiles().size(), 3);
        for (int i = 0; i < 3; ++i) {
            PageTile* tile = page->tiles()[i];
            QCOMPARE(tile->statusLabel()->text(), u"点击预览"_s);
            QCOMPARE(tile->accessibleName(), u"第 %1 页，点击预览"_s.arg(i + 1));
            QCOMPARE(tile->menuButton()->accessibleName(), u"这一页的操作"_s);
            QCOMPARE(tile->menuButton()->toolTip(), u"这一页的操作"_s);
            QVERIFY(!tile->handle()->accessibleName().isEmpty());
            QVERIFY(w.waitUntil([tile] { return !tile->cover().isNull(); }));
            // Decoded at a width of 200 (the processed page is wider).
            QCOMPARE(tile->cover().width(), ScanReviewPage::kThumbWidth);
        }
        w.settle();
        QVERIFY(!page->isBusy());
        QCOMPARE(w.flow().scanPages(), before);
        QCOMPARE(w.channel.count(u"shrinkImage"_s), 0);

        // A page the capture page still processes says so.
        w.seedPage(3, false);
        QCOMPARE(page->bar()->title(), u"扫描件 · 4 页"_s);
        QCOMPARE(page->tiles()[3]->statusLabel()->text(), u"正在后台处理…"_s);
        QVERIFY(w.waitUntil([&] { return !page->tiles()[3]->cover().isNull(); }));
        w.settle();
        w.snapshot(u"scan_review_list"_s);
        // The menu opens from its button.
        QTest::mouseClick(page->tiles()[1]->menuButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->tiles()[1]->menu()->isVisible(); }));
        page->tiles()[1]->menu()->close();
    }

    // The menu's entries by position, and what each does to the session.
    void menuActions_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<int>>("order"); // the seeded pages, in the new order
        QTest::newRow("上移 on the first: disabled") << 0 << u"上移"_s << false << QList<int>{0, 1, 2};
        QTest::newRow("下移 on the first") << 0 << u"下移"_s << true << QList<int>{1, 0, 2};
        QTest::newRow("上移 on the middle") << 1 << u"上移"_s << true << QList<int>{1, 0, 2};
        QTest::newRow("下移 on the middle") << 1 << u"下移"_s << true << QList<int>{0, 2, 1};
        QTest::newRow("上移 on the last") << 2 << u"上移"_s << true << QList<int>{0, 2, 1};
        QTest::newRow("下移 on the last: disabled") << 2 << u"下移"_s << false << QList<int>{0, 1, 2};
        QTest::newRow("删除这一页 on the middle") << 1 << u"删除这一页"_s << true << QList<int>{0, 2};
    }
    void menuActions()
    {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(bool, enabled);
        QFETCH(QList<int>, order);
        ReviewWorld w;
        const QStringList raws = w.rawPaths();
        const ScanPage removed = w.flow().scanPages()[index];
        ScanReviewPage* page = w.open();
        QAction* action = page->tiles()[index]->menuAction(entry);
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), enabled);
        if (enabled)
            action->trigger();
        QStringList expected;
        for (int i : order)
            expected << raws[i];
        QCOMPARE(w.rawPaths(), expected);
        QCOMPARE(page->tiles().size(), order.size());
        if (entry == u"删除这一页"_s) {
            // At once, with its files.
            QVERIFY(!w.topEntry());
            QVERIFY(!QFile::exists(removed.path) && !QFile::exists(removed.rawPath));
            QCOMPARE(page->bar()->title(), u"扫描件 · 2 页"_s);
        }
    }

    // Deleting the only page leaves the empty view, whose button closes with false.
    void deletingTheOnlyPage()
    {
        ReviewWorld w(1);
        ScanReviewPage* page = w.open();
        PageTile* tile = page->tiles()[0];
        QVERIFY(!tile->menuAction(u"上移"_s)->isEnabled());
        QVERIFY(!tile->menuAction(u"下移"_s)->isEnabled());
        tile->menuAction(u"删除这一页"_s)->trigger();
        QVERIFY(w.flow().scanPages().isEmpty());
        QVERIFY(page->emptyView()->isVisible());
        QCOMPARE(page->emptyView()->text(), u"还没有扫描页"_s);
        QCOMPARE(page->bar()->title(), u"扫描件"_s);
        QVERIFY(!page->tableButton()->isVisible() && !page->clearButton()->isVisible());
        QVERIFY(page->backToCameraButton()->isVisible());
        w.snapshot(u"scan_review_empty"_s);
        QTest::mouseClick(page->backToCameraButton(), Qt::LeftButton);
        QVERIFY(w.closedWith(QVariant(false)));
    }

    // A page moves only when dragged by its handle, to where it lands; not while busy.
    void draggingByTheHandle()
    {
        ReviewWorld w;
        const QStringList raws = w.rawPaths();
        ScanReviewPage* page = w.open();
        QVERIFY(w.waitUntil([&] { return page->tiles()[2]->isVisible(); }));
        const auto drag = [&](QWidget* from, PageTile* over, int dy) {
            const QPoint start = from->rect().center();
            QTest::mousePress(from, Qt::LeftButton, {}, start);
            const QPoint end = from->mapFromGlobal(over->mapToGlobal(QPoint(over->width() / 2, over->height() / 2 + dy)));
            QMouseEvent move(QEvent::MouseMove, end, from->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(from, &move);
            QTest::mouseRelease(from, Qt::LeftButton, {}, end);
            w.settle();
        };
        // The first page dropped below the last one lands last.
        drag(page->tiles()[0]->handle(), page->tiles()[2], 10);
        QCOMPARE(w.rawPaths(), (QStringList{raws[1], raws[2], raws[0]}));
        // The last dropped just above the middle of the first lands first.
        drag(page->tiles()[2]->handle(), page->tiles()[0], -10);
        QCOMPARE(w.rawPaths(), (QStringList{raws[0], raws[1], raws[2]}));

        // While a pass runs, a drag changes nothing.
        w.channel.hold(u"shrinkImage"_s);
        QTest::mouseClick(page->optionsBar()->enhanceSwitch(), Qt::LeftButton);
        QVERIFY(page->isBusy());
        drag(page->tiles()[0]->handle(), page->tiles()[2], 10);
        QCOMPARE(w.rawPaths(), (QStringList{raws[0], raws[1], raws[2]}));
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"shrinkImage"_s) == 1; }));
        w.channel.release(u"shrinkImage"_s);
        QVERIFY(w.idle(page));
    }

    // A tap opens the preview inside the camera frame on a copy of the pages, also while busy;
    // the title bar's actions are disabled then, and 表格提取 opens the table page.
    void previewAndTitleActions()
    {
        ReviewWorld w;
        ScanReviewPage* page = w.open();
        w.channel.hold(u"shrinkImage"_s);
        QTest::mouseClick(page->optionsBar()->cropSwitch(), Qt::LeftButton);
        QVERIFY(page->isBusy());
        QVERIFY(!page->tableButton()->isEnabled() && !page->clearButton()->isEnabled());
        QVERIFY(!page->tiles()[1]->menuAction(u"删除这一页"_s)->isEnabled());
        const QList<ScanPage> pages = w.flow().scanPages();
        QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return qobject_cast<CameraPageFrame*>(w.router->currentPage()) != nullptr
                                         && w.router->currentPage()->findChild<ScanPagePreviewPage*>(); }));
        auto* preview = w.router->currentPage()->findChild<ScanPagePreviewPage*>();
        QCOMPARE(preview->title(), u"预览 · 第 2 / 3 页"_s);
        QCOMPARE(preview->optionsLabel()->text(), u"未校正 · 已增强"_s);
        QCOMPARE(preview->pager()->count(), pages.size());
        w.router->pop();
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"shrinkImage"_s) == 1; }));
        w.channel.release(u"shrinkImage"_s);
        QVERIFY(w.idle(page));
        QVERIFY(page->tableButton()->isEnabled());
        QTest::mouseClick(page->tableButton(), Qt::LeftButton);
        QCOMPARE(w.router->location(), u"/camera/scan/table"_s);
    }

    // ---- the option pass ---------------------------------------------------------------------

    // "黑白增强" off: the three pages are made again in colour, the old images go, the current
    // flag follows (later shots are made in colour); on again: grey again.
    void switchingEnhanceRemakesThePages()
    {
        ReviewWorld w;
        const QList<ScanPage> before = w.flow().scanPages();
        ScanReviewPage* page = w.open();
        for (const ScanPage& p : before)
            QCOMPARE(colourfulness(p.path), 0);
        // The pass is held at its first page while the test looks at the busy page: unheld, it
        // may be over before the click returns.
        w.channel.hold(u"shrinkImage"_s);
        QTest::mouseClick(page->optionsBar()->enhanceSwitch(), Qt::LeftButton);
        QVERIFY(page->isBusy());
        QVERIFY(page->busyOverlay()->isVisible());
        QCOMPARE(page->busyText(), u"正在应用设置…"_s);
        QVERIFY(!page->optionsBar()->enhanceSwitch()->isEnabled());
        QCOMPARE(page->optionsBar()->exportButton()->accessibleName(), u"正在生成 PDF…"_s);
        QVERIFY(page->optionsBar()->exportRing()->isVisible());
        QVERIFY(!CameraServices::of(*w.app).scanOptions().enhance);
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"shrinkImage"_s) == 1; }));
        w.channel.release(u"shrinkImage"_s);
        QVERIFY(w.idle(page));
        QVERIFY(!page->busyOverlay()->isVisible());
        QCOMPARE(page->sweepsRun(), 1);
        const QList<ScanPage> after = w.flow().scanPages();
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after[i].rawPath, before[i].rawPath);
            QVERIFY(after[i].crop && !after[i].enhance && !after[i].processing);
            QVERIFY(QFileInfo(after[i].path).fileName().startsWith(u"SCAN_P_"_s));
            QVERIFY(after[i].path != before[i].path);
            QVERIFY(!QFile::exists(before[i].path));
            QVERIFY(QFile::exists(after[i].rawPath));
            QVERIFY(colourfulness(after[i].path) > 40);
            // Made at the review's size: the 300 × 400 photo stays as large as it is.
            QCOMPARE(page->tiles()[i]->page(), after[i]);
        }
        // Every page raw photo was asked to shrink first.
        QCOMPARE(w.channel.count(u"shrinkImage"_s), 3);
        // A page shot now is made with the current flag: in colour.
        QVERIFY(!CameraServices::of(*w.app).scanOptions().enhance);

        QTest::mouseClick(page->optionsBar()->enhanceSwitch(), Qt::LeftButton);
        QVERIFY(w.idle(page));
        for (const ScanPage& p : w.flow().scanPages())
            QVERIFY(p.enhance && colourfulness(p.path) == 0);
        QVERIFY(CameraServices::of(*w.app).scanOptions().enhance);
    }

    // A page still processing makes the pass sweep again (200 ms apart, here shortened) until
    // the capture page has finished it; it is then made with the new options.
    void processingPageRepeatsTheSweep()
    {
        ReviewWorld w(1);
        w.tuning().sweepPauseMs = 1;
        const ScanPage waiting = w.seedPage(1, false);
        ScanReviewPage* page = w.open();
        QTest::mouseClick(page->optionsBar()->enhanceSwitch(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return page->sweepsRun() >= 3; }));
        QVERIFY(page->isBusy());
        QVERIFY(!w.flow().scanPages()[0].enhance);
        // Finished with the options it read before the change.
        const QString captured = w.finishAsCapture(waiting.rawPath, ScanOptions{true, true});
        QVERIFY(w.idle(page));
        const ScanPage made = w.pageOf(waiting.rawPath);
        QVERIFY(!made.enhance && !made.processing);
        QVERIFY(made.path != captured);
        QVERIFY(!QFile::exists(captured));
    }

    // A page that never finishes: the pass ends after 50 sweeps; the page is left to the
    // capture page.
    void passEndsAfterFiftySweeps()
    {
        ReviewWorld w(1);
        w.tuning().sweepPauseMs = 0;
        const ScanPage waiting = w.seedPage(1, false);
        ScanReviewPage* page = w.open();
        QTest::mouseClick(page->optionsBar()->enhanceSwitch(), Qt::LeftButton);
        QVERIFY(w.idle(page));
        QCOMPARE(page->sweepsRun(), 50);
        QVERIFY(w.pageOf(waiting.rawPath).processing);
        QVERIFY(!w.flow().scanPages()[0].enhance);
    }

    // The capture page finishes a page while a sweep waits on another: the merged list keeps
    // the finished page's image.
    void pageFinishedMidSweepKeepsItsImage()
    {
        ReviewWorld w(1);
        w.tuning().sweepPauseMs = 1;
        const ScanPage waiting = w.seedPage(1, false);
        ScanReviewPage* page = w.open();
        w.channel.hold(u"shrinkImage"_s);
        QTest::mouseClick(page->optionsBar()->enhanceSwitch(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"shrinkImage"_s) == 1; }));
        // Processing started after the change: made with the new options.
        const QString captured = w.finishAsCapture(waiting.rawPath, ScanOptions{true, false});
        w.channel.release(u"shrinkImage"_s);
        QVERIFY(w.idle(page));
        const ScanPage kept = w.pageOf(waiting.rawPath);
        QCOMPARE(kept.path, captured);
        QVERIFY(QFile::exists(captured));
        QVERIFY(!w.flow().scanPages()[0].enhance);
        // Only the first page needed making again.
        QCOMPARE(w.channel.count(u"shrinkImage"_s), 1);
    }

    // A page made again cannot be written: the pass ends (busy off) and the failure is
    // printed as uncaught; the pages keep images that exist.
    void writeFailureEndsThePass()
    {
        ReviewWorld w(0);
        for (int i = 0; i < 2; ++i)
            w.seedPage(i, false, true);
        // A copy: each update publishes a new list.
        const QList<ScanPage> seeded = w.flow().scanPages();
        for (const ScanPage& p : seeded)
            w.flow().updateScanPageDisplay(p.rawPath, true, p.rawPath, true);
        ScanReviewPage* page = w.open();
        // The scan folder becomes a file: no new page can be written there.
        const QString scanDir = w.flow().scanDir();
        QVERIFY(QDir(scanDir).removeRecursively());
        writeFile(scanDir, "not a folder");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Uncaught\\] "_s));
        QTest::mouseClick(page->optionsBar()->cropSwitch(), Qt::LeftButton);
        QVERIFY(w.idle(page));
        QVERIFY(!page->busyOverlay()->isVisible());
        for (const ScanPage& p : w.flow().scanPages()) {
            QVERIFY(p.crop);
            QVERIFY(QFile::exists(p.path));
        }
        QFile::remove(scanDir);
    }

    // ---- export ------------------------------------------------------------------------------

    // The result dialog: pages, skipped pages and where the PDF is, by what could be written.
    void resultDialog_data()
    {
        QTest::addColumn<int>("unreadable"); // of four pages
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<QString>("text");
        QTest::newRow("Downloads copy") << 0 << true << u"共 4 页\n\n已保存：%1"_s;
        QTest::newRow("app copy only") << 0 << false << u"共 4 页\n\n已保存到 App，可直接分享导出"_s;
        QTest::newRow("1 of 4 unreadable") << 1 << true << u"共 3 页\n1 页无法读取，已跳过\n\n已保存：%1"_s;
    }
    void resultDialog()
    {
        QFETCH(int, unreadable);
        QFETCH(bool, downloads);
        QFETCH(QString, text);
        ReviewWorld w(4);
        if (downloads)
            w.installSaver();
        for (int i = 0; i < unreadable; ++i)
            writeFile(w.flow().scanPages()[i].rawPath, "not a picture");
        ScanReviewPage* page = w.open();
        QVERIFY(w.exportToDialog(page));
        QVERIFY(!page->isBusy());
        const QString pdf = u"/downloads/"_s + ScanPdfService::fileName();
        QCOMPARE(w.inEntry<QLabel>(u"scanDoneText"_s)->text(),
                 text.contains(u"%1"_s) ? text.arg(QDir::toNativeSeparators(pdf)) : text);
        QCOMPARE(w.topEntry()->title(), u"PDF 已生成"_s);
        QVERIFY(w.inEntry(u"scanDoneShare"_s));
        QVERIFY(w.inEntry(u"scanDoneFinish"_s));
        QCOMPARE(w.pdfsIn(w.app->dataDir() + u"/scans"_s).size(), 1);
        if (unreadable)
            w.snapshot(u"scan_review_result"_s);
        // A tap beside the dialog answers nothing: the page stays with its pages.
        w.router->back();
        QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
        QCOMPARE(w.flow().scanPages().size(), 4);
        QVERIFY(!w.answered);
    }

    // "完成" and "分享" finish the document: the session is cleared, scan mode ends and the
    // page closes with true; the PDF stays. Sharing has no sheet here.
    void finishingTheDocument_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("snack");
        QTest::newRow("完成") << u"scanDoneFinish"_s << QString();
        QTest::newRow("分享") << u"scanDoneShare"_s << u"调不起分享面板"_s;
    }
    void finishingTheDocument()
    {
        QFETCH(QString, button);
        QFETCH(QString, snack);
        ReviewWorld w;
        w.flow().enterScanMode();
        const QList<ScanPage> pages = w.flow().scanPages();
        ScanReviewPage* page = w.open();
        QVERIFY(w.exportToDialog(page));
        QTest::mouseClick(w.inEntry<QPushButton>(button), Qt::LeftButton);
        QVERIFY(w.closedWith(QVariant(true)));
        if (!snack.isEmpty())
            QVERIFY(w.snackReads(snack));
        QVERIFY(w.flow().scanPages().isEmpty());
        QVERIFY(!w.flow().scanMode());
        for (const ScanPage& p : pages)
            QVERIFY(!QFile::exists(p.path) && !QFile::exists(p.rawPath));
        QCOMPARE(w.pdfsIn(w.app->dataDir() + u"/scans"_s).size(), 1);
    }

    // A PDF written only to the temporary folder: neither button finishes, so the pages stay to
    // be exported again.
    void temporaryCopyKeepsTheScan()
    {
        ReviewWorld w;
        w.flow().enterScanMode();
        writeFile(w.app->dataDir() + u"/scans"_s, "not a folder");
        ScanReviewPage* page = w.open();
        QVERIFY(w.exportToDialog(page));
        QCOMPARE(w.inEntry<QLabel>(u"scanDoneText"_s)->text(), u"共 3 页\n\n已生成，可直接分享"_s);
        QCOMPARE(w.pdfsIn(w.app->tempDir()).size(), 1);
        QTest::mouseClick(w.inEntry<QPushButton>(u"scanDoneShare"_s), Qt::LeftButton);
        QVERIFY(w.snackReads(u"调不起分享面板"_s));
        QVERIFY(w.exportToDialog(page));
        QTest::mouseClick(w.inEntry<QPushButton>(u"scanDoneFinish"_s), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
        w.settle();
        QCOMPARE(w.flow().scanPages().size(), 3);
        QVERIFY(w.flow().scanMode());
        QVERIFY(!w.answered);
        QVERIFY(w.router->holds(page));
    }

    // Cancel: the overlay shows the progress and "取消导出"; back is refused meanwhile; the
    // export stops with its message and the pages stay.
    void cancellingTheExport()
    {
        ReviewWorld w;
        ScanReviewPage* page = w.open();
        w.channel.hold(u"shrinkImage"_s);
        QTest::mouseClick(page->optionsBar()->exportButton(), Qt::LeftButton);
        QVERIFY(page->isBusy() && page->isExporting());
        QCOMPARE(page->busyText(), u"正在生成 PDF… 0/3"_s);
        QVERIFY(page->exportProgress()->isVisible());
        QCOMPARE(page->exportProgress()->maximum(), 3);
        QVERIFY(page->cancelExportButton()->isVisible());
        QVERIFY(!page->optionsBar()->exportButton()->isEnabled());
        w.snapshot(u"scan_review_exporting"_s);
        // Esc, the mouse's back button and the bar's arrow all go through back(): refused.
        QVERIFY(w.router->back());
        QTest::keyClick(page, Qt::Key_Escape);
        QTest::mouseClick(page->bar()->backButton(), Qt::LeftButton);
        w.settle();
        QVERIFY(w.router->holds(page));
        QVERIFY(!w.answered);

        QTest::mouseClick(page->cancelExportButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return w.channel.waiting(u"shrinkImage"_s) == 1; }));
        w.channel.release(u"shrinkImage"_s);
        QVERIFY(w.snackReads(u"已取消导出，扫描页还在"_s));
        QVERIFY(!page->isBusy() && !page->busyOverlay()->isVisible());
        QCOMPARE(w.flow().scanPages().size(), 3);
        QVERIFY(w.pdfsIn(w.app->dataDir() + u"/scans"_s).isEmpty());
        // Back works again.
        QVERIFY(w.router->back());
        QVERIFY(w.waitUntil([&] { return w.answered; }));
        QVERIFY(!w.answer);
    }

    // No page can be read: the failure's own message after the prefix.
    void exportFailure()
    {
        ReviewWorld w(2);
        for (const ScanPage& p : w.flow().scanPages())
            writeFile(p.rawPath, "not a picture");
        ScanReviewPage* page = w.open();
        QTest::mouseClick(page->optionsBar()->exportButton(), Qt::LeftButton);
        QVERIFY(w.snackReads(u"生成 PDF 失败：所有页都无法读取"_s));
        QVERIFY(!page->isBusy());
        QCOMPARE(w.flow().scanPages().size(), 2);
    }

    // ---- clearing ----------------------------------------------------------------------------

    // "清空" asks first; confirmed, the session is cleared and the page closes with false while
    // scan mode stays on.
    void clearingAll()
    {
        ReviewWorld w;
        w.flow().enterScanMode();
        const QList<ScanPage> pages = w.flow().scanPages();
        ScanReviewPage* page = w.open();
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return qobject_cast<ConfirmDialog*>(w.topEntry()); }));
        auto* dialog = qobject_cast<ConfirmDialog*>(w.topEntry());
        QCOMPARE(dialog->title(), u"清空扫描件？"_s);
        QCOMPARE(dialog->messageLabel()->text(), u"已拍的页会全部删除，不能恢复。"_s);
        QCOMPARE(dialog->cancelButton()->text(), u"取消"_s);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
        QCOMPARE(w.flow().scanPages().size(), 3);

        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QVERIFY(w.waitUntil([&] { return qobject_cast<ConfirmDialog*>(w.topEntry()); }));
        dialog = qobject_cast<ConfirmDialog*>(w.topEntry());
        QCOMPARE(dialog->confirmButton()->text(), u"清空"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(w.closedWith(QVariant(false)));
        QVERIFY(w.flow().scanPages().isEmpty());
        QVERIFY(w.flow().scanMode());
        for (const ScanPage& p : pages)
            QVERIFY(!QFile::exists(p.path) && !QFile::exists(p.rawPath));
    }
};

VARDELO_TEST_MAIN(ScanReviewPageTest)
#include "scan_review_page_test.moc"
