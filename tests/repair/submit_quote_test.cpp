// The quote form against the fake server: validation order and texts, the input rules of the
// money, quantity and days fields, the parts mismatch and its summing button, the re-quote
// pre-fill from the cached detail, the exact request, uploads blocking the submission, and
// what a success refreshes.
#include "support/test_main.h"

#include "pages/repair/submit_quote_page.h"
#include "providers/admin_provider.h"
#include "repair/list_page_helpers.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <future>

using namespace repairtest;

namespace {

// The id also appears as a literal in the two order paths below and in the URL that open() builds,
// so a change to 42 has to be made in all of them together.
constexpr qint64 kOrderId = 42;
const QString kSubmitPath = QStringLiteral("/api/repair/submit-quote/42");
const QString kDetailPath = QStringLiteral("/api/repair/detail/42");
const QString kUploadPath = QStringLiteral("/api/upload/single");

// Wraps data in the success envelope the fake server answers with: a "code" of 200 inside the JSON
// body and the payload under "data". Refusals are built by hand in the tests with another code,
// because success or failure is told by this body field.
QByteArray ok(const Json& data)
{
    Json body = Json::object();
    body["code"] = 200;
    body["data"] = data;
    return jr::dump(body);
}

// An order waiting for a new quote, with whatever the test adds.
Json rejectedOrder(const Json& extra)
{
    Json order = Json::object();
    order["id"] = kOrderId;
    order["order_no"] = "WX202405010042";
    order["status"] = "rejected";
    order["fault_description"] = "刹车异响";
    // The extra keys are copied last, so a test can replace a default such as the status as well
    // as add the fields of an earlier quote. An empty object leaves the defaults as they are.
    for (const auto& [key, value] : extra.items())
        order[key] = value;
    Json detail = Json::object();
    detail["order"] = order;
    detail["progress"] = Json::array();
    return detail;
}

// One part as raw field text, not as numbers, so that a case can hold what does not parse: an
// empty quantity or a lone "." as the price.
struct Row {
    QString name, qty, price;
};

// Gives each test its own server, router and page, and records the snack bars. The constructor
// registers default answers for the submission and the order detail; a test that needs others
// registers the same path again before the request is made. Call open() before fill(), since
// fill() and most checks go through the page pointer.
struct QuotePageFixture {
    ListPageEnv env{{RouteDef::page(QStringLiteral("/repair/submit-quote/:orderId"),
                                    [](const PageContext& ctx) -> QWidget* { return new SubmitQuotePage(ctx); })}};
    QStringList messages;
    QList<int> durations;
    SubmitQuotePage* page = nullptr;

    QuotePageFixture()
    {
        env.server.on("POST", kSubmitPath, FakeResponse::json(R"({"code":200,"msg":"ok","data":null})"));
        env.server.on("GET", kDetailPath, FakeResponse::json(ok(rejectedOrder(Json::object()))));
        SnackBarQueue* queue = OverlayHost::of(env.router.get())->snackBars();
        // Text and duration are appended together, so the same index in both lists belongs to the
        // same snack bar. The duration has to be read here, while the bar is current; -1 records
        // that none was current when the signal came.
        QObject::connect(queue, &SnackBarQueue::shown, queue, [this, queue](const QString& text) {
            messages << text;
            durations << (queue->current() ? queue->current()->durationMs() : -1);
        });
    }

    // The re-quote mode travels only in the query string, as it does in a real navigation. The
    // result is kept in page for fill() and also returned, and tests check it before use.
    SubmitQuotePage* open(bool reQuote = false)
    {
        page = env.open<SubmitQuotePage>(QStringLiteral("/repair/submit-quote/42") + (reQuote ? QStringLiteral("?reQuote=1") : QString()));
        return page;
    }

    // Fills the form as the page itself would (no input rules): rows first, then the fields.
    void fill(const QList<Row>& rows, const QString& parts, const QString& labor, const QString& days,
              const QString& detail = {})
    {
        // The page starts with one empty row, so the first entry reuses it and a click adds a row
        // only when the index has none yet. Rows beyond the list are left alone, and an empty list
        // leaves the starting row untouched.
        for (int i = 0; i < rows.size(); ++i) {
            if (i >= page->partRows().size())
                QTest::mouseClick(page->addPartButton(), Qt::LeftButton);
            const auto& r = page->partRows().at(i);
            r.name->setText(rows[i].name);
            r.qty->setText(rows[i].qty);
            r.price->setText(rows[i].price);
        }
        // setText() does not pass through key events, so values a user could not type, such as
        // "-1" for a cost or "2.5" for the days, still reach the checks made on submission.
        page->partsCostInput()->setText(parts);
        page->laborCostInput()->setText(labor);
        page->daysInput()->setText(days);
        page->detailInput()->setPlainText(detail);
    }

