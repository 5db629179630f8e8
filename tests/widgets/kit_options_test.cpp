// Options of the shared chips and photo tile: a chip row or status chips that start with no
// chip selected, the two looks of a selected chip, chips by keyboard, and the photo tile's
// smaller edge.
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/inspection/answer_chips.h"
#include "widgets/status_chips.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/chip_row.h"

#include <QSignalSpy>

namespace {

int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Rows of `image` (between its outer two pixels) holding anything but `fill`.
QList<int> inkRows(const QImage& image, const QColor& fill)
{
    QList<int> rows;
    for (int y = 2; y < image.height() - 2; ++y) {
        bool ink = false;
        for (int x = 2; x < image.width() - 2 && !ink; ++x)
            ink = distance(image.pixelColor(x, y), fill) > 60;
        if (ink)
            rows << y;
    }
    return rows;
}

} // namespace

class KitOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }
    void chipRowStartsEmpty();
    void statusChipsStartEmpty();
    void chipsByKeyboard_data();
    void chipsByKeyboard();
    void selectedChipLook_data();
    void selectedChipLook();
    void photoTileFitsItsEdge_data();
    void photoTileFitsItsEdge();
};

void KitOptionsTest::chipRowStartsEmpty()
{
    ChipOptions options;
    options.startEmpty = true;
    ChipRow row({QStringLiteral("早班"), QStringLiteral("中班"), QStringLiteral("晚班")}, nullptr, options);
    row.show();
    QSignalSpy changed(&row, &ChipRow::currentChanged);
    QCOMPARE(row.currentIndex(), -1);
    QCOMPARE(row.currentLabel(), QString());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!row.chip(i)->isChecked());

    QTest::mouseClick(row.chip(1), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(row.currentIndex(), 1);
    // Cleared by the page: nothing stays checked, and a tap selects again.
    row.setCurrentIndex(-1);
    QCOMPARE(row.currentIndex(), -1);
    QVERIFY(!row.chip(1)->isChecked());
    QTest::mouseClick(row.chip(2), Qt::LeftButton);
    QCOMPARE(row.currentIndex(), 2);
    // New labels keep an index in range and otherwise select nothing, not the first chip.
    row.setLabels({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    QCOMPARE(row.currentIndex(), 2);
    row.setLabels({QStringLiteral("甲")});
    QCOMPARE(row.currentIndex(), -1);
    QVERIFY(!row.chip(0)->isChecked());
}

void KitOptionsTest::statusChipsStartEmpty()
{
    const QList<StatusChip> list{{QStringLiteral("全部"), std::nullopt},
                                 {QStringLiteral("待审批"), QStringLiteral("pending")}};
    StatusChips chips(list, nullptr, ChipOptions{ChipStyle::Filled, true});
    QCOMPARE(chips.selectedIndex(), -1);
    QVERIFY(!chips.chip(QStringLiteral("全部"))->isChecked());
    chips.setSelectedValue(QStringLiteral("pending"));
    QCOMPARE(chips.selectedIndex(), 1);
    QCOMPARE(chips.selectedValue(), std::optional<QString>(QStringLiteral("pending")));

    StatusChips usual(list);
    QCOMPARE(usual.selectedIndex(), 0);
}

void KitOptionsTest::chipsByKeyboard_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("chip row") << "row";
    QTest::newRow("status chips") << "status";
    QTest::newRow("answer chips") << "answer";
}

// A row of chips is one Tab stop; the arrow keys move along it and choose nothing (a filter
// applied by each chip passed, a picker opened under the arrow); Space or Enter chooses.
void KitOptionsTest::chipsByKeyboard()
{
    QFETCH(QString, kind);
    std::unique_ptr<QWidget> row;
    QList<QPushButton*> chips;
    QStringList chosen; // what the row told, as the index chosen
    if (kind == u"row") {
        auto* r = new ChipRow({QStringLiteral("月度"), QStringLiteral("年度"), QStringLiteral("趋势")});
        connect(r, &ChipRow::currentChanged, r, [&chosen](int i) { chosen << QString::number(i); });
        chips = {r->chip(0), r->chip(1), r->chip(2)};
        row.reset(r);
    } else if (kind == u"status") {
        auto* r = new StatusChips({{QStringLiteral("全部"), std::nullopt},
                                   {QStringLiteral("待审批"), QStringLiteral("1")},
                                   {QStringLiteral("已完成"), QStringLiteral("2")}});
        connect(r, &StatusChips::chipTapped, r,
                [&chosen](const std::optional<QString>& v) { chosen << v.value_or(QStringLiteral("0")); });
        chips = {r->chip(0), r->chip(1), r->chip(2)};
        row.reset(r);
    } else {
        auto* r = new AnswerChips(QStringLiteral("轮胎"), {QStringLiteral("正常"), QStringLiteral("异常"), QStringLiteral("缺失")});
        connect(r, &AnswerChips::tapped, r, [r, &chosen](const QString&) {
            for (int i = 0; i < r->count(); ++i)
                if (r->chip(i)->isChecked())
                    chosen << QString::number(i);
        });
        chips = {r->chip(0), r->chip(1), r->chip(2)};
        row.reset(r);
    }
    row->resize(400, 60);
    row->show();
    row->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(row.get()));
    // One Tab stop: the row's first (or chosen) chip.
    int stops = 0;
    for (QPushButton* chip : chips)
        stops += (chip->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    QCOMPARE(stops, 1);
    QVERIFY(chips[0]->focusPolicy() & Qt::TabFocus);
    const QList<bool> before{chips[0]->isChecked(), chips[1]->isChecked(), chips[2]->isChecked()};

    chips[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chips[0], Qt::Key_Right);
    QVERIFY(chips[1]->hasFocus());
    QTest::keyClick(chips[1], Qt::Key_Down);
    QVERIFY(chips[2]->hasFocus());
    QTest::keyClick(chips[2], Qt::Key_Right); // the end of the row
    QVERIFY(chips[2]->hasFocus());
    QTest::keyClick(chips[2], Qt::Key_Left);
    QVERIFY(chips[1]->hasFocus());
    QCOMPARE(chosen, QStringList());
    QCOMPARE((QList<bool>{chips[0]->isChecked(), chips[1]->isChecked(), chips[2]->isChecked()}), before);

    QTest::keyClick(chips[1], Qt::Key_Space);
    QCOMPARE(chosen, QStringList{"1"});
    QVERIFY(chips[1]->isChecked());
    QTest::keyClick(chips[1], Qt::Key_Right);
    QTest::keyClick(chips[2], Qt::Key_Return);
    QCOMPARE(chosen, (QStringList{"1", "2"}));
    QVERIFY(chips[2]->isChecked() && !chips[1]->isChecked());
}

void KitOptionsTest::selectedChipLook_data()
{
    QTest::addColumn<bool>("statusChips");
    QTest::addColumn<ChipStyle>("style");
    QTest::newRow("chip row, accent") << false << ChipStyle::Accent;
    QTest::newRow("chip row, filled") << false << ChipStyle::Filled;
    QTest::newRow("status chips, filled") << true << ChipStyle::Filled;
    QTest::newRow("status chips, accent") << true << ChipStyle::Accent;
}

// Filled: the chip is the accent colour. Accent: only a faint accent tint inside, the accent
// on its border.
void KitOptionsTest::selectedChipLook()
{
    QFETCH(bool, statusChips);
    QFETCH(ChipStyle, style);
    std::unique_ptr<QWidget> holder;
    QPushButton* chip = nullptr;
    if (statusChips) {
        ChipOptions options;
        options.style = style;
        auto* chips = new StatusChips({{QStringLiteral("全部"), std::nullopt}, {QStringLiteral("已完成"), QStringLiteral("done")}},
                                      nullptr, options);
        holder.reset(chips);
        chip = chips->chip(0);
    } else {
        ChipOptions options;
        options.style = style;
        auto* row = new ChipRow({QStringLiteral("全部"), QStringLiteral("已完成")}, nullptr, options);
        holder.reset(row);
        chip = row->chip(0);
    }
    holder->resize(400, 80);
    holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
    QVERIFY(chip->isChecked());
    const QImage image = chip->grab().toImage();
    const QColor gold = AppColors::gold();
    const QColor inside = image.pixelColor(6, image.height() / 2); // the padding left of the text
    const QColor border = image.pixelColor(image.width() / 2, 0);
    if (style == ChipStyle::Filled) {
        QVERIFY2(distance(inside, gold) < 30, qPrintable(inside.name()));
    } else {
        QVERIFY2(distance(inside, gold) > 150, qPrintable(inside.name()));
        QVERIFY2(distance(border, gold) < 60, qPrintable(border.name()));
    }
}

void KitOptionsTest::photoTileFitsItsEdge_data()
{
    QTest::addColumn<int>("edge");
    QTest::newRow("form tile") << 80;
    QTest::newRow("check-in tile") << 64;
}

// The icon and the label both show whole at either edge: two bands of ink with a gap between,
// none cut at the tile's bottom.
void KitOptionsTest::photoTileFitsItsEdge()
{
    QFETCH(int, edge);
    AddPhotoTile tile(QStringLiteral("photo_camera"), QStringLiteral("拍照"), nullptr, edge);
    QCOMPARE(tile.size(), QSize(edge, edge));
    const QImage image = tile.grab().toImage();
    const QList<int> rows = inkRows(image, AppColors::surface2());
    QVERIFY(!rows.isEmpty());
    int bands = 1;
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows[i] > rows[i - 1] + 1)
            ++bands;
    QCOMPARE(bands, 2);
    QVERIFY2(rows.last() < edge - 4, qPrintable(QString::number(rows.last())));
    QVERIFY2(rows.first() > 4, qPrintable(QString::number(rows.first())));
}

VARDELO_TEST_MAIN(KitOptionsTest)
#include "kit_options_test.moc"
