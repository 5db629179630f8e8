/*
 * Tests the ledger's KPI threshold page, from its number formatting and parsing up to loading,
 * editing and saving against a fake server. The page tests each build their own
 * ThresholdPageWorld, register server answers before opening the page, and then wait for the load
 * to settle before touching widgets. Edits are typed as real key events, and the outcome is
 * checked in three places: the widgets, the page's edit list and the requests the fake server
 * recorded. Two table-driven tests check the helpers from kpirules without opening a page.
 */
#include "ledger_page_world.h"

#include "pages/ledger/kpi_rules.h"
#include "pages/ledger/threshold_config_page.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"

#include <QLineEdit>
#include <QPushButton>

using namespace kpirules;
using Column = ThresholdConfigPage::Column;

namespace {

// The route has to be registered here because the tests open the page by its path. The role
// decides whether editing is offered, so the default is one that may edit.
struct ThresholdPageWorld : LedgerTestWorld {
    explicit ThresholdPageWorld(const QString& role = QStringLiteral("admin"))
        : LedgerTestWorld(role, QDate(2025, 3, 9),
                          {RouteDef::page(QStringLiteral("/ledger/thresholds"),
                                          [](const PageContext& ctx) -> QWidget* { return new ThresholdConfigPage(ctx); })})
    {
    }
};

// Watch the argument order: upper comes before lower, and reward before penalty, while the JSON
// lists the penalty amount first. The two amounts default to 0 because only some rows need them.
Json thresholdRow(const char* type, const char* key, double upper, double lower, double rewardPoints,
                  double penaltyPoints, double rewardAmount = 0, double penaltyAmount = 0)
{
    return Json{{"vehicle_type", type},       {"kpi_key", key},
                {"upper_limit", upper},       {"lower_limit", lower},
                {"penalty_amount", penaltyAmount}, {"reward_amount", rewardAmount},
                {"reward_points", rewardPoints},   {"penalty_points", penaltyPoints},
                {"updated_at", "2025-03-01 08:00:00"}};
}

// Two global rows around a row of one vehicle type, and a grouping the page must not use.
Json thresholdAnswer()
{
    // The row of one vehicle type sits in the middle on purpose. Once it is filtered out, page row
    // 1 is items[2], so a page that used positions in the unfiltered list would edit or send the
    // wrong row.
    const Json items = Json::array({thresholdRow("__all__", "fuel_cost_per_unit", 90, 0, 5, 3, 200.5, 100),
                                    thresholdRow("矿用卡车", "repair_rate", 1, 2, 1, 1),
                                    thresholdRow("__all__", "repair_rate", 0, 0.5, 0, 0, 0, 12.25)});
    return Json{{"grouped", {{"矿用卡车", Json::array({items[1]})}}}, {"items", items}};
}

// Must run before the page is opened, since opening starts the load. A test can call it again to
// change what the next load gets.
void serveThresholds(ThresholdPageWorld& w, const Json& data)
{
    w.server.on("GET", QStringLiteral("/api/ledger/thresholds"), FakeResponse::json(ledgerPageOk(data)));
}

// Waits for both the state and the end of the fetch. During a reload the page may still show the
// earlier data, so the state alone would not prove that the new answer has arrived.
bool thresholdsShow(ThresholdPageWorld& w, ThresholdConfigPage* page, AsyncView::State state)
{
    return w.server.waitFor([&] {
        return page->body()->state() == state && !w.store->read(thresholdsProvider).isFetching();
    });
}

// Joins each row's label and four values with bars, in the order upper limit, reward, lower limit,
// penalty. Limits 90 and 0 with points 5 and 3 give "90.0|+5|-|-3" after the label. Each row must
// contain all five named labels, because the lookups are dereferenced unchecked.
QStringList shownTableRows(ThresholdConfigPage* page)
{
    QStringList rows;
    for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("thresholdRow"))) {
        QStringList cells{row->findChild<QLabel*>(QStringLiteral("thresholdLabel"))->text()};
        for (int c = 0; c < 4; ++c)
            cells << row->findChild<QLabel*>(QStringLiteral("thresholdValue%1").arg(c))->text();
        rows << cells.join(u'|');
    }
    return rows;
}