    // The last message once every queued one has been shown.
    QString lastMessage()
    {
        SnackBarQueue* queue = OverlayHost::of(env.router.get())->snackBars();
        // Hiding the current bar lets the next queued one appear, which fires shown and adds its
        // text to messages. When the loop ends, messages holds everything that was queued, so a
        // count of messages is complete only after this call.
        while (queue->current())
            queue->hideCurrent();
        return messages.isEmpty() ? QString() : messages.last();
    }

    // Counts the requests that reached the fake server, whatever it answered, so a refused
    // submission counts as well.
    int submissions() const { return env.server.count("POST", kSubmitPath); }
};

// Types text key by key as a keyboard or an input method delivers it (QTest::keyClicks knows
// ASCII only).
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // The key code is unknown and the character travels as the event's text, which is what a
        // line edit inserts. That lets Chinese characters through. There is one press per UTF-16
        // unit, so a character outside the basic plane would arrive as two.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The file lives only as long as the QTemporaryDir, so a test must keep that object in scope until
// its uploads are done.
QString writePng(const QTemporaryDir& dir, const QString& name, QColor color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    const QString path = QDir(dir.path()).filePath(name);
    image.save(path, "PNG");
    return path;
}

// Name and size are read from the disk, so the file must already be written; the tests ensure this
// by nesting writePng() inside the call.
FakeFilePicker::Picked picked(const QString& path)
{
    FakeFilePicker::Picked p;
    p.path = path;
    p.name = QFileInfo(path).fileName();
    p.size = QFileInfo(path).size();
    return p;
}

// Answers each upload with "/uploads/<its file name>".
FakeResponse uploadAnswerByFileName(const FakeRequest& r)
{
    // Finds the name between the marker and the next quote: for a body with filename="a.png" the
    // answer's url is "/uploads/a.png". This lets tests recognise each photo and its order in the
    // page's list. The name goes into the JSON unescaped, so test files must not have quotes or
    // backslashes in their names.
    const QByteArray marker = "filename=\"";
    const qsizetype at = r.body.indexOf(marker);
    const qsizetype end = r.body.indexOf('"', at + marker.size());
    const QByteArray name = r.body.mid(at + marker.size(), end - at - marker.size());
    return FakeResponse::json("{\"code\":200,\"data\":{\"url\":\"/uploads/" + name + "\"}}");
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Each test function builds its own fixture, once per data row, so no form,
// cache or server count carries over. As the class is declared in a .cpp file, its moc output has
// to be included at the end.
class SubmitQuoteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstQuoteStartsEmpty();
    void validationStopsAtTheFirstFailingCheck_data();
    void validationStopsAtTheFirstFailingCheck();
    void inputRules_data();
    void inputRules();
    void mismatchWarningAndSummingFollowTheRows();
    void reQuotePrefill_data();
    void reQuotePrefill();
    void filledFormPostsExactBodyRefreshesAndCloses_data();
    void filledFormPostsExactBodyRefreshesAndCloses();
    void refusedSubmissionKeepsTheForm();
    void uploadInProgressBlocksSubmission();
    void cameraPhotoIsUploadedOrNothingHappens();
    void renderThreeParts();
};

void SubmitQuoteTest::firstQuoteStartsEmpty()
{
    QuotePageFixture f;
    SubmitQuotePage* page = f.open();
    QVERIFY(page);
    QCOMPARE(page->partRows().size(), 1);
    QVERIFY(page->partRows().first().name->text().isEmpty());
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("¥0.00"));
    QCOMPARE(page->submitButton()->text(), QStringLiteral("提交报价"));
    QVERIFY(page->submitButton()->isEnabled());
    // isVisibleTo() asks whether the widget would show if the page did, so the result does not
    // depend on the window being on screen.
    QVERIFY(!page->sumButton()->isVisibleTo(page));
    QVERIFY(!page->mismatchWarning()->isVisibleTo(page));
    QVERIFY(page->daysInput()->text().isEmpty());

    // Rows are only ever added; an unnamed row changes nothing.
    QTest::mouseClick(page->addPartButton(), Qt::LeftButton);
    QCOMPARE(page->partRows().size(), 2);
    page->partRows().at(1).qty->setText(QStringLiteral("3"));
    page->partRows().at(1).price->setText(QStringLiteral("10"));
    // 3 × 10 would differ from the empty parts cost if the row counted; it stays silent because
    // the row has no name.
    QVERIFY(!page->sumButton()->isVisibleTo(page));
    QVERIFY(!page->mismatchWarning()->isVisibleTo(page));
}

