/*
 * Tests the page that takes yearly costs per vehicle for a base year and has a monthly budget
 * calculated from them. A successful import posts the valid rows, requests the calculation for
 * 2025-03, shows one combined message and closes, handing the month back to whoever pushed the
 * page. BaselineEntry::parse decides which rows are valid and is tested on its own, without a
 * page. The other tests fill rows through fillBaselineRow and check row handling, the year picker,
 * and the cases in which nothing may be sent or calculated.
 */
#include "budget_page_world.h"

#include "core/spawn.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/app_bar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

const QString kBaselineImportPath = QStringLiteral("/api/ledger/budget/import");

// The import page pushed the way the budget page does, with what it hands back.
struct ImportOpened {
    BudgetImportPage* page = nullptr;
    // Two levels of optional: the outer one is empty until the page has closed, the inner one is
    // empty if it closed without a value. It is shared so that the callback can still write to it
    // after the local struct has been copied or is gone.
    std::shared_ptr<std::optional<std::optional<QVariant>>> result =
        std::make_shared<std::optional<std::optional<QVariant>>>();
};

ImportOpened openBaselineImport(BudgetTestWorld& w)
{
    ImportOpened opened;
    // Copied out so that the callback holds the shared pointer itself and not a reference to the
    // local struct.
    auto result = opened.result;
    spawn(w.window.get(), w.router->pushForResult(QStringLiteral("/ledger/budget/import")),
          [result](std::optional<QVariant> value) { *result = value; });
    // Read straight after the push, so it relies on the page being current before its result is
    // awaited. It becomes null if another page is on top or the world does not settle.
    opened.page = qobject_cast<BudgetImportPage*>(w.router->currentPage());
    if (!w.settle())
        opened.page = nullptr;
    return opened;
}

// row counts from 0, while the row numbers in the accessible names count from 1.
void fillBaselineRow(BudgetImportPage* page, int row, const QString& plate, const QString& total)
{
    page->plateInput(row)->setText(plate);
    page->totalInput(row)->setText(total);
}

} // namespace

class BudgetImportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowIsKeptOnlyWithPlateAndPositiveTotal_data();
    void rowIsKeptOnlyWithPlateAndPositiveTotal();
    void opensOnLastYearWithThreeEmptyRows();
    void rowsAreAddedAndRemoved();
    void emptyRowsSendNothing();
    void importSendsValidRowsInOrderThenCalculates();
    void failedImportKeepsThePage();
    void readersCannotImport();
};

// 0 can stand for a skipped row because a kept total is always above zero. The rows with blanks
// show that both fields are trimmed before they are judged.
void BudgetImportPageTest::rowIsKeptOnlyWithPlateAndPositiveTotal_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("total");
    QTest::addColumn<double>("kept"); // 0: skipped
    QTest::newRow("plain") << QStringLiteral("KT-001") << QStringLiteral("5000") << 5000.0;
    QTest::newRow("blanks around both") << QStringLiteral("  KT-001 ") << QStringLiteral(" 5000 ") << 5000.0;
    QTest::newRow("exponent") << QStringLiteral("KT-001") << QStringLiteral("1e5") << 100000.0;
    QTest::newRow("decimals and sign") << QStringLiteral("KT-001") << QStringLiteral("+1234.5") << 1234.5;
    QTest::newRow("zero") << QStringLiteral("KT-001") << QStringLiteral("0") << 0.0;
    QTest::newRow("negative") << QStringLiteral("KT-001") << QStringLiteral("-100") << 0.0;
    QTest::newRow("not a number") << QStringLiteral("KT-001") << QStringLiteral("abc") << 0.0;
    // Group separators are not stripped: the row is skipped, not read as 1200 or cut short to 1.
    QTest::newRow("separators") << QStringLiteral("KT-001") << QStringLiteral("1,200") << 0.0;
    // Too large for a double, so it must not slip through as infinity.
    QTest::newRow("overflow") << QStringLiteral("KT-001") << QStringLiteral("1e999") << 0.0;
    // Qt's number parsing accepts "inf" and "nan", so a successful conversion is not enough to
    // keep a row. Infinity would even pass a test for being above zero.
    QTest::newRow("infinity") << QStringLiteral("KT-001") << QStringLiteral("inf") << 0.0;
    QTest::newRow("nan") << QStringLiteral("KT-001") << QStringLiteral("nan") << 0.0;
    QTest::newRow("empty total") << QStringLiteral("KT-001") << QStringLiteral("  ") << 0.0;
    QTest::newRow("no plate") << QStringLiteral("   ") << QStringLiteral("5000") << 0.0;
}

void BudgetImportPageTest::rowIsKeptOnlyWithPlateAndPositiveTotal()
{
    QFETCH(QString, plate);
    QFETCH(QString, total);
    QFETCH(double, kept);
    const std::optional<BaselineEntry> entry = BaselineEntry::parse(plate, total);
    QCOMPARE(entry.has_value(), kept > 0);
    if (entry) {
        // The expected plate is the same for all kept rows, including the one entered with blanks
        // around it.
        QCOMPARE(entry->plateNumber, QStringLiteral("KT-001"));
        QCOMPARE(entry->totalAnnualCost, kept);
    }
}

