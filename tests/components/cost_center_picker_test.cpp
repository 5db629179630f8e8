/*
 * Drives the cost centre picker as a user would, with clicks, keys and input method text, and
 * checks the list it shows and the texts it reports. Before each test a new page is built around
 * the 13 sample entries, and the picker's callback collects its reports in one list. Other tests
 * load table files directly and check where the table is looked for. Those change the environment
 * and the user's api.ini, which later tests must not see, so both are put back.
 */
#include "support/test_main.h"

#include "components/components_helpers.h"
#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "settings/cost_centers.h"
#include "widgets/cost_center_picker.h"

#include <QAction>
#include <QDir>
#include <QInputMethodEvent>
#include <QFile>
#include <QRegularExpression>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

using componentstest::codesOf;

namespace {
// Chinese arrives from the input method, one committed character at a time.
void typeChinese(QWidget* field, const QString& text)
{
    // One event per character makes the picker filter after each of them. A character outside the
    // basic plane would be split into two halves here, so test texts should avoid those.
    for (const QChar ch : text) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        QApplication::sendEvent(field, &commit);
    }
}
} // namespace

class CostCenterPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before each test function and each data row, and cleanup after it, also
    // when a check has failed.
    void init();
    void cleanup();

    void filterRules_data();
    void filterRules();
    void focusingTheEmptyFieldListsAllInTableOrder();
    void typingNarrowsAtEachKeystrokeAndNoMatchHidesTheList();
    void upperCaseQueriesFindNamesButNeverCodeLetters();
    void clickingARowChoosesItAndLaterTypingReportsNothing();
    void keyboardChoosesToo();
    void clearButtonReportsEmptyText();

    void tableFileIsRead();
    void badTableFilesGiveAnEmptyList_data();
    void badTableFilesGiveAnEmptyList();
    void tableLocationIsADeploymentSetting();
    void snapshot();

private:
    // A form page in a scroll area (which takes the focus on a click) holding the picker.
    void buildPage();

    // Owns the whole page through Qt's parent chain. The picker and button pointers are therefore
    // good only between init and cleanup.
    QMainWindow* m_window = nullptr;
    CostCenterPicker* m_picker = nullptr;
    QPushButton* m_other = nullptr;
    // The texts passed to the picker's callback, in order; an empty string is the report of a
    // cleared field.
    QStringList m_reported;
    QList<CostCenter> m_table;
};

void CostCenterPickerTest::init()
{
    // Set again for each test because snapshot() leaves the light theme active.
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    m_table = componentstest::sampleTable();
    // The row counts and codes in the tests below rely on this sample table, so a changed table is
    // noticed here first.
    QCOMPARE(m_table.size(), 13);
    m_reported.clear();
    buildPage();
}

void CostCenterPickerTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    // Done here and not at the end of a test, as a failed check returns early and would leave the
    // variable pointing into a deleted temporary folder.
    qunsetenv(CostCenters::envVariable);
    CostCenters::reset();
}

void CostCenterPickerTest::buildPage()
{
    m_window = new QMainWindow;
    m_window->resize(480, 600);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    // The callback just records, so a test can tell what was reported, how often and in what
    // order.
    m_picker = new CostCenterPicker([this](const QString& text) { m_reported << text; }, m_table);
    col->addWidget(m_picker);
    m_other = new QPushButton(QStringLiteral("提交"));
    col->addWidget(m_other);
    col->addStretch();
    scroll->setWidget(page);
    m_window->setCentralWidget(scroll);
    // The keys start on 提交: the window gives them there when it becomes active (the first
    // control would otherwise take them, the scroll area being no Tab stop).
    m_other->setFocus();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);
    // Asked for again now that the window is active. Focus in the empty field opens the list, and
    // the tests start from a closed one.
    m_other->setFocus();
}

