// The digital staff's report record and the rules its body is drawn by: how a report and a
// list read, the figures' texts, the tiles per report type, the rule and folded groups, the
// leading title, the item marker, the small markdown and the data snapshot.
#include "support/test_main.h"

#include "theme/app_palette.h"
#include "core/app_error.h"
#include "models/digital_staff.h"
#include "pages/digital_staff/report_content_views.h"
#include "utils/json_read.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/expansion_tile.h"
#include "widgets/ui/pill.h"

#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

// Flattens a report into twelve fields joined by bars, with the two labels last. An empty field
// keeps its place between the bars, so a value read into the wrong field changes the text. An
// empty object, for example, gives "0|||||draft||||||待审批".
QString reportSummary(const DigitalStaffReport& r)
{
    return QStringList{QString::number(r.id), r.reportType, r.title,      r.period,        r.content,
                       r.status,              r.rejectReason, r.approvedAt, r.createdAt,   r.dataJson,
                       r.reportTypeLabel(),   r.statusLabel()}
        .join(u'|');
}

// Turns a read that throws FormatError into a fixed text, so that good and failing input can share
// one expected column. Another kind of exception is not caught here and leaves the test function.
template<class F>
QString readOrError(F read)
{
    try {
        return read();
    } catch (const FormatError&) {
        return QStringLiteral("ERROR format");
    }
}

// Writes a tile as label=value, then unit, @ and colour role, and joins the tiles with semicolons.
// A row such as "总工时=12h@gold" thereby checks text, unit, colour and order in one comparison.
QString metricsText(const QList<ReportMetric>& metrics)
{
    QStringList out;
    for (const ReportMetric& m : metrics)
        out << m.label + u'=' + m.value + m.unit + u'@' + AppPalette::roleName(m.color);
    return out.join(u';');
}

// Writes each block as kind:text, joined by bars. A gap has no text of its own and shows as
// "gap:".
QString blocksText(const QList<MarkdownLiteBlock>& blocks)
{
    QStringList out;
    for (const MarkdownLiteBlock& b : blocks) {
        // Indexed by the block kind's number, so the names must stand in the order the enum
        // declares its kinds. A new kind needs its name here, or the lookup reads past the end of
        // the array.
        static const char* const names[] = {"gap", "heading", "warning", "bullet", "paragraph"};
        out << QString::fromLatin1(names[int(b.kind)]) + u':' + b.text;
    }
    return out.join(u'|');
}

// Semi-bold pieces in brackets.
QString piecesText(const QList<MarkdownLitePiece>& pieces)
{
    // An empty semi-bold piece would show as "[]", while an empty plain piece would leave no
    // trace.
    QString out;
    for (const MarkdownLitePiece& p : pieces)
        out += p.semiBold ? u'[' + p.text + u']' : p.text;
    return out;
}

// These three patterns tell apart which reader failed: metrics, folded list or snapshot. Each is
// anchored at the start, and the closing \S demands that some reason follows the colon.
const QRegularExpression kMetricsLog(QStringLiteral("^\\[DigitalStaff\\] 解析指标失败: \\S"));
const QRegularExpression kFoldedLog(QStringLiteral("^\\[DigitalStaff\\] 解析列表失败: \\S"));
const QRegularExpression kSnapshotLog(QStringLiteral("^\\[DigitalStaff\\] 解析报告数据失败: \\S"));

} // namespace

// Qt Test pairs the slots by name: for a slot x it runs x_data first and then x once per row added
// there. A data slot whose name doesn't match its test is not picked up as its rows.
// markdownViewShowsEachBlock has no data slot and runs once.
class DigitalStaffRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void report_data();
    void report();
    void list_data();
    void list();
    void valueText_data();
    void valueText();
    void metrics_data();
    void metrics();
    void metricsBlockFillsRowsOfThree_data();
    void metricsBlockFillsRowsOfThree();
    void dataDocument_data();
    void dataDocument();
    void ruleGroups_data();
    void ruleGroups();
    void anomalySection_data();
    void anomalySection();
    void foldedGroups_data();
    void foldedGroups();
    void leadingTitle_data();
    void leadingTitle();
    void itemMarker_data();
    void itemMarker();
    void markdownBlocks_data();
    void markdownBlocks();
    void markdownInline_data();
    void markdownInline();
    void markdownViewShowsEachBlock();
    void prettyJson_data();
    void prettyJson();
};

