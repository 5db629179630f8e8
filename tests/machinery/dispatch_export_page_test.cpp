/*
 * Runs the export page from its filter fields to the result table and the saved spreadsheet, with
 * a fake server, a fixed clock and a fake file saver. ExportWorld installs default replies that a
 * test may replace before the request goes out; then open() waits for the vehicle types and
 * query() for the list. Dates travel to the server with a query, while plate number and vehicle
 * type are applied to the reply on the client. An export instead posts all the filters as the
 * fields stand at that moment, whatever the table shows. Its outcome is read from the snack
 * messages and from what the saver received.
 */
#include "support/test_main.h"
#include "support/wait.h"
#include "support/snacks.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "pages/machinery/dispatch_export_page.h"
#include "pages/machinery/machinery_form_parts.h"
#include "providers/repair_provider.h"
#include "services/file_saver.h"
#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

using namespace machinerytest;

namespace {

// Five vehicles give three choices: one type occurs twice and one is empty. "Z吊" is there to test
// the sort order.
const QByteArray kExportFleet = R"({"code":200,"data":[{"id":1,"vehicle_type":"装载机"},{"id":2,"vehicle_type":"挖掘机"},)"
                                 R"({"id":3,"vehicle_type":"挖掘机"},{"id":4,"vehicle_type":"Z吊"},{"id":5,"vehicle_type":""}]})";

// Rows of every kind the filters tell apart; the server of these tests ignores the query.
const QByteArray kExportRows = R"({"list":[
  {"id":1,"application_no":"E1","assigned_plate":"A12","vehicle_type":"挖掘机","scheduled_start":"2025-03-01 08:00",
   "scheduled_end":"2025-03-01 10:30","status":"completed","total_cost":1234.5},
  {"id":2,"application_no":"E2","assigned_plate":"B21","vehicle_type":"装载机","scheduled_start":"2025-03-02 08:00",
   "scheduled_end":"2025-03-02 09:00","working_hours":1.25},
  {"id":3,"application_no":"E3","vehicle_type":"挖掘机"},
  {"id":4,"application_no":"E4","assigned_plate":"a12x","vehicle_type":"挖掘机械","scheduled_start":"08:00",
   "scheduled_end":"10:00"}],"stats":{}})";

struct ExportWorld : RoutedMachineryWorld {
    // Owned by the app's file saver once init() has taken it. The pointer is kept so that tests
    // can make saving fail and read the name and bytes that were written.
    FakeFileSaverIO* saver = nullptr;

    ExportWorld()
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/dispatch-export"),
                                               [](const PageContext& ctx) -> QWidget* { return new DispatchExportPage(ctx); })},
                               QSize(900, 1000), QStringLiteral("dispatcher"))
    {
        // Set before a page opens, because the picker's range and the export's file name both
        // derive from this day.
        Clock::setNow(QDateTime(QDate(2025, 3, 15), QTime(23, 30)));
        auto io = std::make_unique<FakeFileSaverIO>();
        // Has to be taken before the move, which leaves io null.
        saver = io.get();
        app->fileSaver().init(std::move(io));
        // These are defaults: a later on() for the same route and method takes their place.
        answer(kExportRows);
        server.on("GET", route("/vehicles"), FakeResponse::json(kExportFleet));
    }

    // With a gate, the answer waits until the test opens it.
    void answer(const QByteArray& data, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // Without a gate the pointer is null and the reply is not held back.
        server.on("GET", route("/machinery/dispatched-list"), FakeResponse::json(okEnvelope(data)).heldBy(std::move(gate)));
    }

    // Opening loads the fleet but not the list, so the wait is on the vehicle provider. A fleet
    // that failed counts as settled too, which lets the failure test use this method.
    DispatchExportPage* open()
    {
        router->push(QStringLiteral("/machinery/dispatch-export"));
        auto* page = qobject_cast<DispatchExportPage*>(router->currentPage());
        if (!page || !settled(store->read(vehicleListProvider)))
            return nullptr;
        return page;
    }
    // Presses "查询" and waits until the query is over.
    bool query(DispatchExportPage* page)
    {
        // Both conditions are needed. Not loading is also true when the click did nothing, and a
        // higher count alone would be reached before the reply is in the table.
        const int before = lists();
        page->queryButton()->click();
        return waitUntil([&] { return lists() > before && !page->isLoading(); }) && settle();
    }
    void chooseType(DispatchExportPage* page, const QString& label)
    {
        QComboBox* box = page->typeBox();
        const int index = box->findText(label);
        // Setting the index from code does not emit activated(), which Qt reserves for a user's
        // choice, so the signal is sent by hand afterwards. A label that is not in the box gives
        // index -1.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Picks `date` on the start or end button's picker.
    bool pick(DispatchExportPage* page, bool start, QDate date)
    {
        page->dateButton(start)->click();
        // The dialog may not be there right after the click, so its type is polled before it is
        // used.
        if (!waitUntil([&] { return qobject_cast<DatePickerDialog*>(dialog()) != nullptr; }))
            return false;
        auto* picker = qobject_cast<DatePickerDialog*>(dialog());
        picker->calendar()->setSelectedDate(date);
        picker->confirmButton()->click();
        // Waits for the date to reach the page, not just for the dialog to close, so callers can
        // query at once.
        return waitUntil([&] { return (start ? page->startDate() : page->endDate()) == date; });
    }
    int lists() const { return count("/machinery/dispatched-list"); }
    QString lastQuery() const
    {
        const QList<FakeRequest> sent = server.requests("GET", route("/machinery/dispatched-list"));
        return sent.isEmpty() ? QStringLiteral("<none>") : sent.last().query.toString(QUrl::FullyDecoded);
    }
    // Read from the model in row order, so a comparison checks the order of the rows as well as
    // which were kept.
    static QStringList numbers(DispatchExportPage* page)
    {
        QStringList out;
        for (const MachineryApplication& a : page->table()->rowModel()->applications())
            out << a.applicationNo;
        return out;
    }
    static QString cell(DispatchExportPage* page, int row, int column, int role = Qt::DisplayRole)
    {
        const DispatchExportModel* m = page->table()->rowModel();
        return m->data(m->index(row, column), role).toString();
    }
    QList<FakeRequest> exports() const { return server.requests("POST", route("/machinery/export-xlsx")); }
};

} // namespace

class DispatchExportPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queryFiltersOnTheClient_data();
    void queryFiltersOnTheClient();
    void datePickerRangeAndShownDates();
    void typeChoices();
    void failedFleetOffersAllTypesOnly();
    void cells();
    void duration_data();
    void duration();
    void failedQueryKeepsTheResults();
    void exportSendsTheFiltersAsTheyAre_data();
    void exportSendsTheFiltersAsTheyAre();
    void failedExportNeverSaysSaved_data();
    void failedExportNeverSaysSaved();
};

// "query" is what must reach the server and "shown" what the page must keep of the reply. As the
// fake server ignores the query, rows disappear through the client's filters alone.
void DispatchExportPageTest::queryFiltersOnTheClient_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    const QDate none;
    // E3 is the row that drops out: it has no assigned_plate.
    QTest::newRow("no filters: no query keys, plates only")
        << none << none << "" << "" << kExportRows << "" << QStringList{"E1", "E2", "E4"};
    QTest::newRow("no plate anywhere") << none << none << "" << "" << QByteArray(R"({"list":[{"id":3},{"id":5}]})")
                                       << "" << QStringList{};
    QTest::newRow("no list") << none << none << "" << "" << QByteArray("{}") << "" << QStringList{};
    // The spaces are trimmed and the rest is searched for inside the plate: "12" is in "A12" and
    // "a12x" but not in "B21".
    QTest::newRow("number 12 in A12, not B21") << none << none << " 12 " << "" << kExportRows << ""
                                               << QStringList{"E1", "E4"};
    // "a12x" would match if case were ignored, so E4 must be missing here.
    QTest::newRow("case counts") << none << none << "A12" << "" << kExportRows << "" << QStringList{"E1"};
    // The type of E4, "挖掘机械", contains the chosen one without being equal to it. E3 has exactly
    // this type but still fails for want of a plate.
    QTest::newRow("type exactly") << none << none << "" << "挖掘机" << kExportRows << "" << QStringList{"E1"};
    QTest::newRow("both dates") << QDate(2025, 3, 1) << QDate(2025, 3, 9) << "" << "" << kExportRows
                                << "date_from=2025-03-01&date_to=2025-03-09" << QStringList{"E1", "E2", "E4"};
    // The dates are neither swapped nor refused, and the reply is not checked against them: all
    // three rows with a plate remain.
    QTest::newRow("start after end, as chosen") << QDate(2025, 3, 10) << QDate(2025, 3, 1) << "" << "" << kExportRows
                                                << "date_from=2025-03-10&date_to=2025-03-01" << QStringList{"E1", "E2", "E4"};
    // An unset start leaves out the date_from key altogether instead of sending it empty.
    QTest::newRow("end only") << none << QDate(2024, 12, 31) << "" << "装载机" << kExportRows << "date_to=2024-12-31"
                              << QStringList{"E2"};
}