// Sends key events instead of calling setText, which would not emit textEdited. Selecting
// everything first makes the new text replace the old. Typing an empty string sends no keys at
// all, so clearing needs a Backspace on the selection.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Returns null if the data never shows, so callers must check the result before using it. QVERIFY
// cannot be used here because it expands to a plain return, which a function with a return value
// does not allow.
ThresholdConfigPage* openEditing(ThresholdPageWorld& w)
{
    auto* page = w.open<ThresholdConfigPage>(QStringLiteral("/ledger/thresholds"));
    if (!thresholdsShow(w, page, AsyncView::State::Data))
        return nullptr;
    page->editButton()->click();
    return page;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it runs
// first and fills the rows for the test of the same name, which then runs once per row.
class ThresholdConfigPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellTexts_data();
    void cellTexts();
    void typedFieldsRead_data();
    void typedFieldsRead();
    void showsOnlyTheGlobalRows();
    void loadStates_data();
    void loadStates();
    void saveSendsEveryRowWithAllEightFields();
    void textThatIsNoNumberBlocksTheSave();
    void failedSaveKeepsEditModeAndTheTypedValues();
    void reloadWhileEditingKeepsTheFields();
    void writesAreOfferedOnlyToLedgerManagers_data();
    void writesAreOfferedOnlyToLedgerManagers();
};

void ThresholdConfigPageTest::cellTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("reward");
    QTest::addColumn<QString>("penalty");
    QTest::addColumn<QString>("field");
    // A limit keeps at least one decimal, points are signed whole numbers, and the edit field gets
    // the shortest form: 90 becomes "90.0", "+90", "-90" and "90".
    QTest::newRow("90") << 90.0 << QStringLiteral("90.0") << "+90" << "-90" << "90";
    QTest::newRow("0.5") << 0.5 << "0.5" << "" << "" << "0.5"; // half a point: no fixed rounding
    // The limit keeps both decimals, while the points are rounded to 12.
    QTest::newRow("12.25") << 12.25 << "12.25" << "+12" << "-12" << "12.25";
    QTest::newRow("0") << 0.0 << "-" << "-" << "-" << "";
    // The table shows a dash for a negative value just as for 0, but the edit field keeps "-3".
    // Only 0 turns into an empty field, so opening the editor does not hide a stored negative.
    QTest::newRow("negative") << -3.0 << "-" << "-" << "-" << "-3";
}

void ThresholdConfigPageTest::cellTexts()
{
    QFETCH(double, value);
    QFETCH(QString, limit);
    QFETCH(QString, reward);
    QFETCH(QString, penalty);
    QFETCH(QString, field);
    QCOMPARE(limitText(value), limit);
    // An empty expectation means the point texts are not checked for this row, not that they
    // should be empty.
    if (!reward.isEmpty()) {
        QCOMPARE(rewardText(value), reward);
        QCOMPARE(penaltyText(value), penalty);
    }
    QCOMPARE(fieldText(value), field);
}

void ThresholdConfigPageTest::typedFieldsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    // The counterpart of fieldText, which writes 0 as an empty field: an untouched empty field has
    // to read back as 0.
    QTest::newRow("empty is 0") << "" << true << 0.0;
    QTest::newRow("blank is 0") << "  " << true << 0.0;
    QTest::newRow("decimal") << " 0.35 " << true << 0.35;
    QTest::newRow("negative") << "-2" << true << -2.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("trailing letters") << "12abc" << false << 0.0;
    // Too large for a double, so parsing overflows to infinity. Neither infinity nor NaN can be
    // written as a JSON number, so both must be refused before a save.
    QTest::newRow("infinite") << "1e999" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
}