void BudgetImportPageTest::opensOnLastYearWithThreeEmptyRows()
{
    BudgetTestWorld w;
    auto* page = w.open<BudgetImportPage>(QStringLiteral("/ledger/budget/import"));
    QCOMPARE(page->appBar()->title(), QStringLiteral("导入基准数据"));
    // The year before the current one, which is 2025 in this world, as the picker's latest date
    // below shows.
    QCOMPARE(page->baseYear(), QStringLiteral("2024"));
    QCOMPARE(page->yearChip()->text(), QStringLiteral("2024"));
    QCOMPARE(page->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(page->plateInput(i)->text().isEmpty() && page->totalInput(i)->text().isEmpty());
        QCOMPARE(page->totalInput(i)->placeholderText(), QStringLiteral("例: 50000"));
    }
    // Checks the shape of the sample plate, two capitals, a hyphen and three digits, instead of
    // one fixed text.
    QVERIFY(QRegularExpression(QStringLiteral("^例: [A-Z]{2}-\\d{3}$")).match(page->plateInput(0)->placeholderText()).hasMatch());
    QCOMPARE(page->plateInput(1)->accessibleName(), QStringLiteral("车辆编号 第2行"));
    QCOMPARE(page->totalInput(2)->accessibleName(), QStringLiteral("年度总费用(元) 第3行"));
    // Keeps the remove button large enough to hit: at least 30 by 30 pixels.
    QVERIFY(page->removeButton(0)->width() >= 30 && page->removeButton(0)->height() >= 30);

    page->yearChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    DatePickerDialog* picker = w.picker();
    QVERIFY(LedgerTestWorld::showsText(picker, QStringLiteral("选择基准年份")));
    // The picker opens on today's day and month in the base year, and its range ends today, so a
    // future year cannot be chosen.
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2024, 3, 9));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2025, 3, 9));
    // Only the year of the picked date is kept: 30 November 2022 gives "2022".
    picker->calendar()->setSelectedDate(QDate(2022, 11, 30));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return page->baseYear() == u"2022"; }));
    QCOMPARE(page->yearChip()->text(), QStringLiteral("2022"));
}

void BudgetImportPageTest::rowsAreAddedAndRemoved()
{
    BudgetTestWorld w;
    auto* page = w.open<BudgetImportPage>(QStringLiteral("/ledger/budget/import"));
    // Row 1 stays blank between two filled rows, so removing it shows whether the text of row 2
    // moves up with its own row.
    fillBaselineRow(page, 0, QStringLiteral("KT-001"), QStringLiteral("100"));
    fillBaselineRow(page, 2, QStringLiteral("KT-003"), QStringLiteral("300"));
    QTest::mouseClick(page->removeButton(1), Qt::LeftButton);
    QCOMPARE(page->rowCount(), 2);
    QCOMPARE(page->plateInput(1)->text(), QStringLiteral("KT-003"));
    // Names follow the new row numbers.
    QCOMPARE(page->plateInput(1)->accessibleName(), QStringLiteral("车辆编号 第2行"));
    // The button that removed row 3 is now named for row 2; a stale number would have a screen
    // reader announce the wrong row.
    QCOMPARE(page->removeButton(1)->accessibleName(), QStringLiteral("删除第2行"));
    page->addRowButton()->click();
    QCOMPARE(page->rowCount(), 3);
    QVERIFY(page->plateInput(2)->text().isEmpty());
    // Every row can go, the last one too.
    while (page->rowCount() > 0)
        QTest::mouseClick(page->removeButton(0), Qt::LeftButton);
    // Adding has to work from an empty list as well, and the new row must be reachable at index 0
    // and accept text.
    page->addRowButton()->click();
    QCOMPARE(page->rowCount(), 1);
    fillBaselineRow(page, 0, QStringLiteral("KT-009"), QStringLiteral("900"));
    QCOMPARE(page->plateInput(0)->text(), QStringLiteral("KT-009"));
}

void BudgetImportPageTest::emptyRowsSendNothing()
{
    BudgetTestWorld w;
    auto* page = w.open<BudgetImportPage>(QStringLiteral("/ledger/budget/import"));
    // Together with the blank row 0 this covers three kinds of invalid row: nothing entered, a
    // total without a plate, and a total that is not a number.
    fillBaselineRow(page, 1, QString(), QStringLiteral("5000"));
    fillBaselineRow(page, 2, QStringLiteral("KT-002"), QStringLiteral("abc"));
    page->importButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("请至少填写一条有效数据")});
    // Settles before counting, so that a request sent in spite of the message would be noticed.
    w.settle();
    QCOMPARE(w.count("POST", kBaselineImportPath), 0);
    QCOMPARE(w.router->currentPage(), page);
}