void DispatchExportPageTest::queryFiltersOnTheClient()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, number);
    QFETCH(QString, type);
    QFETCH(QByteArray, reply);
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    ExportWorld w;
    w.answer(reply);
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->findChild<AppBar*>()->title(), QString("历史用车导出"));
    // Nothing is asked and nothing shown before the first query.
    QCOMPARE(w.lists(), 0);
    QVERIFY(!page->resultArea()->isVisibleTo(page));
    // An invalid date in the data row means that this button is left untouched.
    if (start.isValid())
        QVERIFY(w.pick(page, true, start));
    if (end.isValid())
        QVERIFY(w.pick(page, false, end));
    page->numberField()->setText(number);
    if (!type.isEmpty())
        w.chooseType(page, type);
    QVERIFY(w.query(page));
    // Exactly one request: setting the dates, the number and the type asked for nothing by
    // themselves.
    QCOMPARE(w.lists(), 1);
    QCOMPARE(w.lastQuery(), query);
    QCOMPARE(ExportWorld::numbers(page), shown);
    QVERIFY(page->resultArea()->isVisibleTo(page));
    // The heading counts the rows left after filtering, not those in the reply: with no filters, 3
    // of the 4 in kExportRows.
    QCOMPARE(page->resultHeading()->text(), QStringLiteral("导出结果（%1 条）").arg(shown.size()));
    QVERIFY(page->exportButton()->isVisibleTo(page));
    QCOMPARE(page->exportButton()->accessibleName(), QString("导出XLS"));
    QVERIFY(page->table()->isVisibleTo(page));
    const DispatchExportModel* model = page->table()->rowModel();
    QStringList headings;
    for (int c = 0; c < model->columnCount(); ++c)
        headings << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, (QStringList{"申请日期", "申请部门", "费供", "申请人", "类型", "内部编号", "驾驶员", "作业地点",
                                    "作业时间", "作业时长", "费用", "状态"}));
    QVERIFY(page->queryButton()->isEnabled());

    // A filter changed afterwards leaves the table alone until the next query.
    page->numberField()->setText(QStringLiteral("B21"));
    // Gives a filter that reacts to typing the chance to run, so that the unchanged table below
    // means something.
    QCoreApplication::processEvents();
    QCOMPARE(ExportWorld::numbers(page), shown);
}

void DispatchExportPageTest::datePickerRangeAndShownDates()
{
    ExportWorld w;
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    DateFilterButton* start = page->dateButton(true);
    QCOMPARE(start->text(), QString("开始日期"));
    QCOMPARE(page->dateButton(false)->text(), QString("结束日期"));
    QVERIFY(w.pick(page, true, QDate(2024, 2, 9)));
    QCOMPARE(start->text(), QString("2024-02-09"));
    QCOMPARE(start->accessibleName(), QString("开始日期 2024-02-09"));
    // The picker opens on today whatever is chosen, from 2020 to a year ahead; cancelling keeps
    // the chosen date.
    start->click();
    QVERIFY(w.waitUntil([&] { return qobject_cast<DatePickerDialog*>(w.dialog()) != nullptr; }));
    auto* picker = qobject_cast<DatePickerDialog*>(w.dialog());
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 15));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 3, 15));
    picker->cancelButton()->click();
    QVERIFY(w.waitUntil([&] { return w.dialog() == nullptr; }));
    QCOMPARE(page->startDate(), QDate(2024, 2, 9));
    // The two buttons keep separate dates: choosing a start leaves the end unset.
    QVERIFY(!page->endDate());
}

void DispatchExportPageTest::typeChoices()
{
    ExportWorld w;
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    QComboBox* box = page->typeBox();
    // Z is U+005A, 挖 is U+6316 and 装 is U+88C5, which gives the order expected below. "全部类型" is
    // put in front and takes no part in the sorting.
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Distinct, non-empty, by code units ("Z" before any Chinese character).
    QCOMPARE(items, (QStringList{"全部类型", "Z吊", "挖掘机", "装载机"}));
    // The box starts with no selection so that its placeholder shows; "全部类型" at index 0 is not
    // preselected.
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->placeholderText(), QString("车辆类型"));
    QCOMPARE(page->numberField()->accessibleName(), QString("内部编号"));
    QCOMPARE(page->numberField()->placeholderText(), QString("车牌号筛选"));
    w.chooseType(page, "挖掘机");
    QCOMPARE(page->vehicleType(), QString("挖掘机"));
    // "全部类型" chooses nothing: the hint shows again.
    w.chooseType(page, "全部类型");
    QCOMPARE(page->vehicleType(), QString());
    QCOMPARE(box->currentIndex(), -1);
}