void ThresholdConfigPageTest::typedFieldsRead()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    const std::optional<double> read = readField(text);
    QCOMPARE(read.has_value(), number);
    // A refused text leaves the optional empty, and dereferencing it then would be undefined
    // behaviour.
    if (number)
        QCOMPARE(*read, value);
}

void ThresholdConfigPageTest::showsOnlyTheGlobalRows()
{
    ThresholdPageWorld w;
    serveThresholds(w, thresholdAnswer());
    auto* page = w.open<ThresholdConfigPage>(QStringLiteral("/ledger/thresholds"));
    QCOMPARE(page->appBar()->title(), QStringLiteral("KPI阈值配置"));
    QVERIFY(thresholdsShow(w, page, AsyncView::State::Data));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("thresholdGroupTitle"))->text(),
             QStringLiteral("KPI 全局阈值（不分车型）"));
    QCOMPARE(shownTableRows(page), QStringList({QStringLiteral("燃油成本|90.0|+5|-|-3"), QStringLiteral("维修费率|-|-|0.5|-")}));
    // The note is looked up by its text among all labels of the page.
    bool note = false;
    for (QLabel* l : page->findChildren<QLabel*>())
        note = note || l->text() == u"规则：达到优秀线 +N 分，低于合格线 \u2212N 分（全局统一，不分车型）";
    QVERIFY(note);
    QVERIFY(page->editButton()->isVisible());
    QVERIFY(!page->editButton()->accessibleName().isEmpty());
    QVERIFY(!page->saveButton()->isVisible() && !page->cancelButton()->isVisible());
    w.snapshot(QStringLiteral("thresholds_view"));
}

void ThresholdConfigPageTest::loadStates_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error"); // empty: "暂无阈值配置"
    const Json typed = Json::array({thresholdRow("矿用卡车", "repair_rate", 1, 2, 1, 1)});
    // The grouping files a truck row under "__all__". A page that trusted the grouping would show
    // it; one that goes by each item's vehicle_type shows the empty text.
    QTest::newRow("no global row, grouped not empty")
        << ledgerPageOk(Json{{"grouped", {{"__all__", typed}}}, {"items", typed}}) << QString();
    QTest::newRow("no rows") << ledgerPageOk(Json{{"grouped", Json::object()}, {"items", Json::array()}}) << QString();
    // The refusal is carried by the code in the body, and its msg is what the page must show.
    QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"数据库忙"})") << QStringLiteral("数据库忙");
}

void ThresholdConfigPageTest::loadStates()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    ThresholdPageWorld w;
    w.server.on("GET", QStringLiteral("/api/ledger/thresholds"), FakeResponse::json(answer));
    auto* page = w.open<ThresholdConfigPage>(QStringLiteral("/ledger/thresholds"));
    // The edit button is offered in every state.
    QVERIFY(page->editButton()->isVisible());
    if (!error.isEmpty()) {
        QVERIFY(thresholdsShow(w, page, AsyncView::State::Error));
        QCOMPARE(page->body()->errorText(), error);
        return;
    }
    // Having no global rows counts as a successful load: the state is Data and the empty label
    // appears inside it.
    QVERIFY(thresholdsShow(w, page, AsyncView::State::Data));
    QVERIFY(page->emptyLabel()->isVisible());
    QCOMPARE(page->emptyLabel()->text(), QStringLiteral("暂无阈值配置"));
    QVERIFY(page->findChildren<QWidget*>(QStringLiteral("thresholdRow")).isEmpty());
}