// A query may match anywhere in the code or the name. The expected codes stand in table order,
// which filtering has to keep.
void CostCenterPickerTest::filterRules_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("codes");
    const QStringList all = codesOf(componentstest::sampleTable());
    QTest::newRow("empty: whole table") << "" << all;
    // Both codes hold "12" near their end: 2566100112 in the last two digits, 2566100120 one place
    // earlier.
    QTest::newRow("code digits") << "12" << QStringList{"2566100112", "2566100120"};
    QTest::newRow("digits of a lettered code") << "0001" << QStringList{"2566XN0001"};
    // The table does hold 2566XN0001, and its digits find it in the row above, but its letters do
    // not in either case.
    QTest::newRow("code letters upper") << "XN" << QStringList{};
    QTest::newRow("code letters lower") << "xn" << QStringList{};
    QTest::newRow("name letters upper") << "GPS" << QStringList{"2566300310"};
    QTest::newRow("name letters lower") << "gps" << QStringList{"2566300310"};
    // Names are matched without regard to case, so mILL finds the Mill in 示例选矿厂-Mill磨矿工段.
    QTest::newRow("mixed case") << "mILL" << QStringList{"2566200220"};
    // A section's name starts with its unit's name, so searching for the unit brings its sections
    // along. The hyphen between the levels can be searched too, as the next row shows.
    QTest::newRow("unit and its sections") << "选矿厂" << QStringList{"2566200200", "2566200210", "2566200220"};
    QTest::newRow("path across levels") << "一厂-采掘" << QStringList{"2566100110", "2566100111", "2566100112"};
    // A blank is searched for like any other character. A chosen entry has one between code and
    // name, so finding nothing also shows that the two are not searched as that joined text.
    QTest::newRow("blank is not trimmed") << " " << QStringList{};
}

void CostCenterPickerTest::filterRules()
{
    QFETCH(QString, query);
    QFETCH(QStringList, codes);
    QCOMPARE(codesOf(CostCenterPicker::filter(m_table, query)), codes);
}

void CostCenterPickerTest::focusingTheEmptyFieldListsAllInTableOrder()
{
    QVERIFY(!m_picker->isListShown());
    // Before the first focus the filtered list is empty although the table is loaded; focus
    // triggers the first filtering.
    QVERIFY(m_picker->filtered().isEmpty());
    QVERIFY(!m_picker->list()->isVisible());
    QTest::mouseClick(m_picker->field(), Qt::LeftButton);
    QVERIFY(m_picker->field()->hasFocus());
    QVERIFY(m_picker->isListShown());
    QTRY_VERIFY(m_picker->list()->isVisible());
    QCOMPARE(codesOf(m_picker->filtered()), codesOf(m_table));
    QCOMPARE(m_picker->list()->model()->rowCount(), 13);
    // Under the field, at most 200 high, scrolling beyond.
    const QRect field = m_picker->field()->geometry();
    // The list sits in a surrounding box, and the position and height limit apply to that box.
    const QRect box = m_picker->list()->parentWidget()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A field in rows 0
    // to 39 and a box from row 42 give 42 - 39 - 1 = 2, the gap.
    QCOMPARE(box.top() - field.bottom() - 1, 2);
    QCOMPARE(box.height(), 200);
    QVERIFY(m_picker->list()->verticalScrollBar()->maximum() > 0);
    // Losing the focus closes it; nothing is reported.
    m_other->setFocus();
    QVERIFY(!m_picker->isListShown());
    QVERIFY(!m_picker->list()->isVisible());
    QVERIFY(m_reported.isEmpty());
}

void CostCenterPickerTest::typingNarrowsAtEachKeystrokeAndNoMatchHidesTheList()
{
    QLineEdit* field = m_picker->field();
    field->setFocus();
    // Each key with the number of rows left after it: "1" finds 8, "12" 2, "120" 1 and "1209"
    // none.
    const QList<QPair<char, int>> steps{{'1', 8}, {'2', 2}, {'0', 1}, {'9', 0}};
    for (const auto& [key, rows] : steps) {
        QTest::keyClick(field, key);
        // Checked right after the key without waiting, so filtering has to happen within the key
        // event.
        QCOMPARE(m_picker->filtered().size(), rows);
        QCOMPARE(m_picker->isListShown(), rows > 0);
        QCOMPARE(m_picker->list()->isVisible(), rows > 0);
    }
    // No match: the list is gone though the field keeps the focus.
    QVERIFY(field->hasFocus());
    // Back to "120": the list has to reopen by itself, without the field losing and regaining
    // focus.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(codesOf(m_picker->filtered()), QStringList{"2566100120"});
    QVERIFY(m_picker->list()->isVisible());
    QVERIFY(m_reported.isEmpty());
}