// The "read" column holds either the text of reportSummary or "ERROR format" from readOrError. The
// rows show that texts are read leniently and the id strictly.
void DigitalStaffRecordsTest::report_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("read");
    // The data_json value arrives as a text with escaped quotes and is expected with the escapes
    // resolved, so it is itself JSON ready to be parsed later.
    QTest::newRow("full") << QByteArray(R"({"id":3,"report_type":"weekly","title":"周报","period":"第50周",)"
                                        R"("content":"## 周报","status":"approved","reject_reason":"",)"
                                        R"("approved_at":"2026-12-15 08:00:00","created_at":"2026-12-15 06:30:00",)"
                                        R"("data_json":"{\"总工时\":1}"})")
                          << R"(3|weekly|周报|第50周|## 周报|approved||2026-12-15 08:00:00|2026-12-15 06:30:00|{"总工时":1}|周报|已发布)";
    // A missing status reads as "draft", which is why a label appears although nothing was sent. A
    // missing type stays empty and so does its label.
    QTest::newRow("empty object: draft awaiting approval, id 0")
        << QByteArray("{}") << "0|||||draft||||||待审批";
    QTest::newRow("nulls read as absent") << QByteArray(R"({"id":null,"status":null,"title":null})")
                                          << "0|||||draft||||||待审批";
    // A code without a label of its own is its own label, so the last two fields repeat
    // "quarterly" and "archived".
    QTest::newRow("codes outside the tables shown as they are")
        << QByteArray(R"({"id":1,"report_type":"quarterly","status":"archived"})") << "1|quarterly||||archived|||||quarterly|archived";
    QTest::newRow("labels") << QByteArray(R"({"report_type":"anomaly","status":"rejected"})")
                            << "0|anomaly||||rejected|||||异常提醒|已驳回";
    QTest::newRow("daily and monthly") << QByteArray(R"({"report_type":"daily"})") << "0|daily||||draft|||||日报|待审批";
    QTest::newRow("whole real id") << QByteArray(R"({"id":12.0})") << "12|||||draft||||||待审批";
    // The fraction is dropped and not rounded: 12.7 gives 12, where rounding would give 13.
    QTest::newRow("fractional id cut") << QByteArray(R"({"id":12.7})") << "12|||||draft||||||待审批";
    // Numbers, flags and objects are accepted where a text is expected. An object sent as
    // data_json becomes its compact JSON text, the same form that a server sending it as a text
    // would give.
    QTest::newRow("texts from any value")
        << QByteArray(R"({"period":20261215,"title":true,"reject_reason":1.5,"data_json":{"a":1}})")
        << R"(0||true|20261215||draft|1.5|||{"a":1}||待审批)";
    // The id does not share the leniency of the texts: even a text made of digits is refused and
    // not converted.
    QTest::newRow("text id fails") << QByteArray(R"({"id":"12"})") << "ERROR format";
    QTest::newRow("flag id fails") << QByteArray(R"({"id":true})") << "ERROR format";
    QTest::newRow("not an object") << QByteArray("[1]") << "ERROR format";
}

// Parsing and reading both run inside the lambda, so a FormatError from either step becomes the
// row's error text.
void DigitalStaffRecordsTest::report()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, read);
    QCOMPARE(readOrError([&] { return reportSummary(DigitalStaffReport::fromJson(jr::parse(json))); }), read);
}

// The list is read as a whole or not at all. Null counts as an empty list, while another kind of
// value, or one bad element, fails the read.
void DigitalStaffRecordsTest::list_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("ids");
    QTest::newRow("server order") << QByteArray(R"([{"id":5},{"id":2},{"id":9}])") << "5,2,9";
    QTest::newRow("null is empty") << QByteArray("null") << "";
    QTest::newRow("empty") << QByteArray("[]") << "";
    QTest::newRow("an object fails") << QByteArray(R"({"id":1})") << "ERROR format";
    // The document here is a JSON text that happens to contain brackets, not an array, so it must
    // not be parsed a second time.
    QTest::newRow("a text fails") << QByteArray(R"("[]")") << "ERROR format";
    QTest::newRow("an element that is no object fails") << QByteArray(R"([{"id":1},2])") << "ERROR format";
    QTest::newRow("one text id fails it all") << QByteArray(R"([{"id":1},{"id":"2"}])") << "ERROR format";
}

// The ids are collected inside the lambda. When a later element throws, those already gathered are
// lost with it, and the result is the error text, not a partial list.
void DigitalStaffRecordsTest::list()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, ids);
    QCOMPARE(readOrError([&] {
                 QStringList out;
                 for (const DigitalStaffReport& r : DigitalStaffReport::listFromJson(jr::parse(data)))
                     out << QString::number(r.id);
                 return out.join(u',');
             }),
             ids);
}