// Follows one save from prefilled fields through typing and the pending request to the reloaded
// table.
void ThresholdConfigPageTest::saveSendsEveryRowWithAllEightFields()
{
    ThresholdPageWorld w;
    serveThresholds(w, thresholdAnswer());
    // The answer is held behind a gate so that the saving state can be observed. Without it the
    // reply could arrive before the checks on the button text and isSaving.
    FakeResponse saved = FakeResponse::json(ledgerPageOk(nullptr, QStringLiteral("已保存2条阈值")));
    const auto held = FakeGate::create();
    w.server.on("PUT", QStringLiteral("/api/ledger/thresholds/save"), saved.heldBy(held));
    ThresholdConfigPage* page = openEditing(w);
    QVERIFY(page && page->isEditing());
    QVERIFY(!page->editButton()->isVisible());
    QVERIFY(page->cancelButton()->isVisible());
    QCOMPARE(page->saveButton()->text(), QStringLiteral("保存"));

    // Prefilled: 90.0 as 90, 0 as an empty field, 0.5 unchanged; each named by KPI and column.
    const QStringList prefilled{page->field(0, Column::UpperLimit)->text(), page->field(0, Column::LowerLimit)->text(),
                                page->field(1, Column::LowerLimit)->text(), page->field(1, Column::UpperLimit)->text()};
    QCOMPARE(prefilled, QStringList({QStringLiteral("90"), QString(), QStringLiteral("0.5"), QString()}));
    QCOMPARE(page->field(0, Column::UpperLimit)->accessibleName(), QStringLiteral("燃油成本 优秀线"));
    QCOMPARE(page->field(1, Column::PenaltyPoints)->accessibleName(), QStringLiteral("维修费率 不达标-分"));
    w.settle(); // the new fields show on the next turn of the event loop
    w.snapshot(QStringLiteral("thresholds_edit"));

    // Typing changes the edit list, never the table: the same field keeps focus and text.
    QLineEdit* upper = page->field(0, Column::UpperLimit);
    typeInto(upper, QStringLiteral("85.5"));
    QLineEdit* reward = page->field(1, Column::RewardPoints);
    typeInto(reward, QStringLiteral("2"));
    typeInto(page->field(0, Column::PenaltyPoints), QString()); // cleared: sent as 0
    // Compares pointers, not texts: rebuilding the fields on each keystroke would lose focus and
    // cursor.
    QCOMPARE(page->field(0, Column::UpperLimit), upper);
    QCOMPARE(upper->text(), QStringLiteral("85.5"));
    QVERIFY(page->field(0, Column::PenaltyPoints)->hasFocus());

    page->saveButton()->click();
    QVERIFY(page->isSaving());
    QCOMPARE(page->saveButton()->text(), QStringLiteral("保存中..."));
    QVERIFY(!page->saveButton()->isEnabled());
    // Only now can the PUT finish, so the checks above ran while it was pending.
    held->open();
    QVERIFY(w.server.waitFor([&] { return w.snacks.contains(QStringLiteral("阈值保存成功")); }));
    const QList<FakeRequest> puts = w.server.requests("PUT", QStringLiteral("/api/ledger/thresholds/save"));
    QCOMPARE(puts.size(), 1);
    const Json body = jr::parse(puts[0].body);
    QCOMPARE(body.size(), size_t(1));
    const Json& rows = body.at("thresholds");
    QCOMPARE(rows.size(), size_t(2));
    // Key by key, in the save's order; the amounts exactly as loaded.
    const std::vector<std::string> keys{"vehicle_type", "kpi_key", "upper_limit", "lower_limit",
                                        "penalty_amount", "reward_amount", "reward_points", "penalty_points"};
    // The keys are collected into a list because their order matters here as well as their
    // presence.
    for (const Json& row : rows) {
        std::vector<std::string> sent;
        for (const auto& item : row.items())
            sent.push_back(item.key());
        QCOMPARE(sent, keys);
    }
    // Upper limit 85.5 was typed and the penalty points went from 3 to 0 by clearing. The rest,
    // including the amounts 100 and 200.5 that have no edit in this test, is as loaded.
    QCOMPARE(rows[0], Json({{"vehicle_type", "__all__"}, {"kpi_key", "fuel_cost_per_unit"}, {"upper_limit", 85.5},
                            {"lower_limit", 0.0}, {"penalty_amount", 100.0}, {"reward_amount", 200.5},
                            {"reward_points", 5.0}, {"penalty_points", 0.0}}));
    // Only the reward points were typed. The upper limit was shown as an empty field and goes back
    // as 0.
    QCOMPARE(rows[1], Json({{"vehicle_type", "__all__"}, {"kpi_key", "repair_rate"}, {"upper_limit", 0.0},
                            {"lower_limit", 0.5}, {"penalty_amount", 12.25}, {"reward_amount", 0.0},
                            {"reward_points", 2.0}, {"penalty_points", 0.0}}));

    // Back in view mode; the table is loaded again.
    QVERIFY(!page->isEditing() && !page->isSaving());
    QVERIFY(page->editButton()->isVisible());
    QVERIFY(!page->saveButton()->isVisible());
    // The first GET came from opening the page, the second follows the successful save.
    QVERIFY(w.server.waitFor([&] { return w.count("GET", QStringLiteral("/api/ledger/thresholds")) == 2; }));
}