void DispatchExportPageTest::failedFleetOffersAllTypesOnly()
{
    ExportWorld w;
    // Must come before open(), which is what requests the fleet.
    w.server.on("GET", ExportWorld::route("/vehicles"), FakeResponse::json(R"({"code":500,"msg":"维护中"})", 500));
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    // The entry for all types does not come from the fleet, so the box is not empty when the fleet
    // fails.
    QCOMPARE(page->typeBox()->count(), 1);
    QCOMPARE(page->typeBox()->itemText(0), QString("全部类型"));
}

void DispatchExportPageTest::cells()
{
    ExportWorld w;
    // The second row has an empty plate and is still shown, unlike E3 in kExportRows, which has no
    // plate key: the filter drops a missing plate, not an empty one. The first row mixes "T" and a
    // space in its times, and both forms must parse.
    w.answer(R"({"list":[
      {"id":1,"application_no":"E1","applicant_dept":"运输队","fee_provider":"party_b","applicant_name":"张三",
       "vehicle_type":"挖掘机","assigned_plate":"A12","driver_name":"李师傅","work_location":"矿区A区",
       "scheduled_start":"2025-03-01T08:00","scheduled_end":"2025-03-01 10:30","total_cost":12345.678,"status":"completed"},
      {"id":2,"application_no":"E2","assigned_plate":"","fee_provider":"other","status":"early_completed"}]})");
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    QVERIFY(w.query(page));
    // The date is the day part of scheduled_start. From 08:00 to 10:30 is 2.5 hours, and 12345.678
    // is rounded to two decimals without a thousands separator.
    const QStringList first{"2025-03-01", "运输队", "乙供", "张三", "挖掘机", "A12", "李师傅", "矿区A区",
                            "2025-03-01T08:00 ~ 2025-03-01 10:30", "2.5h", "¥12345.68", "已完成"};
    // Gaps are not treated alike. An unknown fee provider, a missing driver and a missing cost
    // become a dash, and other texts stay blank. The time keeps its bare separator, and the
    // duration reads "-h" because the unit is added to the dash.
    const QStringList second{"", "", "-", "", "", "", "-", "", " ~ ", "-h", "-", "提前结束"};
    for (int c = 0; c < 12; ++c) {
        QCOMPARE(ExportWorld::cell(page, 0, c), first[c]);
        QCOMPARE(ExportWorld::cell(page, 0, c, Qt::AccessibleTextRole), first[c]);
        QCOMPARE(ExportWorld::cell(page, 1, c), second[c]);
    }
    // The cost stands out in the danger colour; the rest in the text colour.
    const DispatchExportModel* m = page->table()->rowModel();
    // Column 10 is the cost and column 3, the applicant, stands for the ordinary cells.
    QCOMPARE(m->data(m->index(0, 10), Qt::ForegroundRole).value<QColor>(), AppColors::danger());
    QCOMPARE(m->data(m->index(0, 3), Qt::ForegroundRole).value<QColor>(), AppColors::text());
    // Narrower than its columns, the table scrolls sideways and still shows every row.
    w.window->resize(420, 1000);
    // The router is given the window's new size explicitly before the scroll bar is checked.
    w.router->resize(w.window->size());
    QVERIFY(w.waitUntil([&] { return page->table()->horizontalScrollBar()->maximum() > 0; }));
    // The table must be tall enough for its header and both rows, even with the sideways scroll
    // bar in place.
    QVERIFY(page->table()->height() >= page->table()->horizontalHeader()->height() + 2 * page->table()->rowHeight(0));
}

