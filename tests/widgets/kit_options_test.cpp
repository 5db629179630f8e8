// Options of the shared chips and photo tile: a chip row or status chips that start with no
// chip selected, the two looks of a selected chip, and the photo tile's smaller edge.
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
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

// Tab stops at the current chip; the arrow keys move the choice as a click would.
void KitOptionsTest::chipsByKeyboard()
{
    ChipRow row({QStringLiteral("月度"), QStringLiteral("年度"), QStringLiteral("趋势")});
    row.resize(400, 60);
    row.show();
    row.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&row));
    QSignalSpy changed(&row, &ChipRow::currentChanged);
    row.chip(0)->setFocus();
    QTest::keyClick(row.chip(0), Qt::Key_Right);
    QVERIFY(row.chip(1)->hasFocus());
    QCOMPARE(row.currentIndex(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QVERIFY(row.chip(1)->focusPolicy() & Qt::TabFocus);
    QVERIFY(!(row.chip(2)->focusPolicy() & Qt::TabFocus));
    QTest::keyClick(row.chip(1), Qt::Key_Right);
    QCOMPARE(row.currentIndex(), 2);

    const QList<StatusChip> list{{QStringLiteral("全部"), std::nullopt},
                                 {QStringLiteral("待审批"), QStringLiteral("pending")}};
    StatusChips chips(list);
    chips.resize(400, 60);
    chips.show();
    chips.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&chips));
    QSignalSpy tapped(&chips, &StatusChips::chipTapped);
    chips.chip(QStringLiteral("全部"))->setFocus();
    QTest::keyClick(chips.chip(QStringLiteral("全部")), Qt::Key_Right);
    QCOMPARE(tapped.count(), 1);
    QCOMPARE(tapped.at(0).at(0).value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("pending")));
    QVERIFY(chips.chip(QStringLiteral("待审批"))->hasFocus());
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