// Absent, null and empty text all come out as an empty string. The metrics rows below rely on
// that, as an empty value leaves its tile out.
void DigitalStaffRecordsTest::valueText_data()
{
    QTest::addColumn<QByteArray>("json"); // the document's "v"; "{}": absent
    QTest::addColumn<QString>("text");
    QTest::newRow("absent") << QByteArray("{}") << "";
    QTest::newRow("null") << QByteArray(R"({"v":null})") << "";
    QTest::newRow("integer") << QByteArray(R"({"v":12})") << "12";
    QTest::newRow("whole real") << QByteArray(R"({"v":12.0})") << "12";
    QTest::newRow("negative whole real") << QByteArray(R"({"v":-3.0})") << "-3";
    // 1e20 lies beyond the range of a 64-bit integer, so the digits cannot be had by casting the
    // number to one.
    QTest::newRow("large whole real") << QByteArray(R"({"v":1e20})") << "100000000000000000000";
    QTest::newRow("fraction") << QByteArray(R"({"v":12.5})") << "12.5";
    // The nearest double to 0.1 is not exactly 0.1. The text has to be the shortest that reads
    // back to the same double, not a full run of digits.
    QTest::newRow("shortest that reads back") << QByteArray(R"({"v":0.1})") << "0.1";
    QTest::newRow("long fraction") << QByteArray(R"({"v":62.125})") << "62.125";
    // A number sent as a text is not parsed, so its trailing zero survives; as a JSON number,
    // 12.50 would show as 12.5.
    QTest::newRow("text kept as sent") << QByteArray(R"({"v":"12.50"})") << "12.50";
    QTest::newRow("empty text") << QByteArray(R"({"v":""})") << "";
    QTest::newRow("flag") << QByteArray(R"({"v":true})") << "true";
    QTest::newRow("object by its text form") << QByteArray(R"({"v":{"a":1}})") << R"({"a":1})";
    QTest::newRow("array by its text form") << QByteArray(R"({"v":[1,2]})") << "[1,2]";
}

// The member is looked up even when the key is missing, so the "absent" row goes through the same
// two calls as the others.
void DigitalStaffRecordsTest::valueText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    const Json doc = jr::parse(json);
    QCOMPARE(reportValueText(jr::member(doc, "v")), text);
}

// The report type decides which keys are looked at. The expected text lists the tiles in the order
// they are to appear on the page.
void DigitalStaffRecordsTest::metrics_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("tiles");
    // Two keys make one tile: 8 in use and 10 in the fleet give "8/10" with the unit behind.
    // Without a fleet figure the slash goes too, as the next two rows show.
    QTest::newRow("daily: in use over the fleet")
        << "daily" << QByteArray(R"({"在编车辆数":10,"实际作业车数":8})") << "实际作业车数=8/10台@info";
    QTest::newRow("daily: in use alone") << "daily" << QByteArray(R"({"实际作业车数":8})") << "实际作业车数=8台@info";
    QTest::newRow("daily: fleet null") << "daily" << QByteArray(R"({"实际作业车数":8,"在编车辆数":null})")
                                       << "实际作业车数=8台@info";
    // The fleet figure has no tile of its own; with no vehicles in use given, the 10 does not
    // appear at all.
    QTest::newRow("daily: without in use the hours come first")
        << "daily" << QByteArray(R"({"在编车辆数":10,"总工时":12.0})") << "总工时=12h@gold";
    QTest::newRow("daily: in use null") << "daily" << QByteArray(R"({"实际作业车数":null,"总工时":12.5})")
                                        << "总工时=12.5h@gold";
    QTest::newRow("daily: hours as text") << "daily" << QByteArray(R"({"总工时":"12.50"})") << "总工时=12.50h@gold";
    // The document lists its tile keys in the reverse of the expected order, so tiles made in
    // document order would fail here. It also checks that 8.0 and 418.0 lose their ".0" while 62.5
    // keeps its fraction.
    QTest::newRow("daily: every tile in the table's order")
        << "daily"
        << QByteArray(R"({"派车":5,"隐患上报":3,"维修台次":2,"加油量L":356,"总公里":418.0,"总工时":62.5,"实际作业车数":8.0,"在编车辆数":10})")
        << "实际作业车数=8/10台@info;总工时=62.5h@gold;总公里=418km@success;加油量=356L@warning;维修台次=2@text;"
           "隐患上报=3条@text;派车=5@text";
    // Zero is a figure and keeps its tile, while an empty text is treated as no figure. A check
    // for falsy values in general would lose the 0.
    QTest::newRow("daily: an empty text leaves its tile out")
        << "daily" << QByteArray(R"({"总工时":"","派车":0})") << "派车=0@text";
    // Both keys give tiles in other report types, but the weekly table does not ask for them.
    QTest::newRow("weekly: none of its keys") << "weekly" << QByteArray(R"({"实际作业车数":8,"totalCost":1})") << "";
    QTest::newRow("weekly: every tile")
        << "weekly"
        << QByteArray(R"({"总工时":410,"总公里":2896.5,"维修台次":9,"隐患上报":11,"维修费合计":"12860.00","在修超期":2})")
        << "总工时=410h@gold;总公里=2896.5km@success;维修台次=9@text;隐患上报=11条@text;维修费合计=12860.00元@warning;"
           "在修超期=2单@danger";
    // A loss keeps its minus sign and the same gold as a profit: the colour belongs to the tile,
    // not to the sign of its value.
    QTest::newRow("monthly")
        << "monthly" << QByteArray(R"({"totalProfit":-5.0,"totalCost":3,"totalRevenue":2.5})")
        << "总收入=2.5元@success;总成本=3元@warning;总盈亏=-5元@gold";
    QTest::newRow("anomaly: no tiles") << "anomaly" << QByteArray(R"({"总工时":1,"totalCost":1})") << "";
    QTest::newRow("unknown type: no tiles") << "quarterly" << QByteArray(R"({"总工时":1})") << "";
}