void SubmitQuoteTest::validationStopsAtTheFirstFailingCheck_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("labor");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");

    // Most rows break more than one rule, and the expected text shows which check comes first:
    // whole days, range of days, negative costs, each named part, rows against the parts cost, and
    // last a total above zero. Moving a check in the page changes the message of some row here.
    const QList<Row> none;
    const QString days = QStringLiteral("请填写维修天数");
    const QString range = QStringLiteral("维修天数须为1~90天");
    const QString costs = QStringLiteral("请填写费用");
    // Everything else is wrong too: the days are checked first.
    QTest::newRow("days empty") << QList<Row>{{QStringLiteral("刹车片"), "", ""}} << "-1" << "" << "" << days;
    QTest::newRow("days not whole") << none << "100" << "" << "2.5" << days;
    // 0 and 91 lie just outside the range. The bounds themselves are covered by later rows, where
    // 90 and 1 get past this check and fail on something else.
    QTest::newRow("days 0") << none << "-1" << "" << "0" << range;
    QTest::newRow("days 91") << none << "100" << "" << "91" << range;
    QTest::newRow("negative cost before parts")
        << QList<Row>{{QStringLiteral("刹车片"), "", ""}} << "" << "-5" << "90" << QStringLiteral("费用不能为负数");
    // The name is entered with spaces around it and the message must show it trimmed. With a parts
    // cost of "0" and no labour the total check would fail too, so this also places the part check
    // before it.
    QTest::newRow("quantity empty") << QList<Row>{{QStringLiteral(" 刹车片 "), "", "50"}} << "0" << "" << "1"
                                    << QStringLiteral("配件「刹车片」的数量或单价不正确");
    QTest::newRow("quantity zero") << QList<Row>{{QStringLiteral("刹车片"), "0", "50"}} << "0" << "" << "1"
                                   << QStringLiteral("配件「刹车片」的数量或单价不正确");
    // The first row gives 2 × 50 = 100, equal to the parts cost, so the sums would agree if the
    // empty price counted as zero. Only the check on the second row itself can stop this form.
    QTest::newRow("second row price empty")
        << QList<Row>{{QStringLiteral("刹车片"), "2", "50"}, {QStringLiteral("螺栓"), "1", ""}} << "100" << "" << "5"
        << QStringLiteral("配件「螺栓」的数量或单价不正确");
    QTest::newRow("price unreadable") << QList<Row>{{QStringLiteral("螺栓"), "1", "."}} << "0" << "" << "5"
                                      << QStringLiteral("配件「螺栓」的数量或单价不正确");
    // The rows give 2 × 50 + 1 × 12.5 = 112.50 against 112.52, so a difference of 0.02 must
    // already be refused. Both amounts are shown with two decimals.
    QTest::newRow("mismatch")
        << QList<Row>{{QStringLiteral("刹车片"), "2", "50"}, {QStringLiteral("螺栓"), "1", "12.5"}} << "112.52" << "0"
        << "5" << QStringLiteral("配件明细合计 ¥112.50 与配件总费用 ¥112.52 不一致，请先按明细汇总");
    // A price of 0 is valid for a part: 3 × 0 = 0 agrees with the empty parts cost, so the form
    // passes the part and mismatch checks and stops only at the total.
    QTest::newRow("free part, nothing to pay") << QList<Row>{{QStringLiteral("螺栓"), "3", "0"}} << "" << "" << "5" << costs;
    QTest::newRow("costs empty") << none << "" << "" << "3" << costs;
    QTest::newRow("costs zero") << none << "0" << "0.00" << "3" << costs;
}

void SubmitQuoteTest::validationStopsAtTheFirstFailingCheck()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QString, parts);
    QFETCH(QString, labor);
    QFETCH(QString, days);
    QFETCH(QString, message);
    QuotePageFixture f;
    QVERIFY(f.open());
    f.fill(rows, parts, labor, days);
    QTest::mouseClick(f.page->submitButton(), Qt::LeftButton);
    // lastMessage() must run before the size check: it brings out any queued message, so a size of
    // 1 then means that validation stopped after a single complaint.
    QCOMPARE(f.lastMessage(), message);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(!f.page->isSubmitting());
    QCOMPARE(f.submissions(), 0);
}