void CostCenterPickerTest::upperCaseQueriesFindNamesButNeverCodeLetters()
{
    QLineEdit* field = m_picker->field();
    field->setFocus();
    QTest::keyClicks(field, "GPS");
    QCOMPARE(codesOf(m_picker->filtered()), QStringList{"2566300310"});
    QVERIFY(m_picker->isListShown());
    // With the old text selected, the first typed letter replaces it, so the query becomes XN and
    // not GPSXN.
    field->selectAll();
    QTest::keyClicks(field, "XN");
    QVERIFY(m_picker->filtered().isEmpty());
    QVERIFY(!m_picker->list()->isVisible());
    QVERIFY(m_reported.isEmpty());
}

void CostCenterPickerTest::clickingARowChoosesItAndLaterTypingReportsNothing()
{
    QLineEdit* field = m_picker->field();
    QTest::mouseClick(field, Qt::LeftButton);
    typeChinese(field, QStringLiteral("选矿厂"));
    QCOMPARE(m_picker->filtered().size(), 3);
    QListView* list = m_picker->list();
    // The last of the three matches, 2566200220. Its accessible text is the same string that a
    // choice reports and puts in the field.
    const QModelIndex row = list->model()->index(2, 0);
    QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), QStringLiteral("2566200220 示例选矿厂-Mill磨矿工段"));
    // A real click: the press must not take the focus away and close the list first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());

    const QString expected = QStringLiteral("2566200220 示例选矿厂-Mill磨矿工段");
    QCOMPARE(m_reported, QStringList{expected});
    QCOMPARE(field->text(), expected);
    QVERIFY(!field->hasFocus());
    QVERIFY(!m_picker->isListShown());
    QVERIFY(!list->isVisible());
    QVERIFY(m_picker->clearAction()->isVisible());

    // Typing afterwards narrows the list but reports nothing.
    QTest::mouseClick(field, Qt::LeftButton);
    // End drops any selection, so Backspace removes one character and x takes its place. The text
    // no longer matches the choice, yet no second report follows.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "x");
    QCOMPARE(m_reported, QStringList{expected});
}

void CostCenterPickerTest::keyboardChoosesToo()
{
    QLineEdit* field = m_picker->field();
    field->setFocus();
    QTest::keyClicks(field, "12");
    // The first Down enters the list at 2566100112, the second moves to 2566100120, which Enter
    // then picks.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_reported, QStringList{QStringLiteral("2566100120 示例采矿一厂-运输工段")});
    QVERIFY(!m_picker->isListShown());

    // Esc closes the list and keeps the keys in the field; typing opens it again, and Up from the
    // first entry goes back to the field, where Enter picks nothing.
    field->setFocus();
    // The field still holds the chosen text; selecting it lets "1" start a new query.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "1");
    QVERIFY(m_picker->isListShown());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!m_picker->isListShown());
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, "2");
    QVERIFY(m_picker->isListShown());
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    // Still the one choice from above: neither Esc nor Enter in the field added a report.
    QCOMPARE(m_reported.size(), 1);
    QVERIFY(m_picker->isListShown());
}

void CostCenterPickerTest::clearButtonReportsEmptyText()
{
    QLineEdit* field = m_picker->field();
    QVERIFY(!m_picker->clearAction()->isVisible());
    field->setFocus();
    QTest::keyClicks(field, "GPS");
    QVERIFY(m_picker->clearAction()->isVisible());
    // The index counts in the filtered list. Row 0 is the GPS entry here, while the table itself
    // starts with 2566100100.
    m_picker->choose(0);
    QCOMPARE(m_reported.size(), 1);

    // Clearing is reported, unlike typing, so whoever holds the choice learns that it is gone.
    m_picker->clearAction()->trigger();
    QCOMPARE(field->text(), QString());
    QCOMPARE(m_reported, (QStringList{QStringLiteral("2566300310 示例机修车间-GPS调度组"), QString()}));
    QVERIFY(!m_picker->clearAction()->isVisible());
    // Filtered again: the empty query finds the whole table.
    QCOMPARE(m_picker->filtered().size(), 13);
    // Clearing an unfocused field does not open the list.
    QVERIFY(!m_picker->isListShown());
}

void CostCenterPickerTest::tableFileIsRead()
{
    const QList<CostCenter> table = CostCenters::load(componentstest::sampleTablePath());
    QCOMPARE(table.first(), (CostCenter{"2566100100", QStringLiteral("示例采矿一厂")}));
    QCOMPARE(table.last().code, QString("2566XN0002"));
    // Codes in the agreed form.
    static const QRegularExpression form(QStringLiteral("^2566(\\d{6}|XN\\d{4})$"));
    // Either form has ten characters: 2566 with six digits, or 2566XN with four.
    for (const CostCenter& e : table)
        QVERIFY2(form.match(e.code).hasMatch(), qPrintable(e.code));
}