// The tiles are compared as a single text, so a missing, extra or reordered tile fails as much as
// a wrong value.
void DigitalStaffRecordsTest::metrics()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, document);
    QFETCH(QString, tiles);
    QCOMPARE(metricsText(reportMetricsFor(type, ReportDocument(jr::parse(document)))), tiles);
}

// Rows hold three cells, so seven tiles need three rows: 3 + 3 + 1. With no tiles there must be no
// block at all, not an empty one.
void DigitalStaffRecordsTest::metricsBlockFillsRowsOfThree_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<QList<int>>("rows"); // tiles per row
    QTest::newRow("seven") << 7 << QList<int>{3, 3, 1};
    QTest::newRow("three") << 3 << QList<int>{3};
    QTest::newRow("one") << 1 << QList<int>{1};
    QTest::newRow("none") << 0 << QList<int>{};
}

void DigitalStaffRecordsTest::metricsBlockFillsRowsOfThree()
{
    QFETCH(int, tiles);
    QFETCH(QList<int>, rows);
    QList<ReportMetric> metrics;
    // Label and value both carry the tile's number, so that each cell can be traced back to its
    // metric.
    for (int i = 0; i < tiles; ++i)
        metrics << ReportMetric{QStringLiteral("项%1").arg(i), QString::number(i), QStringLiteral("h"), ColorRole::Gold};
    QWidget parent;
    QWidget* block = reportMetricsBlock(metrics, &parent);
    // A null block is the agreed answer for an empty list, so callers have to check before using
    // the result.
    QCOMPARE(block != nullptr, tiles > 0);
    if (!block)
        return;
    QCOMPARE(block->layout()->count(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        QLayout* row = block->layout()->itemAt(r)->layout();
        QCOMPARE(row->count(), 3); // filled up with empty cells
        for (int c = 0; c < 3; ++c) {
            auto* tile = qobject_cast<SummaryTile*>(row->itemAt(c)->widget());
            // Beyond the last tile a cell must hold something other than a SummaryTile. The cast
            // gives null for another widget and for an item without a widget alike, so either may
            // serve as filler.
            QCOMPARE(tile != nullptr, c < rows[r]);
            if (tile) {
                // Tiles fill a row from left to right before the next begins. With seven tiles,
                // row 2 and cell 0 give 2 * 3 + 0 = 6, so "6h" and "项6" are expected there.
                const int index = r * 3 + c;
                QCOMPARE(tile->value(), QString::number(index) + u'h');
                QCOMPARE(tile->label(), QStringLiteral("项%1").arg(index));
            }
        }
    }
}

// Two kinds of unusable text end in the same empty object but differ in the log: valid JSON that
// is no object passes silently, while text that cannot be parsed is logged.
void DigitalStaffRecordsTest::dataDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("logged");
    // The key "b" stays ahead of "a", so the document keeps the order it was sent in and does not
    // sort its keys.
    QTest::newRow("object") << R"({"b":1,"a":2})" << R"({"b":1,"a":2})" << false;
    QTest::newRow("array counts as empty") << "[1]" << "{}" << false;
    QTest::newRow("number counts as empty") << "5" << "{}" << false;
    QTest::newRow("no JSON") << "总工时: 12" << "{}" << true;
    QTest::newRow("empty text") << "" << "{}" << true;
    // 1e400 is well-formed JSON but exceeds the largest double, about 1.8e308. The whole document
    // is given up, not just this one value.
    QTest::newRow("a number too large to hold") << R"({"总工时": 1e400})" << "{}" << true;
}