void SubmitQuoteTest::inputRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");

    // A refused key is dropped by itself and later keys still count: "12a3" loses only the letter,
    // and the second point in "1.2.5" goes while the 5 after it stays, giving "1.25".
    QTest::newRow("money letters refused") << "parts" << "" << "12a3" << "123";
    QTest::newRow("money second point refused") << "labor" << "" << "1.2.5" << "1.25";
    // The starting text has seven digits before the point and two after, the longest amount these
    // cases allow; one more decimal is refused here and an eighth whole digit in the next row.
    QTest::newRow("money third decimal refused") << "parts" << "1234567.89" << "1" << "1234567.89";
    QTest::newRow("money eighth digit refused") << "price" << "1234567" << "8" << "1234567";
    // A lone point has to pass so that an amount can begin with it. It is not a number yet, and
    // the validation table shows such a price being refused on submission.
    QTest::newRow("money lone point passes") << "price" << "" << "." << ".";
    QTest::newRow("quantity drops non-digits") << "qty" << "" << "3天" << "3";
    QTest::newRow("quantity drops sign and point") << "qty" << "1" << "-.5" << "15";
    QTest::newRow("days drop letters") << "days" << "" << "9d0" << "90";
}

void SubmitQuoteTest::inputRules()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QuotePageFixture f;
    QVERIFY(f.open());
    // Any field name other than the four tested here selects the days input, so a misspelt name in
    // the data would silently test the wrong field.
    QLineEdit* edit = field == u"parts"   ? f.page->partsCostInput()
                      : field == u"labor" ? f.page->laborCostInput()
                      : field == u"price" ? f.page->partRows().first().price
                      : field == u"qty"   ? f.page->partRows().first().qty
                                          : f.page->daysInput();
    edit->setText(before);
    edit->setFocus();
    // Puts the cursor at the end with nothing selected, so the typed keys are appended: "1234567"
    // and "8" are tried as "12345678" and do not replace the text.
    edit->end(false);
    type(edit, typed);
    QCOMPARE(edit->text(), after);
}

void SubmitQuoteTest::mismatchWarningAndSummingFollowTheRows()
{
    QuotePageFixture f;
    SubmitQuotePage* page = f.open();
    QVERIFY(page);
    // Typed as a user types, so every keystroke updates the figures.
    type(page->partRows().first().name, QStringLiteral("刹车片"));
    QVERIFY(page->sumButton()->isVisibleTo(page));
    QVERIFY(!page->mismatchWarning()->isVisibleTo(page)); // 0 × 0 against an empty cost
    type(page->partRows().first().qty, QStringLiteral("2"));
    type(page->partRows().first().price, QStringLiteral("50"));
    // 2 × 50 = 100 is compared with a parts cost that is still empty and counts as zero, so the
    // warning appears before the user has entered any cost.
    QVERIFY(page->mismatchWarning()->isVisibleTo(page));
    QCOMPARE(page->mismatchWarning()->text(), QStringLiteral("明细合计 ¥100.00，与配件总费用不一致"));

    QTest::mouseClick(page->addPartButton(), Qt::LeftButton);
    type(page->partRows().at(1).name, QStringLiteral("螺栓"));
    type(page->partRows().at(1).qty, QStringLiteral("1"));
    type(page->partRows().at(1).price, QStringLiteral("12.5"));
    type(page->partsCostInput(), QStringLiteral("112.5"));
    QVERIFY(!page->mismatchWarning()->isVisibleTo(page));
    // The key is appended to "112.5" and makes 112.52, which is 0.02 away from the rows' 112.50.
    type(page->partsCostInput(), QStringLiteral("2"));
    QVERIFY(page->mismatchWarning()->isVisibleTo(page));
    QCOMPARE(page->mismatchWarning()->text(), QStringLiteral("明细合计 ¥112.50，与配件总费用不一致"));
    type(page->laborCostInput(), QStringLiteral("300"));
    // The total follows the parts cost as entered, not the rows: 112.52 + 300 = 412.52. Summing
    // then overwrites the parts cost, and the total drops to 412.50.
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("¥412.52"));

    QTest::mouseClick(page->sumButton(), Qt::LeftButton);
    QCOMPARE(page->partsCostInput()->text(), QStringLiteral("112.50"));
    QVERIFY(!page->mismatchWarning()->isVisibleTo(page));
    QCOMPARE(page->totalLabel()->text(), QStringLiteral("¥412.50"));

    // Clearing the names hides both again, whatever the cost says.
    page->partRows().at(0).name->clear();
    // A name of spaces only counts as no name, just like the cleared one.
    page->partRows().at(1).name->setText(QStringLiteral("  "));
    page->partsCostInput()->setText(QStringLiteral("7"));
    QVERIFY(!page->sumButton()->isVisibleTo(page));
    QVERIFY(!page->mismatchWarning()->isVisibleTo(page));
}