void ThresholdConfigPageTest::textThatIsNoNumberBlocksTheSave()
{
    ThresholdPageWorld w;
    serveThresholds(w, thresholdAnswer());
    w.server.on("PUT", QStringLiteral("/api/ledger/thresholds/save"), FakeResponse::json(ledgerPageOk(nullptr)));
    ThresholdConfigPage* page = openEditing(w);
    QVERIFY(page);
    typeInto(page->field(1, Column::LowerLimit), QStringLiteral("abc"));
    // Unreadable text puts 0 in the edit list in place of the loaded 0.5. The list alone therefore
    // cannot tell "abc" from a real 0, and the save has to look at the field's text.
    QCOMPARE(page->editList()[1].lowerLimit, 0.0);
    page->saveButton()->click();
    // Gives a wrongly sent PUT time to reach the server before the count is taken.
    w.settle();
    QCOMPARE(w.count("PUT", QStringLiteral("/api/ledger/thresholds/save")), 0);
    QVERIFY(page->isEditing() && !page->isSaving());
    QLabel* error = page->fieldError(1, Column::LowerLimit);
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("请输入数字"));
    QVERIFY(page->field(1, Column::LowerLimit)->property("error").toBool());
    QCOMPARE(page->field(1, Column::LowerLimit)->accessibleDescription(), QStringLiteral("请输入数字"));
    QVERIFY(page->field(1, Column::LowerLimit)->hasFocus());
    QVERIFY(!page->fieldError(0, Column::LowerLimit)->isVisible()); // an empty field is 0, no error

    // Mended, the error goes and the save goes through with the number.
    typeInto(page->field(1, Column::LowerLimit), QStringLiteral("0.8"));
    // The error goes while typing, before save is pressed again.
    QVERIFY(!error->isVisible());
    page->saveButton()->click();
    QVERIFY(w.server.waitFor([&] { return w.count("PUT", QStringLiteral("/api/ledger/thresholds/save")) == 1; }));
    const Json body = jr::parse(w.server.requests("PUT", QStringLiteral("/api/ledger/thresholds/save"))[0].body);
    QCOMPARE(body.at("thresholds").at(1).at("lower_limit").get<double>(), 0.8);
}

void ThresholdConfigPageTest::failedSaveKeepsEditModeAndTheTypedValues()
{
    ThresholdPageWorld w;
    serveThresholds(w, thresholdAnswer());
    w.server.on("PUT", QStringLiteral("/api/ledger/thresholds/save"), FakeResponse::json(R"({"code":500,"msg":"保存失败：数据库忙"})"));
    ThresholdConfigPage* page = openEditing(w);
    QVERIFY(page);
    QLineEdit* upper = page->field(0, Column::UpperLimit);
    typeInto(upper, QStringLiteral("77"));
    page->saveButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.isEmpty(); }));
    // Comparing the whole list also proves that no success message was shown beside the failure.
    QCOMPARE(w.snacks, QStringList{QStringLiteral("保存失败：数据库忙")});
    QVERIFY(page->isEditing());
    QVERIFY(!page->isSaving());
    QCOMPARE(page->saveButton()->text(), QStringLiteral("保存"));
    QVERIFY(page->saveButton()->isEnabled());
    QCOMPARE(page->field(0, Column::UpperLimit), upper);
    QCOMPARE(upper->text(), QStringLiteral("77"));
    QCOMPARE(page->editList()[0].upperLimit, 77.0);
    w.settle();
    // A failed save must not reload: the one GET is from opening the page.
    QCOMPARE(w.count("GET", QStringLiteral("/api/ledger/thresholds")), 1);
}