void DigitalStaffRecordsTest::dataDocument()
{
    QFETCH(QString, text);
    QFETCH(QString, document);
    QFETCH(bool, logged);
    // The expectation must be set before the call that logs. Qt Test also fails the row if the
    // announced message never comes, so this proves that the failure was logged.
    if (logged)
        QTest::ignoreMessage(QtDebugMsg, kMetricsLog);
    QCOMPARE(QString::fromUtf8(reportDataDocument(text).dump()), document);
}

// This reader is forgiving: what has the wrong shape is skipped or read as empty, and the
// remaining groups are kept.
void DigitalStaffRecordsTest::ruleGroups_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("groups"); // rule/severity/items|...
    QTest::newRow("groups in order")
        << QByteArray(R"({"groups":[{"rule":"保养超期","severity":"action","items":["a","b"]},{"rule":"油耗","severity":"info","items":["c"]}]})")
        << "保养超期/action/a,b|油耗/info/c";
    QTest::newRow("severity absent or null is a hint")
        << QByteArray(R"({"groups":[{"rule":"甲"},{"rule":"乙","severity":null}]})") << "甲/info/|乙/info/";
    // A null item is kept as an empty text, so four items stay four: "1", "2.5", "" and "x".
    QTest::newRow("texts from any value")
        << QByteArray(R"({"groups":[{"rule":5,"severity":"warn","items":[1,2.5,null,"x"]}]})") << "5/warn/1,2.5,,x";
    QTest::newRow("items that are no list are none") << QByteArray(R"({"groups":[{"rule":"甲","items":"a"}]})")
                                                     << "甲/info/";
    // The stray 1 costs only itself here. The folded groups below are stricter and lose the whole
    // list for the same mistake.
    QTest::newRow("an element that is no object is passed over")
        << QByteArray(R"({"groups":[1,{"rule":"甲"}]})") << "甲/info/";
    QTest::newRow("groups not a list") << QByteArray(R"({"groups":{"rule":"甲"}})") << "";
    QTest::newRow("no groups") << QByteArray("{}") << "";
}

void DigitalStaffRecordsTest::ruleGroups()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, groups);
    QStringList out;
    for (const ReportRuleGroup& g : ReportDocument(jr::parse(document)).ruleGroups())
        out << g.rule + u'/' + g.severity + u'/' + g.items.join(u',');
    QCOMPARE(out.join(u'|'), groups);
}

// The pills count items, not groups. Action groups are expected open and in the danger colour, the
// others closed and in the warning colour.
void DigitalStaffRecordsTest::anomalySection_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("summary"); // total|groups|action pill|hint pill
    QTest::addColumn<QString>("cards");   // per card: colour, open or closed, count
    // The two groups hold 2 and 3 items: the total is 2 + 3 = 5, the kinds are 2, and the pills
    // show 2 to handle and 3 hints.
    QTest::newRow("an action group and an info group")
        << QByteArray(R"({"groups":[{"rule":"保养超期","severity":"action","items":["- ⚠️ 演A·00001","b"]},)"
                      R"({"rule":"油耗","severity":"info","items":["c","d","e"]}]})")
        << "5 条|2 类异常|需处理 2|提示 3" << "danger open 2 条|warning closed 3 条";
    // No group asks for action, so the third field is empty, which leaves two bars side by side.
    QTest::newRow("a group without severity is a hint")
        << QByteArray(R"({"groups":[{"rule":"甲","items":["a"]}]})") << "1 条|1 类异常||提示 1" << "warning closed 1 条";
    QTest::newRow("only action") << QByteArray(R"({"groups":[{"rule":"甲","severity":"action","items":["a","b"]}]})")
                                 << "2 条|1 类异常|需处理 2|" << "danger open 2 条";
}