void SubmitQuoteTest::reQuotePrefill_data()
{
    QTest::addColumn<int>("cache"); // 0 nothing yet, 1 loaded, 2 loaded and being fetched again
    QTest::addColumn<QByteArray>("extra"); // keys of the previous quote
    QTest::addColumn<QStringList>("fields"); // parts cost, labour cost, days, explanation
    QTest::addColumn<QStringList>("rows");   // "name|qty|price" each
    QTest::addColumn<bool>("logs");          // the parts text cannot be read: one log line

    // parts_list is itself JSON text inside a string. The labour field must show labour plus
    // hours, 300 + 50 = 350.0, while quantities and prices keep the form they were stored in:
    // 250.0 stays "250.0", 300 stays "300" and the string '1' becomes "1".
    const QByteArray quote =
        R"({"parts_cost":800,"labor_cost":300,"hours_cost":50,"estimated_days":5,"quote_detail":"更换刹车总泵",
            "damage_photos":["/uploads/old.jpg"],
            "parts_list":"[{'name':'刹车总泵','qty':2,'price':250.0},{'name':'油管','qty':'1','price':300}]"})";
    QTest::newRow("previous quote") << 1 << quote
                                    << QStringList{"800.0", "350.0", "5", "更换刹车总泵"}
                                    << QStringList{"刹车总泵|2|250.0", "油管|1|300"} << false;
    // Zero estimated days leave the field empty, since 0 is no valid answer, and a missing
    // hours_cost adds nothing to the labour of 0.1.
    QTest::newRow("fractions, no days")
        << 1 << QByteArray(R"({"parts_cost":12.5,"labor_cost":0.1,"estimated_days":0,"parts_list":"[{'name':'垫片','qty':2.0,'price':'6.25'}]"})")
        << QStringList{"12.5", "0.1", "", ""} << QStringList{"垫片|2.0|6.25"} << false;
    QTest::newRow("nothing quoted") << 1 << QByteArray("{}") << QStringList{"0.0", "0.0", "", ""}
                                    << QStringList{"||"} << false;
    // A list that parses but is empty replaces the starting row, leaving none. Text that fails to
    // parse as a list, as in the next two cases, keeps that row and logs.
    QTest::newRow("empty parts list") << 1 << QByteArray(R"({"parts_cost":100,"parts_list":"[]"})")
                                      << QStringList{"100.0", "0.0", "", ""} << QStringList{} << false;
    QTest::newRow("parts not a list keep the empty row")
        << 1 << QByteArray(R"({"parts_cost":100,"parts_list":"{'name':'x'}"})") << QStringList{"100.0", "0.0", "", ""}
        << QStringList{"||"} << true;
    QTest::newRow("parts not JSON") << 1 << QByteArray(R"({"labor_cost":60,"parts_list":"刹车片两个"})")
                                    << QStringList{"0.0", "60.0", "", ""} << QStringList{"||"} << true;
    // Reading stops at the first bad element: the row before the 7 stays, and the entry after it
    // is never turned into a row.
    QTest::newRow("bad element keeps the rows made so far")
        << 1 << QByteArray(R"({"parts_cost":90,"parts_list":"[{'name':'滤芯','qty':3,'price':30},7,{'name':'x'}]"})")
        << QStringList{"90.0", "0.0", "", ""} << QStringList{"滤芯|3|30"} << true;
    QTest::newRow("detail reloading") << 2 << quote << QStringList{"800.0", "350.0", "5", "更换刹车总泵"}
                                      << QStringList{"刹车总泵|2|250.0", "油管|1|300"} << false;
    QTest::newRow("detail not loaded yet") << 0 << quote << QStringList{"", "", "", ""} << QStringList{"||"} << false;
}