void BudgetImportPageTest::importSendsValidRowsInOrderThenCalculates()
{
    BudgetTestWorld w;
    FakeResponse imported = FakeResponse::json(ledgerPageOk(nullptr, QStringLiteral("导入2条，跳过0条")));
    // Holds the import reply back so that the busy text and the disabled button can be seen before
    // the page moves on.
    const auto held = FakeGate::create();
    w.server.on("POST", kBaselineImportPath, imported.heldBy(held));
    // Has to be ready before the import starts, because the calculation follows it without another
    // click.
    w.serveCalculation("2025-03", ledgerPageOk(Json::array(), QStringLiteral("已计算2辆车的预算")));
    ImportOpened opened = openBaselineImport(w);
    BudgetImportPage* page = opened.page;
    QVERIFY(page);
    fillBaselineRow(page, 0, QStringLiteral(" KT-001 "), QStringLiteral("36000"));
    // A negative total makes this row invalid. It is dropped without stopping the import of the
    // other two, and so is the blank row added below.
    fillBaselineRow(page, 1, QStringLiteral("KT-002"), QStringLiteral("-5"));
    fillBaselineRow(page, 2, QStringLiteral("KT-003"), QStringLiteral(" 1e5 "));
    page->addRowButton()->click();
    w.snapshot(QStringLiteral("budget_import_rows"));
    page->importButton()->click();
    QCOMPARE(page->importButton()->text(), QStringLiteral("导入中..."));
    QVERIFY(!page->importButton()->isEnabled());
    held->open();
    // The result arrives when the page closes, after both requests, so waiting for it covers the
    // whole sequence. The page pointer is not used after this.
    QVERIFY(w.server.waitFor([&] { return opened.result->has_value(); }));

    const QList<FakeRequest> posts = w.server.requests("POST", kBaselineImportPath);
    QCOMPARE(posts.size(), 1);
    // Plates are sent trimmed and totals as numbers, so " 1e5 " goes out as 100000. The two valid
    // rows keep their order on the page.
    QCOMPARE(jr::parse(posts[0].body),
             Json({{"base_year", "2024"},
                   {"records", Json::array({Json{{"plate_number", "KT-001"}, {"total_annual_cost", 36000.0}},
                                            Json{{"plate_number", "KT-003"}, {"total_annual_cost", 100000.0}}})}}));
    const QList<FakeRequest> calculations = w.server.requests("POST", BudgetTestWorld::calculatePath(QStringLiteral("2025-03")));
    QCOMPARE(calculations.size(), 1);
    // The month is part of the path, so the calculation request carries no body.
    QVERIFY(calculations[0].body.isEmpty());
    // One message for both steps: the import reply's text followed by the page's own note on the
    // month. The text of the calculation reply is not shown.
    QCOMPARE(w.snacks, QStringList{QStringLiteral("导入2条，跳过0条，已按基准算出 2025-03 预算")});
    // Closed with the month.
    QVERIFY(opened.result->value().has_value());
    // value() gives the optional returned by the route, and the arrow reaches the QVariant inside
    // it.
    QCOMPARE(opened.result->value()->toString(), QStringLiteral("2025-03"));
    QVERIFY(!qobject_cast<BudgetImportPage*>(w.router->currentPage()));
}

void BudgetImportPageTest::failedImportKeepsThePage()
{
    BudgetTestWorld w;
    w.server.on("POST", kBaselineImportPath, FakeResponse::json(R"({"code":400,"msg":"参数错误"})"));
    auto* page = w.open<BudgetImportPage>(QStringLiteral("/ledger/budget/import"));
    fillBaselineRow(page, 0, QStringLiteral("KT-001"), QStringLiteral("36000"));
    page->importButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("参数错误")});
    QCOMPARE(w.router->currentPage(), page);
    // The input must survive the refusal, so that the user can correct it and import again without
    // retyping.
    QCOMPARE(page->plateInput(0)->text(), QStringLiteral("KT-001"));
    QCOMPARE(page->totalInput(0)->text(), QStringLiteral("36000"));
    QVERIFY(page->importButton()->isEnabled());
    QCOMPARE(page->importButton()->text(), QStringLiteral("导入"));
    w.settle();
    // A refused import must not go on to the calculation, which would otherwise run without the
    // new baseline.
    QCOMPARE(w.calculations(QStringLiteral("2025-03")), 0);
}

void BudgetImportPageTest::readersCannotImport()
{
    BudgetTestWorld w(QStringLiteral("dispatcher"));
    auto* page = w.open<BudgetImportPage>(QStringLiteral("/ledger/budget/import"));
    QVERIFY(!page->importButton()->isVisible());
    // A valid row is filled in so that the missing request cannot be explained by an empty form.
    fillBaselineRow(page, 0, QStringLiteral("KT-001"), QStringLiteral("36000"));
    // Bypasses the hidden button to show that the page checks the role itself before sending.
    page->startImport();
    w.settle();
    QCOMPARE(w.count("POST", kBaselineImportPath), 0);
}

VARDELO_TEST_MAIN(BudgetImportPageTest)
#include "budget_import_page_test.moc"