void DigitalStaffRecordsTest::anomalySection()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, summary);
    QFETCH(QString, cards);
    QWidget parent;
    QWidget* section = reportAnomalySection(ReportDocument(jr::parse(document)).ruleGroups(), &parent);
    // A missing pill reads as an empty text, so a summary can be compared without knowing
    // beforehand which pills exist.
    const auto pillText = [section](const char* name) {
        auto* pill = section->findChild<Pill*>(QString::fromLatin1(name));
        return pill ? pill->text() : QString();
    };
    QCOMPARE(QStringList({section->findChild<QLabel*>("anomalyTotal")->text(),
                          section->findChild<QLabel*>("anomalyKinds")->text(), pillText("anomalyActionPill"),
                          pillText("anomalyHintPill")})
                 .join(u'|'),
             summary);
    QStringList shown;
    // The loop ends at the first number without a tile, so cards must be numbered from 0 without
    // gaps. A card after a gap would not be listed, and the comparison below would fail.
    for (int i = 0;; ++i) {
        auto* tile = section->findChild<ExpansionTile*>(QStringLiteral("ruleTile_%1").arg(i));
        if (!tile)
            break;
        // The header is read by position: its first label is the rule's name and its last the
        // count. A label added before or after these changes what is compared. The colour role
        // comes from the name label's "fg" property.
        auto* rule = tile->header()->findChildren<QLabel*>().value(0);
        const QString colour = rule->property("fg").toString();
        shown << colour + (tile->isExpanded() ? " open " : " closed ") + tile->header()->findChildren<QLabel*>().last()->text();
        // Items lose their marker.
        for (QLabel* item : tile->bodyWidget()->findChildren<QLabel*>("reportItem"))
            QVERIFY(!item->accessibleName().startsWith(u'-'));
    }
    QCOMPARE(shown.join(u'|'), cards);
}

// The groups come straight from the report's data text, so this reader parses it itself. A list
// that is missing or of the wrong kind is silently empty; a bad element or unreadable text empties
// the result and is logged.
void DigitalStaffRecordsTest::foldedGroups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("groups"); // rule/count/items|...
    QTest::addColumn<bool>("logged");
    // The items keep their "- ⚠️ " marker at this stage, as reading the groups does not tidy their
    // texts.
    QTest::newRow("groups") << R"({"folded":[{"rule":"点检","count":2,"items":["- ⚠️ a","b"]},{"rule":"油耗","count":1}]})"
                            << "点检/2/- ⚠️ a,b|油耗/1/" << false;
    QTest::newRow("fractional count cut") << R"({"folded":[{"rule":"甲","count":2.9}]})" << "甲/2/" << false;
    QTest::newRow("count absent") << R"({"folded":[{"rule":"甲"}]})" << "甲/0/" << false;
    // The first group is sound but is dropped too, because the second one's count is a text. The
    // result is all groups or none.
    QTest::newRow("a text count drops them all") << R"({"folded":[{"rule":"甲","count":1},{"rule":"乙","count":"2"}]})"
                                                 << "" << true;
    QTest::newRow("an element that is no object drops them all") << R"({"folded":[{"rule":"甲"},3]})" << "" << true;
    QTest::newRow("no JSON") << "folded" << "" << true;
    QTest::newRow("folded not a list") << R"({"folded":{"rule":"甲"}})" << "" << false;
    QTest::newRow("no folded") << R"({"groups":[]})" << "" << false;
    QTest::newRow("a list document") << "[1]" << "" << false;
    QTest::newRow("a number too large to hold") << R"({"folded":[{"rule":"甲","count":1e400}]})" << "" << true;
}

void DigitalStaffRecordsTest::foldedGroups()
{
    QFETCH(QString, text);
    QFETCH(QString, groups);
    QFETCH(bool, logged);
    if (logged)
        QTest::ignoreMessage(QtDebugMsg, kFoldedLog);
    QStringList out;
    for (const ReportFoldedGroup& g : reportFoldedGroups(text))
        out << g.rule + u'/' + QString::number(g.count) + u'/' + g.items.join(u',');
    QCOMPARE(out.join(u'|'), groups);
}

// A title is dropped only when it is the first line, is a heading with exactly two hashes and a
// blank, and equals the report's title.
void DigitalStaffRecordsTest::leadingTitle_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // The second heading stays, since it is not the title and at most the first line is removed.
    QTest::newRow("title line dropped") << "## 生产日报\n## 概况\n正文" << "生产日报" << "## 概况\n正文";
    // Line and title are both trimmed before they are compared, and extra blanks after the hashes
    // don't count either: both sides become "生产日报".
    QTest::newRow("blanks around both") << "  ##  生产日报  \n正文" << " 生产日报 " << "正文";
    // The carriage return counts as a blank at the line's end. Without that, content with Windows
    // line ends would show its title twice.
    QTest::newRow("carriage return") << "## 生产日报\r\n正文" << "生产日报" << "正文";
    QTest::newRow("title alone") << "## 生产日报" << "生产日报" << "";
    QTest::newRow("another heading kept") << "## 概况\n正文" << "生产日报" << "## 概况\n正文";
    QTest::newRow("one hash kept") << "# 生产日报\n正文" << "生产日报" << "# 生产日报\n正文";
    QTest::newRow("no blank after the hashes kept") << "##生产日报\n正文" << "生产日报" << "##生产日报\n正文";
    QTest::newRow("title further down kept") << "正文\n## 生产日报" << "生产日报" << "正文\n## 生产日报";
    QTest::newRow("empty") << "" << "生产日报" << "";
}