void CostCenterPickerTest::badTableFilesGiveAnEmptyList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("warning");
    // Empty content means that the file is not created at all, which gives the "cannot read"
    // warning instead of the parsing one.
    QTest::newRow("missing") << QByteArray() << QStringList{} << "无法读取";
    QTest::newRow("not JSON") << QByteArray("[{\"code\": ") << QStringList{} << "无法解析";
    // The byte 0xff cannot occur in UTF-8, so the whole file is refused, not just the one entry.
    QTest::newRow("not UTF-8") << QByteArray("[{\"code\":\"2566\xff\",\"name\":\"x\"}]") << QStringList{}
                               << "无法解析";
    QTest::newRow("object") << QByteArray("{\"code\":\"2566000001\",\"name\":\"a\"}") << QStringList{}
                            << "不是 JSON 数组";
    // Three of the five rows are dropped: a numeric code, a missing name and a bare 7. The rows a
    // and d remain, in file order, and a single warning gives the count.
    QTest::newRow("bad rows skipped")
        << QByteArray("[{\"code\":\"2566000001\",\"name\":\"a\"},{\"code\":2566000002,\"name\":\"b\"},"
                      "{\"code\":\"2566000003\"},7,{\"code\":\"2566000004\",\"name\":\"d\"}]")
        << QStringList{"2566000001", "2566000004"} << "3 条无效条目";
}

void CostCenterPickerTest::badTableFilesGiveAnEmptyList()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, codes);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString path = dir.filePath("cost_centers.json");
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Announces one expected warning; the test fails if it does not come. The text is escaped
    // because it is meant literally inside the pattern.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QCOMPARE(codesOf(CostCenters::load(path)), codes);

    // The picker of a run without a table is an empty field that lists nothing.
    qputenv(CostCenters::envVariable, path.toUtf8());
    // The order matters: the variable is set, the table state reset, and then the picker is made.
    // This picker gets no table argument and has to find one through the setting, which brings the
    // warning a second time.
    CostCenters::reset();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    CostCenterPicker picker([](const QString&) {});
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QApplication::setActiveWindow(&picker);
    picker.field()->setFocus();
    QVERIFY(picker.field()->hasFocus());
    // The row with two usable entries lists those two; the other rows list nothing.
    QCOMPARE(codesOf(picker.filtered()), codes);
}

void CostCenterPickerTest::tableLocationIsADeploymentSetting()
{
    // Environment first.
    qputenv(CostCenters::envVariable, "/opt/site/centres.json");
    QCOMPARE(CostCenters::resolvePath(), QString("/opt/site/centres.json"));
    // The variable wins over the other places, so it has to go before they can be tested.
    qunsetenv(CostCenters::envVariable);
    // Without a setting: beside the executable.
    QCOMPARE(CostCenters::resolvePath(),
             QDir(QCoreApplication::applicationDirPath()).filePath("cost_centers.json"));
    // The user's api.ini, [data] cost_centers, relative to the file's folder.
    const QString ini = ApiConfig::userConfigFile();
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    {
        // The block ends the QSettings object, which writes its values to disk, before
        // resolvePath() looks for them.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("data/cost_centers", "tables/centres.json");
    }
    QCOMPARE(CostCenters::resolvePath(), QDir(QFileInfo(ini).path()).filePath("tables/centres.json"));
    // Otherwise later tests and runs would pick up this table path.
    QFile::remove(ini);
}

void CostCenterPickerTest::snapshot()
{
    m_picker->field()->setFocus();
    typeChinese(m_picker->field(), QStringLiteral("示例采矿"));
    QVERIFY(m_picker->isListShown());
    QTRY_VERIFY(m_picker->list()->isVisible());
    componentstest::snapshot(m_window, "cost_center_picker_dark");
    // Switches the theme while the window is open, so the second picture shows widgets that were
    // restyled, not built anew.
    AppColors::setActive(AppPalette::byId(QString("light_teal")));
    applyAppTheme();
    componentstest::snapshot(m_window, "cost_center_picker_light");
}

VARDELO_TEST_MAIN(CostCenterPickerTest)
#include "cost_center_picker_test.moc"
