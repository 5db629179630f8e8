// The collage report page: a new collage, layouts, cell taps, videos, starting anew, making the
// JPEG and its recipe, reopening and overwriting it, and the notices; the snack bar that stays.
#include "features/camera/services/camera_services.h"
#include "camera/camera_helpers.h"
#include "core/spawn.h"
#include "features/camera/pages/collage/collage_page.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/collage_service.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/driven_timer.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace collagetest {
// Runs the collage page at "/c" with its picker replaced by a scripted queue. A test fills
// `answers`, runs a page operation through run(), then reads the two asked lists to see what the
// page requested.
struct CollageWorld : testsupport::PageWorld {
    QList<std::optional<QList<MediaItem>>> answers; // what the picker answers, in turn
    // Both asked lists grow by one entry per picker call, including calls that find no answer
    // left, so equal indexes describe the same call.
    QList<int> askedMax;
    QList<QList<AlbumSource>> askedSources;

    explicit CollageWorld(const QString& userName = u"测试用户"_s)
    {
        testsupport::TestUser user;
        user.name = userName;
        start({.role = u"admin"_s, .routes = {testsupport::pageRoute<CollagePage>(u"/c"_s)}, .user = user});
    }
    ~CollageWorld() { stop(); }

    CollagePage* open()
    {
        auto* page = PageWorld::open<CollagePage>(u"/c"_s);
        // The picker captures this world, so the page must not ask for pictures after the world is
        // gone.
        if (page)
            page->setPicker([this](int max, QList<AlbumSource> sources) { return answer(max, sources); });
        return page;
    }
    // Takes answers from the front, in the order they were queued. An empty queue returns nullopt,
    // which the page sees as a cancelled picker; a test therefore cancels by queuing nothing.
    QCoro::Task<std::optional<QList<MediaItem>>> answer(int max, QList<AlbumSource> sources)
    {
        askedMax << max;
        askedSources << sources;
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QString photo(const QString& name, QColor colour = QColor(90, 140, 200)) const
    {
        return writeFile(CameraServices::of(*app).captureFlow().libraryDir() + u'/' + name, encodedImage(QSize(160, 120), colour));
    }
    QList<MediaItem> photos(int n) const
    {
        QList<MediaItem> items;
        // Hues step by 36, so photo 9 gets 324. A hue must stay below 360, which limits n to 10.
        // Names restart at IMG_0.jpg on every call, so two calls in one world yield the same
        // paths.
        for (int i = 0; i < n; ++i)
            items << MediaItem(photo(u"IMG_%1.jpg"_s.arg(i), QColor::fromHsv(i * 36, 200, 200)), false,
                               QDateTime::currentDateTime());
        return items;
    }
    MediaItem video(const QString& name = u"VID_1.mp4"_s) const
    {
        // The bytes cannot be decoded as a video, so the aspect ratio is handed over in the extras
        // instead of being read from the file.
        const QString file = writeFile(CameraServices::of(*app).captureFlow().libraryDir() + u'/' + name, "not really a video");
        MediaItem::Extras extras;
        extras.videoAspect = 16.0 / 9.0;
        return MediaItem(file, true, QDateTime::currentDateTime(), extras);
    }
    // Runs a page operation to its end.
    bool run(QCoro::Task<void> task)
    {
        bool done = false;
        // The completion callback sets the flag while waitUntil polls it. False means that the
        // task had not finished within 15 seconds.
        spawn(window.get(), std::move(task), [&done] { done = true; });
        return waitUntil([&] { return done; }, 15000);
    }
};
} // namespace collagetest

using namespace collagetest;