void DispatchExportPageTest::duration_data()
{
    QTest::addColumn<QString>("hours"); // JSON, empty for absent
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("shown");
    // The times alone would give 2.5, so working_hours takes precedence. 3.25 is exact in binary,
    // hence a true tie, and it has to round up to 3.3.
    QTest::newRow("settled hours first") << "3.25" << "2025-03-01 08:00" << "2025-03-01 10:30" << "3.3";
    QTest::newRow("settled hours, whole") << "4" << "" << "" << "4.0";
    QTest::newRow("span 08:00-10:30") << "" << "2025-03-01 08:00" << "2025-03-01 10:30" << "2.5";
    // The 20 whole minutes give 20 / 60 = 0.33, shown as 0.3. Rounding the 59 seconds up to a 21st
    // minute would give 0.35, on the edge of 0.4.
    QTest::newRow("whole minutes only") << "" << "2025-03-01 08:00:00" << "2025-03-01 08:20:59" << "0.3";
    // The dates take part in the span: 22:00 to 01:00 on the next day is 3 hours, not minus 21.
    QTest::newRow("over midnight") << "" << "2025-03-01 22:00" << "2025-03-02 01:00" << "3.0";
    // A negative span is shown and not clamped: minus 90 minutes is -1.5.
    QTest::newRow("end before start") << "" << "2025-03-01 10:00" << "2025-03-01 08:30" << "-1.5";
    // Times without a date give a dash, although 2.5 could be worked out from them. E4 in
    // kExportRows has times of this kind.
    QTest::newRow("time of day only") << "" << "08:00" << "10:30" << "-";
    QTest::newRow("unparsable") << "" << "明天上午" << "2025-03-01 10:30" << "-";
    QTest::newRow("empty") << "" << "" << "" << "-";
}

void DispatchExportPageTest::duration()
{
    QFETCH(QString, hours);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, shown);
    Json j{{"scheduled_start", start.toStdString()}, {"scheduled_end", end.toStdString()}};
    // The text is parsed as JSON, so "4" arrives as an integer and "3.25" as a fraction. When it
    // is empty the key stays absent, which makes the duration fall back to the times.
    if (!hours.isEmpty())
        j["working_hours"] = Json::parse(hours.toStdString());
    QCOMPARE(dispatchExportDuration(MachineryApplication::fromJson(j)), shown);
}

void DispatchExportPageTest::failedQueryKeepsTheResults()
{
    ExportWorld w;
    // The gate keeps the reply back, so the busy state can be checked for as long as needed before
    // open() lets it through.
    const auto rows = FakeGate::create();
    w.answer(kExportRows, rows);
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    // Clicked directly, because w.query() would wait for a reply that is still held.
    page->queryButton()->click();
    // Busy: disabled, spinning, and a second press asks nothing more.
    QVERIFY(page->isLoading());
    QVERIFY(!page->queryButton()->isEnabled());
    QVERIFY(page->queryButton()->isSpinning());
    rows->open();
    QVERIFY(w.waitUntil([&] { return !page->isLoading(); }));
    QCOMPARE(w.lists(), 1);
    QCOMPARE(ExportWorld::numbers(page), (QStringList{"E1", "E2", "E4"}));
    w.server.on("GET", ExportWorld::route("/machinery/dispatched-list"),
                FakeResponse::json(R"({"code":500,"msg":"查询服务繁忙"})"));
    // query() waits for the end of loading, not for success, so it returns true for this failed
    // reply too.
    QVERIFY(w.query(page));
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks.last(), QString("查询服务繁忙"));
    // The rows of the first query are still there: a failure reports its message and does not
    // clear the table.
    QCOMPARE(ExportWorld::numbers(page), (QStringList{"E1", "E2", "E4"}));
    QVERIFY(page->queryButton()->isEnabled());
    QVERIFY(!page->queryButton()->isSpinning());
}

void DispatchExportPageTest::exportSendsTheFiltersAsTheyAre_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("types"); // chosen in turn
    QTest::addColumn<QByteArray>("body");
    const QDate none;
    // A number made of spaces counts as unset, and unset filters are left out of the body, not
    // sent as empty strings.
    QTest::newRow("nothing set") << none << none << "  " << QStringList{} << QByteArray("{}");
    QTest::newRow("everything") << QDate(2025, 3, 1) << QDate(2025, 3, 9) << " A12 " << QStringList{"挖掘机"}
                                << QByteArray(R"({"date_from":"2025-03-01","date_to":"2025-03-09","vehicle_type":"挖掘机","plate_number":"A12"})");
    // The second choice cancels the first, so vehicle_type must be missing from the body.
    QTest::newRow("全部类型 after a type") << none << QDate(2025, 2, 28) << "" << QStringList{"装载机", "全部类型"}
                                         << QByteArray(R"({"date_to":"2025-02-28"})");
}