void SubmitQuoteTest::reQuotePrefill()
{
    QFETCH(int, cache);
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, rows);
    QuotePageFixture f;
    // Single quotes stand for the escaped ones inside the parts text.
    Json extraJson = jr::parse(extra);
    if (extraJson.contains("parts_list")) {
        std::string text = extraJson["parts_list"].get<std::string>();
        // Replaces every single quote, so names in the test data must not contain an apostrophe.
        std::replace(text.begin(), text.end(), '\'', '"');
        extraJson["parts_list"] = text;
    }
    f.env.server.on("GET", kDetailPath, FakeResponse::json(ok(rejectedOrder(extraJson))));
    QFETCH(bool, logs);
    // Registered before the page opens, because the pre-fill logs while it runs. Qt Test also
    // fails the case if the expected warning never comes, so this checks the logging as well as
    // hiding it.
    if (logs)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SubmitQuote\\] 解析配件明细失败: ")));
    QObject watcher;
    // Loads the detail into the store first, since the pre-fill takes what is cached when the page
    // opens. With cache 0 this is skipped and the fields must stay empty.
    if (cache > 0) {
        auto detail = run(f.env.store.fetch(orderDetailProvider(kOrderId)));
        QVERIFY2(detail.value, qPrintable(detail.error.value_or(QString())));
    }
    if (cache == 2) {
        // The hanging answer is set after the first load and before the invalidation, so the
        // second fetch never ends and the detail is still reloading, with its old value, while the
        // page opens.
        f.env.server.on("GET", kDetailPath, FakeResponse::hang());
        f.env.store.watch(orderDetailProvider(kOrderId), &watcher, [] {});
        f.env.store.invalidate(orderDetailProvider(kOrderId));
        QVERIFY(f.env.store.read(orderDetailProvider(kOrderId)).isReloading());
    }
    SubmitQuotePage* page = f.open(true);
    QVERIFY(page);
    QCOMPARE(page->submitButton()->text(), QStringLiteral("重新报价"));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    QCOMPARE((QStringList{page->partsCostInput()->text(), page->laborCostInput()->text(), page->daysInput()->text(),
                          page->detailInput()->toPlainText()}),
             fields);
    QStringList shownRows;
    for (const auto& r : page->partRows())
        shownRows << r.name->text() + u'|' + r.qty->text() + u'|' + r.price->text();
    QCOMPARE(shownRows, rows);
    // Photos of the earlier quote are not carried over, even where the detail lists
    // "/uploads/old.jpg".
    QVERIFY(page->photos().isEmpty());
    // After an empty parts list the page has no row at all, so adding must also work from zero.
    if (rows.isEmpty()) {
        QTest::mouseClick(page->addPartButton(), Qt::LeftButton);
        QCOMPARE(page->partRows().size(), 1);
    }
}

void SubmitQuoteTest::filledFormPostsExactBodyRefreshesAndCloses_data()
{
    QTest::addColumn<bool>("reQuote");
    QTest::addColumn<QString>("success");
    QTest::newRow("first quote") << false << QStringLiteral("报价已提交，等待调度员审核");
    QTest::newRow("re-quote") << true << QStringLiteral("重新报价已提交，等待调度员审核");
}

void SubmitQuoteTest::filledFormPostsExactBodyRefreshesAndCloses()
{
    QFETCH(bool, reQuote);
    QFETCH(QString, success);
    QuotePageFixture f;
    QTemporaryDir photos;
    f.env.server.onHandler("POST", kUploadPath, uploadAnswerByFileName);
    f.env.server.on("GET", QStringLiteral("/api/repair/shop-orders"), FakeResponse::json(ok(Json::array())));
    f.env.server.on("GET", QStringLiteral("/api/repair/pending-accept"), FakeResponse::json(ok(Json::array())));
    f.env.server.on("GET", QStringLiteral("/api/admin/dashboard"), FakeResponse::json(ok(Json::object())));

    // Everything the success refreshes is on screen somewhere: two shop lists, the queue, the
    // dashboard and the order itself.
    QObject watcher;
    // Both lists request the same path with different filters, which is why the counts for
    // shop-orders go up by two.
    f.env.store.watch(shopOrdersProvider(std::nullopt), &watcher, [] {});
    f.env.store.watch(shopOrdersProvider(QStringLiteral("pending_quote")), &watcher, [] {});
    f.env.store.watch(pendingAcceptProvider, &watcher, [] {});
    f.env.store.watch(adminDashboardProvider, &watcher, [] {});
    f.env.store.watch(orderDetailProvider(kOrderId), &watcher, [] {});
    const auto gets = [&](const QString& path) { return f.env.server.count("GET", path); };
    // All first loads must have arrived before the page opens. Otherwise a late one could be
    // mistaken for a refresh in the final counts, which are exactly twice these.
    QVERIFY(f.env.server.waitFor([&] {
        return gets("/api/repair/shop-orders") == 2 && gets("/api/repair/pending-accept") == 1
               && gets("/api/admin/dashboard") == 1 && gets(kDetailPath) == 1;
    }));

    SubmitQuotePage* page = f.open(reQuote);
    QVERIFY(page);
    // Two photos from the album, uploaded one after the other, in the order picked.
    f.env.env.platform.filePicker.answers << QList<FakeFilePicker::Picked>{
        picked(writePng(photos, QStringLiteral("a.png"), Qt::red)),
        picked(writePng(photos, QStringLiteral("b.png"), Qt::blue))};
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("galleryTile")), Qt::LeftButton);
    QTRY_COMPARE(page->photos(), (QStringList{"/uploads/a.png", "/uploads/b.png"}));
    // Uploads keep the button disabled, and a click on a disabled button would be lost, so the
    // test waits for it.
    QTRY_VERIFY(page->submitButton()->isEnabled());

    // 2 × 500.25 + 4 × 0 = 1000.5 matches the parts cost only if the blank-named row, worth 81, is
    // left out. With labour of 499.5 the quote amount is 1500. The spaces around the second name
    // and the explanation must be gone from the request.
    f.fill({{QStringLiteral("刹车片"), "2", "500.25"}, {QStringLiteral("  "), "9", "9"}, {QStringLiteral(" 螺栓 "), "4", "0"}},
           "1000.5", "499.5", "3", QStringLiteral("  更换刹车片\n"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QVERIFY(f.env.server.waitFor([&] { return f.submissions() == 1; }));
    const QString expected = canonical(
        R"({"quote_amount":1500.0,"parts_cost":1000.5,"labor_cost":499.5,"hours_cost":0.0,
            "parts_list":[{"name":"刹车片","qty":2,"price":500.25},{"name":"螺栓","qty":4,"price":0.0}],
            "quote_detail":"更换刹车片","estimated_days":3,"damage_photos":["/uploads/a.png","/uploads/b.png"]})");
    // Both bodies go through canonical(), so the line breaks and indentation of the expected text
    // do not matter.
    QCOMPARE(canonical(f.env.server.requests("POST", kSubmitPath).first().body), expected);

    // Back where the quote was opened from, with the success message and everything refreshed.
    QTRY_COMPARE(f.env.router->currentPage()->objectName(), QStringLiteral("stubPage"));
    QTRY_VERIFY(!f.messages.isEmpty());
    QCOMPARE(f.messages.last(), success);
    QCOMPARE(f.durations.last(), 2000);
    QVERIFY(f.env.server.waitFor([&] {
        return gets("/api/repair/shop-orders") == 4 && gets("/api/repair/pending-accept") == 2
               && gets("/api/admin/dashboard") == 2 && gets(kDetailPath) == 2;
    }));
}