// Every test slot builds its own world, so no page, picker queue or notice carries over from one
// to the next. Q_OBJECT inside a .cpp file is why the generated .moc is included at the end.
class CollagePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newPageStartsEmptyWithTheReporter()
    {
        CollageWorld w;
        auto* page = w.open();
        QVERIFY(page);
        QCOMPARE(page->chips()->currentLabel(), u"四格"_s);
        // The starting layout has four cells and no items, so 4 - 0 = 4 are reported missing.
        QCOMPARE(page->stateLine()->text(), u"还差 4 张（四格）"_s);
        QVERIFY(!page->generateButton()->isEnabled());
        QCOMPARE(page->reporterField()->text(), u"测试用户"_s);
        QCOMPARE(page->pickButton()->text(), u"选择照片"_s);
        QCOMPARE(page->hint()->text(), u"点左边的预览可放大"_s);
        QVERIFY(page->newButton()->isHidden());
        // No album copy is made here, so the footer claims none.
        QCOMPARE(page->footer()->text(), u"生成的图会存进「我的照片」。"_s);
        QCOMPARE(page->reporterField()->maxLength(), 12);
        QCOMPARE(page->titleField()->maxLength(), 30);
    }

    void userWithoutNameLeavesReporterEmpty()
    {
        CollageWorld w(QString{});
        auto* page = w.open();
        QVERIFY(page->reporterField()->text().isEmpty());
    }

    void switchingLayoutsDropsItemsFromTheEnd()
    {
        CollageWorld w;
        auto* page = w.open();
        page->setLayout(CollageLayout::Grid9);
        const QList<MediaItem> nine = w.photos(9);
        // The layout is set before picking because the page asks for as many items as the layout
        // has cells, here 9.
        w.answers << nine;
        QVERIFY(w.run(page->pick()));
        QCOMPARE(w.askedMax, QList<int>{9});
        QCOMPARE(page->items().size(), 9);
        QCOMPARE(page->stateLine()->text(), u"已选 9 张"_s);
        QCOMPARE(page->pickButton()->text(), u"重选"_s);
        QVERIFY(page->generateButton()->isEnabled());

        page->chips()->chip(0)->click(); // 两格
        QCOMPARE(page->layout(), CollageLayout::Grid2);
        QCOMPARE(page->items(), nine.mid(0, 2));
        page->setLayout(CollageLayout::Grid9);
        // Going back to nine cells does not bring the dropped items back: 9 cells minus the 2 kept
        // leaves 7 missing.
        QCOMPARE(page->stateLine()->text(), u"还差 7 张（九格）"_s);
        // The new decode leaves the dropped cells empty.
        QVERIFY(w.waitUntil([&] { return page->photos().size() == 9 && page->photos()[2].isNull(); }));
        // photos() has one entry per cell, not per item, so two items in nine cells give nine
        // entries. The first two must still decode, which shows that the empty third cell is not
        // just a decode that failed altogether.
        QVERIFY(!page->photos()[0].isNull());
        QVERIFY(!page->photos()[1].isNull());
    }

    void tappingCellsAppendsReplacesOrPreviews()
    {
        CollageWorld w;
        auto* page = w.open();
        const QList<MediaItem> three = w.photos(3);
        // The slots are fetched once and read again after later picks, which relies on the page
        // keeping the same slot objects while the layout stays the same.
        auto slots = page->preview()->slots();
        QCOMPARE(slots.size(), 4);
        QCOMPARE(slots[0]->state(), CollageCellSlot::State::NextEmpty);
        QCOMPARE(slots[1]->state(), CollageCellSlot::State::Idle);

        // Cell 0 is the next empty one, so its pick is appended; that makes cell 1 the next empty
        // one for the second tap.
        w.answers << QList<MediaItem>{three[0]};
        QVERIFY(w.run(page->tapCell(0)));
        w.answers << QList<MediaItem>{three[1]};
        QVERIFY(w.run(page->tapCell(1)));
        QCOMPARE(page->items(), (QList<MediaItem>{three[0], three[1]}));
        // A cell tap asks for a single item, even though four cells and then three are still free.
        QCOMPARE(w.askedMax, (QList<int>{1, 1}));
        QCOMPARE(w.askedSources.first(), (QList<AlbumSource>{AlbumSource::App, AlbumSource::System}));
        QCOMPARE(slots[0]->state(), CollageCellSlot::State::Filled);
        QCOMPARE(slots[2]->state(), CollageCellSlot::State::NextEmpty);
        QCOMPARE(slots[2]->accessibleName(), u"第 3 格：添加照片"_s);

        // Cell 0 is filled now, so the pick replaces it in place: [0, 1] becomes [2, 1], with the
        // length and the second item unchanged.
        w.answers << QList<MediaItem>{three[2]};
        QVERIFY(w.run(page->tapCell(0)));
        QCOMPARE(page->items(), (QList<MediaItem>{three[2], three[1]}));
        // A cancelled picker changes nothing.
        QVERIFY(w.run(page->tapCell(1)));
        QCOMPARE(page->items().size(), 2);

        // An idle cell lets the tap through to the card: the full preview.
        const QRect idle = slots[3]->geometry();
        QVERIFY(slots[3]->isHidden());
        // The click goes to the preview itself at the hidden slot's centre, because a hidden
        // widget receives no clicks from the user.
        QTest::mouseClick(page->preview(), Qt::LeftButton, {}, idle.center());
        QVERIFY(w.waitUntil([&] { return w.topEntry() != nullptr; }));
        QCOMPARE(w.topEntry()->title(), u"拼图预览"_s);
    }

    void videoChangesButtonHintAndFooter()
    {
        CollageWorld w;
        auto* page = w.open();
        QList<MediaItem> items = w.photos(3);
        // Inserting at 1 gives photo, video, photo, photo, so videoIndex() must be 1. A single
        // video among four items is enough to switch the button, hint and footer to video output.
        items.insert(1, w.video());
        w.answers << items;
        QVERIFY(w.run(page->pick()));
        QCOMPARE(page->videoIndex(), 1);
        QCOMPARE(page->generateButton()->accessibleName(), u"生成视频并保存"_s);
        QVERIFY(page->generateButton()->text().endsWith(u"生成视频并保存"_s));
        QCOMPARE(page->hint()->text(), u"视频只能取第一帧（拼图是静态图）"_s);
        QCOMPARE(page->footer()->text(),
                 u"含视频 → 会生成一段 MP4（可能要等十几秒到一分钟）。\n存进「我的照片」，发给别人点开就能播。"_s);

        // No video composer on this desktop: the failure notice, and the page is usable again.
        QVERIFY(w.run(page->generate()));
        QVERIFY(w.snackReads(u"视频生成失败，换一段短一点的再试"_s));
        QVERIFY(!page->isBusy());
        QVERIFY(page->generateButton()->isEnabled());
    }

    void makingReopeningAndOverwritingACollage()
    {
        CollageWorld w;
        auto* page = w.open();
        const QList<MediaItem> four = w.photos(4);
        w.answers << four;
        QVERIFY(w.run(page->pick()));
        page->titleField()->setText(u"3号皮带机"_s);
        page->noteField()->setPlainText(u"第一行\n第二行"_s);
        QVERIFY(w.run(page->generate()));
        QVERIFY(!page->isBusy());

        // The folder is listed instead of asking the page for a path, so the test also proves that
        // one generate() leaves exactly one JPEG.
        const QDir folder(CameraServices::of(*w.app).captureFlow().collageDir());
        const QStringList jpegs = folder.entryList({u"*.jpg"_s}, QDir::Files);
        QCOMPARE(jpegs.size(), 1);
        const QString made = folder.filePath(jpegs.first());
        QVERIFY(QImage(made).width() == CollageService::kOutputWidth);
        // The recipe is found from the JPEG's path alone, which is what lets the page reopen a
        // collage later.
        const auto draft = CollageService::readDraft(made);
        QVERIFY(draft);
        QCOMPARE(draft->title, u"3号皮带机"_s);
        QCOMPARE(draft->note, u"第一行\n第二行"_s);
        QCOMPARE(draft->reporter, u"测试用户"_s);
        QCOMPARE(draft->sources.size(), 4);
        QVERIFY(w.currentSnack());
        // The notice with "去看看" stays until it is used.
        SnackBar* bar = w.currentSnack();
        QCOMPARE(bar->options().actionText, u"去看看"_s);
        QVERIFY(bar->options().staysUntilDismissed);

        // "新建一张" keeps the reporter and empties the rest.
        page->reporterField()->setText(u"老王"_s);
        // Nothing is being edited yet, so this covers clearing a collage that was just made. The
        // reporter is changed first to show that the typed name is kept, not reset to the user's
        // name.
        page->stopEditing();
        QVERIFY(page->items().isEmpty());
        QVERIFY(page->titleField()->text().isEmpty());
        QVERIFY(page->noteField()->toPlainText().isEmpty());
        QCOMPARE(page->reporterField()->text(), u"老王"_s);
        QCOMPARE(page->layout(), CollageLayout::Grid4);

        // Reopen it (one source photo is gone meanwhile: it still takes its cell).
        QFile::remove(draft->sources[3]);
        // The notice about the saved collage stays until it is used, so it is cleared before the
        // next notice is read.
        w.dropSnacks();
        w.answers << QList<MediaItem>{MediaItem(made, false, QFileInfo(made).lastModified())};
        QVERIFY(w.run(page->openExisting()));
        QCOMPARE(w.askedMax.last(), 1);
        QCOMPARE(w.askedSources.last(), QList<AlbumSource>{AlbumSource::Collages});
        QCOMPARE(page->editing(), std::optional<QString>(made));
        // The missing source still counts as an item, so the other three keep their cells; its
        // decoded photo at index 3 is null.
        QCOMPARE(page->items().size(), 4);
        QCOMPARE(page->titleField()->text(), u"3号皮带机"_s);
        // The recipe's reporter replaces the name typed above, so the field goes from 老王 back to
        // 测试用户.
        QCOMPARE(page->reporterField()->text(), u"测试用户"_s);
        QVERIFY(w.snackReads(CollagePage::openedText()));
        QCOMPARE(page->hint()->text(), u"正在编辑 %1，生成会覆盖它"_s.arg(QFileInfo(made).fileName()));
        QVERIFY(page->newButton()->isVisible());
        QVERIFY(page->photos()[3].isNull());

        page->titleField()->setText(u"改过的标题"_s);
        QVERIFY(w.run(page->generate()));
        QVERIFY(w.snackReads(u"已更新原来那张"_s));
        // The same list of file names as before shows that the collage was overwritten in place
        // and no second file was added.
        QCOMPARE(folder.entryList({u"*.jpg"_s}, QDir::Files), jpegs);
        QCOMPARE(CollageService::readDraft(made)->title, u"改过的标题"_s);
    }

    void collageWithoutRecipeCannotBeEdited()
    {
        CollageWorld w;
        auto* page = w.open();
        // A plain image placed in the collage folder has no recipe, so readDraft has nothing to
        // restore and the page must not enter editing.
        const QString old = writeFile(CameraServices::of(*w.app).captureFlow().collageDir() + u"/IMG_old.jpg"_s,
                                      encodedImage(QSize(100, 80)));
        w.answers << QList<MediaItem>{MediaItem(old, false, QDateTime::currentDateTime())};
        QVERIFY(w.run(page->openExisting()));
        QVERIFY(w.snackReads(CollagePage::noDraftText()));
        QCOMPARE(w.currentSnack()->options().background->resolve(), CollagePage::errorColour());
        QVERIFY(!page->editing());
    }

    void whileBusyOnlyChipsFieldsAndPreviewStayActive()
    {
        CollageWorld w;
        auto* page = w.open();
        w.answers << w.photos(4);
        QVERIFY(w.run(page->pick()));
        bool done = false;
        spawn(w.window.get(), page->generate(), [&] { done = true; });
        // generate() may finish before spawn() returns. The busy state can be checked only if it
        // is still running, so these checks are skipped otherwise.
        if (!done) {
            QVERIFY(page->isBusy());
            QCOMPARE(page->generateButton()->text(), u"正在生成…"_s);
            QVERIFY(!page->pickButton()->isEnabled());
            QVERIFY(!page->openButton()->isEnabled());
            QVERIFY(page->chips()->isEnabled());
            QVERIFY(page->titleField()->isEnabled());
            for (auto* slot : page->preview()->slots())
                QVERIFY(slot->isHidden());
        }
        // `done` is captured by reference, so the task has to finish before this function returns.
        QVERIFY(w.waitUntil([&] { return done; }, 15000));
        QVERIFY(!page->isBusy());
    }

    // The snack bar that stays (the notice with "去看看") and the landed ones beside it.
    void snackBarStaysUntilClosedOrUsed()
    {
        testsupport::PageWorld w({.role = u"admin"_s});
        bool used = false;
        showSnackBar(w.window.get(), u"已保存"_s,
                     {.durationMs = 10, .staysUntilDismissed = true, .actionText = u"去看看"_s,
                      .onAction = [&] { used = true; }});
        QVERIFY(w.waitUntil([&] { return w.currentSnack() != nullptr; }));
        SnackBar* bar = w.currentSnack();
        QVERIFY(bar->closeButton());
        // Its 10 ms run out (any timer of its own, fired by the test): it stays.
        for (QTimer* timer : bar->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->isActive())
                testsupport::runOut(timer);
        // Settling gives a bar that had begun to close the time to go. Comparing pointers then
        // proves that it is the same bar and not a new one.
        w.settle();
        QCOMPARE(w.currentSnack(), bar);
        // Using the action has to do two things: run the callback and close the bar.
        bar->actionButton()->click();
        QVERIFY(used);
        QVERIFY(w.waitUntil([&] { return w.currentSnack() == nullptr; }));

        // A staying bar without an action can be closed by its close button alone, so that path is
        // tested separately.
        showSnackBar(w.window.get(), u"第二条"_s, {.durationMs = 10, .staysUntilDismissed = true});
        QVERIFY(w.waitUntil([&] { return w.currentSnack() != nullptr; }));
        w.currentSnack()->closeButton()->click();
        QVERIFY(w.waitUntil([&] { return w.currentSnack() == nullptr; }));
    }

    void landedBarsStillCloseAfterTheirDuration()
    {
        testsupport::PageWorld w({.role = u"admin"_s});
        showSnackBar(w.window.get(), u"普通"_s, {.durationMs = 10});
        QVERIFY(w.waitUntil([&] { return w.currentSnack() != nullptr; }));
        // Without staysUntilDismissed there is no close button, and closeButton() returns null.
        QVERIFY(!w.currentSnack()->closeButton());
        // The bar's own timer runs here instead of being fired by the test; 2000 ms is an upper
        // limit for a 10 ms bar, not an expected time.
        QVERIFY(w.waitUntil([&] { return w.currentSnack() == nullptr; }, 2000));
    }
};

VARDELO_TEST_MAIN(CollagePageTest)
#include "collage_page_test.moc"