void DigitalStaffRecordsTest::leadingTitle()
{
    QFETCH(QString, content);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(stripLeadingTitle(content, title), shown);
}

// The marker is a hyphen, a blank and the warning sign, followed by at most one blank that goes
// with it. Texts with just a part of the marker stay whole.
void DigitalStaffRecordsTest::itemMarker_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("shown");
    QTest::newRow("marker and blank") << QString::fromUtf8("- ⚠️ 演A·00001 超期") << "演A·00001 超期";
    QTest::newRow("marker without blank") << QString::fromUtf8("- ⚠️演A·00001") << "演A·00001";
    // Of the two blanks after the sign one is removed, so the result still begins with a blank.
    // Trimming the whole text would fail this row.
    QTest::newRow("only one blank goes") << QString::fromUtf8("- ⚠️  两个空格") << " 两个空格";
    QTest::newRow("bullet kept") << "- 普通" << "- 普通";
    QTest::newRow("sign without hyphen kept") << QString::fromUtf8("⚠️ 无连字符") << QString::fromUtf8("⚠️ 无连字符");
    // The sign in the marker is two code points, U+26A0 and the variation selector U+FE0F. U+26A0
    // alone does not match, although it may look alike on screen.
    QTest::newRow("sign without variation selector kept") << QStringLiteral("- \u26A0 文本") << QStringLiteral("- \u26A0 文本");
}

void DigitalStaffRecordsTest::itemMarker()
{
    QFETCH(QString, item);
    QFETCH(QString, shown);
    QCOMPARE(stripItemMarker(item), shown);
}

// Each line becomes one block, and what is outside the small set of forms falls back to a
// paragraph with its signs left in place.
void DigitalStaffRecordsTest::markdownBlocks_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("blocks");
    // Empty content still counts as one empty line, so it gives one gap and not an empty list.
    QTest::newRow("empty line is a gap") << "" << "gap:";
    QTest::newRow("heading") << "## 概况" << "heading:概况";
    QTest::newRow("heading trimmed") << "   ## 概况  " << "heading:概况";
    QTest::newRow("heading keeps its markers") << "## **概况**" << "heading:**概况**";
    QTest::newRow("hashes without blank") << "##概况" << "paragraph:##概况";
    QTest::newRow("three hashes") << "### 小节" << "paragraph:### 小节";
    QTest::newRow("one hash") << "# 标题" << "paragraph:# 标题";
    // A warning also begins like a bullet, with a hyphen and a blank, so it has to be tested for
    // first. The bold markers remain, as blocks are cut before inline text is.
    QTest::newRow("warning") << QString::fromUtf8("- ⚠️ 注意 **事项**") << "warning:注意 **事项**";
    QTest::newRow("warning without blank") << QString::fromUtf8("- ⚠️注意") << "warning:注意";
    QTest::newRow("warning sign without selector is a bullet") << QStringLiteral("- \u26A0 注意") << QStringLiteral("bullet:\u26A0 注意");
    QTest::newRow("bullet") << "- 要点" << "bullet:要点";
    QTest::newRow("hyphen without blank") << "-要点" << "paragraph:-要点";
    QTest::newRow("star") << "* 要点" << "paragraph:* 要点";
    QTest::newRow("numbered") << "1. 第一" << "paragraph:1. 第一";
    QTest::newRow("link and code") << "[链接](x) `代码`" << "paragraph:[链接](x) `代码`";
    // Five lines give five blocks. The third holds nothing but a carriage return and must still
    // count as a gap, not as a paragraph.
    QTest::newRow("lines in order, carriage returns dropped")
        << "## 概况\r\n正文\r\n\r\n- 要点\n- ⚠️ 告警" << "heading:概况|paragraph:正文|gap:|bullet:要点|warning:告警";
}

void DigitalStaffRecordsTest::markdownBlocks()
{
    QFETCH(QString, content);
    QFETCH(QString, blocks);
    QCOMPARE(blocksText(markdownLiteBlocks(content)), blocks);
}