void SubmitQuoteTest::refusedSubmissionKeepsTheForm()
{
    QuotePageFixture f;
    f.env.server.on("POST", kSubmitPath, FakeResponse::json(R"({"code":400,"msg":"工单状态已变化，无法报价"})"));
    SubmitQuotePage* page = f.open();
    QVERIFY(page);
    // Labour alone is enough for a valid form: no named part, no parts cost, and a total of 800.
    f.fill({}, "", "800", "7", QStringLiteral("换轮胎"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // Checked straight after the click, before the event loop has delivered the answer, so the
    // page must enter the submitting state within the click itself.
    QVERIFY(page->isSubmitting());
    QVERIFY(!page->submitButton()->isEnabled());
    QTRY_VERIFY(!page->isSubmitting());
    QCOMPARE(f.lastMessage(), QStringLiteral("工单状态已变化，无法报价"));
    QCOMPARE(f.env.router->currentPage(), page);
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->submitButton()->text(), QStringLiteral("提交报价"));
    QCOMPARE(page->laborCostInput()->text(), QStringLiteral("800"));
    QCOMPARE(page->detailInput()->toPlainText(), QStringLiteral("换轮胎"));
}

void SubmitQuoteTest::uploadInProgressBlocksSubmission()
{
    QuotePageFixture f;
    QTemporaryDir photos;
    // The upload answers only when the test lets it, and then refuses the file.
    auto gate = std::make_shared<std::promise<void>>();
    // The handler waits on its copy of the future, so it has to run outside the test's thread,
    // which opens the gate later. If a check fails and the test returns early, destroying the
    // promise also ends the wait, and the server is not left blocked.
    std::shared_future<void> opened = gate->get_future().share();
    f.env.server.onHandler("POST", kUploadPath, [opened](const FakeRequest&) {
        opened.wait();
        return FakeResponse::json(R"({"code":413,"msg":"文件过大"})");
    });
    SubmitQuotePage* page = f.open();
    QVERIFY(page);
    // The form is otherwise valid, so the running upload is the only thing that can stop the
    // submission.
    f.fill({}, "100", "", "3");
    f.env.env.platform.filePicker.answers << QList<FakeFilePicker::Picked>{
        picked(writePng(photos, QStringLiteral("big.png"), Qt::green))};
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("galleryTile")), Qt::LeftButton);
    QVERIFY(f.env.server.waitFor([&] { return f.env.server.count("POST", kUploadPath) == 1; }));
    QVERIFY(!page->submitButton()->isEnabled());
    page->submit(); // e.g. from the keyboard: still refused
    QCOMPARE(f.lastMessage(), QStringLiteral("照片上传中，请稍候"));
    QCOMPARE(f.submissions(), 0);

    gate->set_value();
    QTRY_VERIFY(page->submitButton()->isEnabled());
    QCOMPARE(f.lastMessage(), QStringLiteral("上传照片失败: 文件过大"));
    // A refused photo is not kept, and the upload counter returns to zero, so a failure does not
    // block the form for good.
    QVERIFY(page->photos().isEmpty());
    QCOMPARE(page->uploadsInProgress(), 0);
}