void DispatchExportPageTest::exportSendsTheFiltersAsTheyAre()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, number);
    QFETCH(QStringList, types);
    QFETCH(QByteArray, body);
    ExportWorld w;
    // The literal is split on purpose: a hex escape takes every hex digit that follows, so
    // "\x04dispatch" would swallow the "d". The first four bytes are the signature of a ZIP file,
    // which is what an xlsx is.
    const QByteArray bytes("PK\x03\x04" "dispatch");
    w.server.on("POST", ExportWorld::route("/machinery/export-xlsx"),
                FakeResponse::bytes(bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    // The table comes from other filters: the export takes the fields as they are now.
    QVERIFY(w.query(page));
    if (start.isValid())
        QVERIFY(w.pick(page, true, start));
    if (end.isValid())
        QVERIFY(w.pick(page, false, end));
    page->numberField()->setText(number);
    for (const QString& t : types)
        w.chooseType(page, t);
    page->exportButton()->click();
    // The second message is queued behind the first. Bringing it forward on each poll saves
    // waiting for the first to time out, and it has to be repeated because the download may not be
    // over yet.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
    QCOMPARE(w.snacks[0], QString("正在生成Excel文件..."));
    // Today by the clock, late in the evening in the office's zone.
    QCOMPARE(w.saver->fileName, QString("调度派车明细_2025-03-15.xlsx"));
    QCOMPARE(w.snacks[1], QString("已保存: /downloads/调度派车明细_2025-03-15.xlsx"));
    // The bytes must reach the saver exactly as the server sent them.
    QCOMPARE(w.saver->bytes, bytes);
    const QList<FakeRequest> sent = w.exports();
    QCOMPARE(sent.size(), 1);
    // Both sides are parsed first, so key order and spacing do not matter.
    QCOMPARE(Json::parse(sent[0].body.toStdString()), Json::parse(body.toStdString()));
}

void DispatchExportPageTest::failedExportNeverSaysSaved_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QString>("snack");
    QTest::newRow("empty answer") << 200 << QByteArray() << false << "导出失败：服务器无数据返回";
    // These bytes have the right signature, so the failure comes from saving and not from the
    // check of the content.
    QTest::newRow("unwritable Downloads") << 200 << QByteArray("PK\x03\x04") << true << "导出失败：文件保存失败";
    QTest::newRow("server refuses") << 400 << QByteArray(R"({"code":400,"msg":"日期格式错误"})") << false
                                    << "导出失败：日期格式错误";
    // The HTTP status is fine and the content type is the general one, so the refusal has to be
    // recognised from the JSON body itself.
    QTest::newRow("refused in a 200") << 200 << QByteArray(R"({"code":403,"msg":"无导出权限"})") << false
                                      << "导出失败：无导出权限";
    // Neither a spreadsheet nor JSON: there is no server message to show, so the page supplies its
    // own reason.
    QTest::newRow("error page in a 200") << 200 << QByteArray("<html>维护中</html>") << false
                                         << "导出失败：服务器返回的不是表格文件";
}

void DispatchExportPageTest::failedExportNeverSaysSaved()
{
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unwritable);
    QFETCH(QString, snack);
    ExportWorld w;
    // Set before the export is pressed; the saver reports the failure only when it is asked to
    // write.
    w.saver->fail = unwritable;
    w.server.on("POST", ExportWorld::route("/machinery/export-xlsx"),
                FakeResponse::bytes(bytes, "application/octet-stream", status));
    DispatchExportPage* page = w.open();
    QVERIFY(page);
    QVERIFY(w.query(page));
    // No busy state: two presses are two downloads.
    page->exportButton()->click();
    page->exportButton()->click();
    // Each press gives two messages, one at the start and one for the failure, which makes four.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 4;
    }));
    QCOMPARE(w.exports().size(), 2);
    // The two downloads overlap and their messages may interleave, so they are counted and not
    // compared by position.
    QCOMPARE(w.snacks.count(QString("正在生成Excel文件...")), 2);
    QCOMPARE(w.snacks.count(snack), 2);
    for (const QString& s : w.snacks) {
        QVERIFY2(!s.contains("导出成功") && !s.startsWith("已保存"), qPrintable(s));
        // The prefix may appear once at most; an error wrapped twice on its way to the user would
        // repeat it.
        QVERIFY(s.count("导出失败") <= 1);
    }
}

VARDELO_TEST_MAIN(DispatchExportPageTest)
#include "dispatch_export_page_test.moc"