// The text is cut at each "**", and the pieces alternate between plain and semi-bold, beginning
// with plain.
void DigitalStaffRecordsTest::markdownInline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pieces");
    QTest::newRow("plain") << "出车 8 台" << "出车 8 台";
    // The cuts give five pieces; counted from 0, pieces 1 and 3 are semi-bold, which are the 8 and
    // the 10.
    QTest::newRow("two words") << "共 **8** 台，在编 **10** 台" << "共 [8] 台，在编 [10] 台";
    QTest::newRow("unpaired marker bolds the rest") << "前面**后面全部" << "前面[后面全部]";
    QTest::newRow("only a marker") << "**" << "";
    QTest::newRow("leading pair") << "**8** 台" << "[8] 台";
    // The cuts give "", "" and "x". The empty pieces vanish from the result but are still counted,
    // so "x" is piece 2 and stays plain. Dropping them before counting would shift the
    // alternation.
    QTest::newRow("empty pieces keep their place") << "****x" << "x";
    // The third marker has no partner, so "d", piece 3, is semi-bold up to the end of the text.
    QTest::newRow("three markers") << "a**b**c**d" << "a[b]c[d]";
}

void DigitalStaffRecordsTest::markdownInline()
{
    QFETCH(QString, text);
    QFETCH(QString, pieces);
    QCOMPARE(piecesText(markdownLiteInline(text)), pieces);
}

void DigitalStaffRecordsTest::markdownViewShowsEachBlock()
{
    // Six lines, one for each of the five block kinds and a last one that is just a marker, a
    // paragraph left without text.
    const MarkdownLite view(QStringLiteral("## 概况\n共 **8** 台\n\n- 要点\n- ⚠️ 告警 **急**\n**"));
    QStringList names;
    // Looks at direct children alone, where the blocks stand in line order. The cast skips
    // children that are no widgets, such as a layout.
    for (QObject* child : view.children())
        if (auto* w = qobject_cast<QWidget*>(child))
            names << w->objectName();
    // The first unnamed widget is the gap, the second the holder around the warning's box. The
    // closing "**" still gets its paragraph widget though it shows no text.
    QCOMPARE(names, (QStringList{"mdHeading", "mdParagraph", "", "mdBullet", "", "mdParagraph"}));
    // The warning sits in its box; what a screen reader hears is the text without markers.
    QStringList texts;
    for (QLabel* label : view.findChildren<QLabel*>())
        if (!label->accessibleName().isEmpty())
            texts << label->accessibleName();
    QVERIFY2(texts.contains("共 8 台") && texts.contains("告警 急") && texts.contains("要点"), qPrintable(texts.join(u'|')));
    auto* heading = view.findChild<QWidget*>("mdHeading")->findChild<QLabel*>();
    QCOMPARE(heading->text(), QString("概况"));
    // The size has to be set in pixels: for a font sized in points, pixelSize() returns -1.
    QCOMPARE(heading->font().pixelSize(), 15);
    QCOMPARE(heading->font().weight(), QFont::DemiBold);
    // The search goes down through all levels, which is why it finds the box that the list of
    // direct children above does not name.
    QVERIFY(view.findChild<QWidget*>("mdWarning"));
}

// The snapshot shows the data as it was sent, so text that cannot be parsed is shown raw, not
// hidden.
void DigitalStaffRecordsTest::prettyJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("logged");
    // 12.0 keeps its ".0" here, unlike in the tiles, where reportValueText shortens it to 12.
    QTest::newRow("keys in their order, two blanks per level")
        << R"({"总工时":12.0,"a":[1,{"b":null}]})"
        << "{\n  \"总工时\": 12.0,\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ]\n}" << false;
    QTest::newRow("a plain value") << "5" << "5" << false;
    QTest::newRow("no JSON shows raw") << "总工时=12" << "总工时=12" << true;
    // The number is beyond a double's range, so the text is not reformatted at all and comes back
    // unchanged, with the failure logged.
    QTest::newRow("a number too large to hold shows raw") << R"({"总工时": -1e400})" << R"({"总工时": -1e400})" << true;
}

void DigitalStaffRecordsTest::prettyJson()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, logged);
    // Set ahead of the call, with the snapshot's own pattern, so a message from the metrics or
    // folded reader would not satisfy it.
    if (logged)
        QTest::ignoreMessage(QtDebugMsg, kSnapshotLog);
    QCOMPARE(prettyReportJson(text), shown);
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc output has
// to be included here, after the declaration it refers to.
VARDELO_TEST_MAIN(DigitalStaffRecordsTest)
#include "digital_staff_records_test.moc"