void ThresholdConfigPageTest::reloadWhileEditingKeepsTheFields()
{
    ThresholdPageWorld w;
    serveThresholds(w, thresholdAnswer());
    ThresholdConfigPage* page = openEditing(w);
    QVERIFY(page);
    QLineEdit* upper = page->field(0, Column::UpperLimit);
    typeInto(upper, QStringLiteral("60"));
    // Someone else saved meanwhile: only one global row now.
    serveThresholds(w, Json{{"grouped", Json::object()},
                            {"items", Json::array({thresholdRow("__all__", "safety_score", 100, 90, 1, 5)})}});
    // Forces a second load while the editor is open, as a change elsewhere would.
    w.store->invalidate(thresholdsProvider);
    // The count only shows that the request was made; the next check waits until its answer has
    // been taken in.
    QVERIFY(w.server.waitFor([&] { return w.count("GET", QStringLiteral("/api/ledger/thresholds")) == 2; }));
    QVERIFY(thresholdsShow(w, page, AsyncView::State::Data));
    QCOMPARE(page->field(0, Column::UpperLimit), upper);
    QCOMPARE(upper->text(), QStringLiteral("60"));
    // Still the two rows from when editing began, though the latest answer has one. The edit list
    // is independent of later loads.
    QCOMPARE(page->editList().size(), 2);

    // Cancel drops the edits and shows what was loaded last.
    page->cancelButton()->click();
    QVERIFY(!page->isEditing());
    QVERIFY(page->editList().isEmpty());
    QCOMPARE(shownTableRows(page), QStringList{QStringLiteral("安全得分|100.0|+1|90.0|-5")});
}

// Supplies the role and offered columns that the test fetches.
void ThresholdConfigPageTest::writesAreOfferedOnlyToLedgerManagers_data()
{
    ledgerWriterRoles();
}

void ThresholdConfigPageTest::writesAreOfferedOnlyToLedgerManagers()
{
    QFETCH(QString, role);
    QFETCH(bool, offered);
    ThresholdPageWorld w(role);
    serveThresholds(w, thresholdAnswer());
    w.server.on("PUT", QStringLiteral("/api/ledger/thresholds/save"), FakeResponse::json(ledgerPageOk(nullptr)));
    auto* page = w.open<ThresholdConfigPage>(QStringLiteral("/ledger/thresholds"));
    QVERIFY(thresholdsShow(w, page, AsyncView::State::Data));
    QCOMPARE(shownTableRows(page).size(), 2); // the table itself is open to every ledger role
    QCOMPARE(page->editButton()->isVisible(), offered);
    // Calls the page's methods directly, since a hidden button alone would not prove that a role
    // without write access is kept out.
    page->startEditing();
    QCOMPARE(page->isEditing(), offered);
    // Nothing was typed, yet a role that may write still sends one PUT. For the others editing
    // never began, and no request may go out.
    page->startSave();
    if (offered)
        QVERIFY(w.server.waitFor([&] { return w.count("PUT", QStringLiteral("/api/ledger/thresholds/save")) == 1; }));
    // Lets a stray or duplicate PUT arrive, so that the exact count below means something.
    w.settle();
    QCOMPARE(w.count("PUT", QStringLiteral("/api/ledger/thresholds/save")), offered ? 1 : 0);
}

// The test class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be
// included at the end, after the class definition.
VARDELO_TEST_MAIN(ThresholdConfigPageTest)
#include "threshold_config_page_test.moc"