void SubmitQuoteTest::cameraPhotoIsUploadedOrNothingHappens()
{
    QuotePageFixture f;
    QTemporaryDir photos;
    f.env.server.onHandler("POST", kUploadPath, uploadAnswerByFileName);
    SubmitQuotePage* page = f.open();
    QVERIFY(page);
    QWidget* camera = page->findChild<QWidget*>(QStringLiteral("cameraTile"));

    // No camera: nothing is uploaded and nothing is said.
    QTest::mouseClick(camera, Qt::LeftButton);
    QTRY_COMPARE(page->uploadsInProgress(), 0);
    f.env.env.platform.filePicker.cameraPhoto = picked(writePng(photos, QStringLiteral("shot.png"), Qt::gray));
    QTest::mouseClick(camera, Qt::LeftButton);
    QTRY_COMPARE(page->photos().size(), 1);
    // The picked file was shot.png, and the fake server echoes the name it received, so the result
    // shows that a camera photo is uploaded under a new name with a .jpg ending.
    QVERIFY2(page->photos().first().startsWith(u"/uploads/camera_") && page->photos().first().endsWith(u".jpg"),
             qPrintable(page->photos().first()));
    // Covers both clicks: a single upload in all means the first one, without a photo, sent
    // nothing.
    QCOMPARE(f.env.server.count("POST", kUploadPath), 1);
    QVERIFY(f.messages.isEmpty());
}

void SubmitQuoteTest::renderThreeParts()
{
    QuotePageFixture f;
    QTemporaryDir photos;
    f.env.server.onHandler("POST", kUploadPath, uploadAnswerByFileName);
    // Each image is uploaded and also served back under the address the upload returns, so that
    // the thumbnails can load it. Each gets its own picker answer, one for each of the two gallery
    // clicks below.
    for (const auto& [name, color] : {std::pair{"rust.png", QColor(0x8B, 0x45, 0x13)}, std::pair{"pad.png", QColor(0x55, 0x60, 0x70)}}) {
        const QString file = writePng(photos, QString::fromLatin1(name), color);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        f.env.server.on("GET", QStringLiteral("/uploads/") + QString::fromLatin1(name), FakeResponse::bytes(in.readAll(), "image/png"));
        f.env.env.platform.filePicker.answers << QList<FakeFilePicker::Picked>{picked(file)};
    }
    SubmitQuotePage* page = f.open();
    QVERIFY(page);
    f.env.router->resize(560, 1240);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("galleryTile")), Qt::LeftButton);
        QTRY_COMPARE(page->photos().size(), i + 1);
    }
    // Waits until both thumbnails hold a decoded image; a snapshot taken earlier could show them
    // still loading.
    QTRY_VERIFY(page->findChildren<MediaThumbnail*>().size() == 2
                && page->findChildren<MediaThumbnail*>().first()->content() == MediaThumbnail::Content::Image
                && page->findChildren<MediaThumbnail*>().last()->content() == MediaThumbnail::Content::Image);
    // The rows give 1000 + 120 + 100 = 1220 against a parts cost of 1200, so the picture includes
    // the mismatch warning.
    f.fill({{QStringLiteral("刹车片（前轮）"), "2", "500"}, {QStringLiteral("刹车油 DOT4"), "1", "120"},
            {QStringLiteral("制动卡钳螺栓"), "8", "12.5"}},
           "1200", "350", "3", QStringLiteral("更换前轮刹车片及刹车油，检查卡钳并紧固螺栓。"));
    QVERIFY(page->mismatchWarning()->isVisibleTo(page));
    // The two tiles follow the photos on the same line.
    QCoreApplication::processEvents();
    const auto thumbs = page->findChildren<MediaThumbnail*>();
    QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("cameraTile"))->x() > thumbs.last()->x()
                && page->findChild<QWidget*>(QStringLiteral("galleryTile"))->x()
                       > page->findChild<QWidget*>(QStringLiteral("cameraTile"))->x());
    // Only the existence of the file is checked; the picture is meant to be looked at, and nothing
    // here compares its pixels.
    const QString path = f.env.snapshot(QStringLiteral("submit_quote_three_parts"));
    QVERIFY(QFileInfo::exists(path));
}

VARDELO_TEST_MAIN(SubmitQuoteTest)
#include "submit_quote_test.moc"
