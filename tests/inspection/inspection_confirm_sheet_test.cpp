/*
 * Drives a bottom sheet of editable fields inside a real window and checks what it hands back: the
 * trimmed texts in field order after a confirm, or nothing when it is closed another way. Each
 * test calls open(), which starts a coroutine that waits on the sheet, and then works the returned
 * sheet through clicks, key events or direct calls. The coroutine appends its result to a shared
 * list, so an empty list means the sheet has not answered yet. Because the answer arrives through
 * the event loop, tests wait for it with answered() before comparing the whole list, which also
 * catches a second answer.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/ui/filled_action_button.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

using ConfirmFields = QList<InspectionConfirmField>;
using Answer = std::optional<QStringList>;

namespace {

// The three flags left false are numeric, integer and positive, in that order, so only the
// required rule can reject such a field.
InspectionConfirmField plainField(const QString& label, const QString& initial, bool required = false)
{
    return InspectionConfirmField(label, initial, false, false, false, required);
}

// A text field that takes only "" or a few listed codes, judged on the trimmed text.
InspectionConfirmField listedField(const QString& label, const QString& initial)
{
    InspectionConfirmField field(label, initial, false, false, false, false);
    // The returned string is the error line's text, and nullopt accepts. The function does no
    // trimming itself: " X/夜 " passes only because the sheet hands it "X/夜".
    field.validator = [](const QString& text) -> std::optional<QString> {
        if (QStringList{"", "X", "X/夜"}.contains(text))
            return std::nullopt;
        return QStringLiteral("不在表中: ") + text;
    };
    return field;
}

// The numeric flag is on here; integer and positive narrow it further and have no effect without
// it.
InspectionConfirmField numberField(const QString& label, const QString& initial, bool integer, bool positive,
                                   bool required)
{
    return InspectionConfirmField(label, initial, true, integer, positive, required);
}

// Types each character as a key press carrying that text (QTest::keyClicks knows only ASCII).
void typeText(QWidget* widget, const QString& text)
{
    // Goes by UTF-16 unit, which is enough for the Chinese and full-width characters used here; a
    // character outside the basic plane would arrive as two halves.
    for (const QChar c : text) {
        // QLineEdit inserts the text an event carries, so the key code can stay unknown. sendEvent
        // delivers at once, which lets the events live on the stack and the new text be read right
        // after the call.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class InspectionConfirmSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so no row
    // sees the sheet or the answers of another.
    void init();
    void cleanup();

    void validation_data();
    void validation();
    void everyFieldShowsItsErrorInOnePass();
    void typingFilter_data();
    void typingFilter();
    void closingWithoutConfirmGivesNothing_data();
    void closingWithoutConfirmGivesNothing();
    void confirmTwiceAnswersOnce();
    void errorStaysUntilNextConfirm_data();
    void errorStaysUntilNextConfirm();
    void liveWarningsFollowTyping();
    void layoutAndAccessibility();
    void render();

private:
    // Opens the sheet as a form does; the answer lands in m_answers.
    InspectionConfirmSheet* open(ConfirmFields fields);
    // Keeps the event loop running for up to two seconds and stops at the first answer. False
    // means that nothing arrived in time.
    bool answered() { return QTest::qWaitFor([this] { return !m_answers->isEmpty(); }, 2000); }

    // Created in init and deleted in cleanup; the overlay host that shows the sheet is looked up
    // from it.
    QMainWindow* m_window = nullptr;
    // A new list for each test: a sheet left open by a failed test answers into its own.
    std::shared_ptr<QList<Answer>> m_answers;
};

namespace {

// The parameters are taken by value because the coroutine outlives the open() call that starts it,
// and references to that call's arguments would dangle after the first suspension. The shared
// pointer keeps the list alive as long as the coroutine needs it.
QCoro::Task<void> collectConfirmAnswer(QWidget* context, ConfirmFields fields, std::shared_ptr<QList<Answer>> answers)
{
    const Answer answer = co_await showInspectionConfirmSheet(context, std::move(fields),
                                                             QStringLiteral("请核对读数，确认后立即提交"),
                                                             QStringLiteral("确认早检信息"));
    // A sheet closed without confirming is recorded too, as nullopt, which keeps "closed" apart
    // from "still open".
    answers->append(answer);
}

} // namespace

void InspectionConfirmSheetTest::init()
{
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    m_answers = std::make_shared<QList<Answer>>();
    m_window = new QMainWindow;
    m_window->resize(480, 760);
    // This widget is the context that open() passes to the sheet, so it has to exist before any
    // test body runs.
    m_window->setCentralWidget(new QWidget);
    m_window->show();
    // The tests check isVisible() and send mouse clicks, and both need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // A widget gets keyboard focus only in the active window, and the typing tests call
    // setFocus().
    QApplication::setActiveWindow(m_window);
}

void InspectionConfirmSheetTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

InspectionConfirmSheet* InspectionConfirmSheetTest::open(ConfirmFields fields)
{
    // No events are processed between this call and the lookup below, so the coroutine has to run
    // as far as showing the sheet before spawn returns.
    spawn(m_window, collectConfirmAnswer(m_window->centralWidget(), std::move(fields), m_answers));
    // The cast gives null when the top overlay is missing or is something else; callers check for
    // that before using the sheet.
    auto* sheet = qobject_cast<InspectionConfirmSheet*>(OverlayHost::of(m_window)->top());
    if (sheet)
        QApplication::processEvents();
    return sheet;
}

// ---- the rules ------------------------------------------------------------------------------

void InspectionConfirmSheetTest::validation_data()
{
    QTest::addColumn<InspectionConfirmField>("field");
    // No row has both an initial text and a typed one, so the cursor's starting place does not
    // matter here.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");    // empty: none
    // Compared only in rows without an error; in the others it is a filler.
    QTest::addColumn<QString>("returned"); // when the sheet closes

    // The seventh argument replaces the message otherwise composed from the label and 不能为空.
    const InspectionConfirmField bloodPressure("血压", "", true, true, true, true, QString("请填写血压"));
    QTest::newRow("required, own message") << bloodPressure << "" << "请填写血压" << "";
    QTest::newRow("required, composed message") << numberField("高压 *", "", true, true, true) << ""
                                                << "高压 *不能为空" << "";
    // Blanks count as empty, since the rule looks at the trimmed text. The composed message keeps
    // the label whole, asterisk included.
    QTest::newRow("required, blanks only") << plainField("停车地点 *", "   ", true) << "" << "停车地点 *不能为空" << "";
    // The typing filter lets several points through, so it is the check at confirm that has to
    // reject 1.2.3.
    QTest::newRow("two decimal points typed") << numberField("下班工时 *", "", false, true, true) << "1.2.3"
                                              << "请输入数字" << "";
    // Being optional excuses only an empty field; text that is not a number is still an error.
    QTest::newRow("a lone decimal point") << numberField("加油量", "", false, false, false) << "." << "请输入数字"
                                          << "";
    QTest::newRow("zero in a positive field") << numberField("下班工时 *", "", false, true, true) << "0"
                                              << "下班工时 *必须大于0" << "";
    // The value is compared as a number, so 0.0 is refused just like 0.
    QTest::newRow("0.0 in a positive field") << numberField("下班工时 *", "0.0", false, true, true) << ""
                                             << "下班工时 *必须大于0" << "";
    // A minus sign cannot be typed into a number field, so a negative value can only come in as
    // the initial text.
    QTest::newRow("negative initial in a positive field") << numberField("下班公里", "-3", false, true, false) << ""
                                                          << "下班公里必须大于0" << "";
    // 12345678901234567890 is above the 64-bit limit of 9223372036854775807. It gets the
    // whole-number message, not one of its own about size.
    QTest::newRow("twenty digits") << numberField("血氧 *", "", true, true, true) << "12345678901234567890"
                                   << "血氧 *必须为整数" << "";
    // This row and the next stand on either side of the limit: 2^63 - 1 is accepted and returned
    // digit for digit, and one more is refused.
    QTest::newRow("largest 64-bit number") << numberField("血氧 *", "", true, true, true) << "9223372036854775807"
                                           << "" << "9223372036854775807";
    QTest::newRow("one past it") << numberField("血氧 *", "", true, true, true) << "9223372036854775808"
                                 << "血氧 *必须为整数" << "";
    QTest::newRow("fraction given to a whole-number field") << numberField("低压 *", "80.5", true, true, true) << ""
                                                            << "低压 *必须为整数" << "";
    // The blanks stay in the input but neither break the number check nor reach the answer.
    QTest::newRow("blanks around the initial number") << numberField("上班工时 *", " 1250 ", true, true, true) << ""
                                                      << "" << "1250";
    // An empty optional field skips the positive rule, and its place in the answer is kept by an
    // empty string.
    QTest::newRow("optional number left empty") << numberField("加油量", "", false, true, false) << "" << "" << "";
    QTest::newRow("decimal accepted") << numberField("下班公里 *", "", false, true, true) << "30620.5" << ""
                                      << "30620.5";
    // The text abc would fail the number, whole-number and positive rules alike, so getting it
    // back shows that none of them ran.
    QTest::newRow("flags without numeric do nothing") << InspectionConfirmField("备注", "abc", false, true, true, false)
                                                      << "" << "" << "abc";
    QTest::newRow("text trimmed") << plainField("停车地点 *", "  一号停车场 ", true) << "" << "" << "一号停车场";
    QTest::newRow("listed code") << listedField("考勤符号", " X/夜 ") << "" << "" << "X/夜";
    QTest::newRow("empty beside the listed codes") << listedField("考勤符号", "  ") << "" << "" << "";
    QTest::newRow("code outside the list") << listedField("考勤符号", "") << "XX" << "不在表中: XX" << "";
    // The list itself accepts "", so this error can only come from the required rule. The lambda
    // is there because the flag has to be changed after listedField has built the field.
    QTest::newRow("required comes before the list") << [] {
        InspectionConfirmField f = listedField("考勤符号", "");
        f.required = true;
        return f;
    }() << "" << "考勤符号不能为空" << "";
}

void InspectionConfirmSheetTest::validation()
{
    QFETCH(InspectionConfirmField, field);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, returned);
    InspectionConfirmSheet* sheet = open({field});
    QVERIFY(sheet);
    // The input shows the initial text untouched, outer blanks included; trimming waits for the
    // confirm.
    QCOMPARE(sheet->input(0)->text(), field.initial);
    typeText(sheet->input(0), typed);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);

    if (error.isEmpty()) {
        QVERIFY(answered());
        // Comparing the whole list also proves that there is just one answer. One field gives a
        // list of one string, even when that string is empty.
        QCOMPARE(*m_answers, QList<Answer>{QStringList{returned}});
        return;
    }
    QVERIFY(sheet->errorLine(0)->isVisible());
    QCOMPARE(sheet->errorLine(0)->text(), error);
    QCOMPARE(sheet->input(0)->property("error").toBool(), true);
    // Gives an answer sent by mistake the chance to arrive, as the emptiness check below would
    // otherwise pass too early.
    QApplication::processEvents();
    QVERIFY(m_answers->isEmpty());
    QCOMPARE(OverlayHost::of(m_window)->top(), sheet);
}

void InspectionConfirmSheetTest::everyFieldShowsItsErrorInOnePass()
{
    // The second field is valid between failing ones, so a check that stopped at the first error
    // would miss the third and fourth. The fuel field is optional, yet its 0 breaks the positive
    // rule.
    InspectionConfirmSheet* sheet = open({numberField("下班工时 *", "", false, true, true),
                                          numberField("下班公里 *", "31000", false, true, true),
                                          numberField("加油量", "0", false, true, false),
                                          plainField("停车地点 *", "", true)});
    QVERIFY(sheet);
    sheet->confirm();
    // A dash stands for a hidden error line, which keeps each message at its field's position.
    QStringList errors;
    for (int i = 0; i < sheet->fieldCount(); ++i)
        errors << (sheet->errorLine(i)->isVisible() ? sheet->errorLine(i)->text() : QString("-"));
    QCOMPARE(errors, (QStringList{"下班工时 *不能为空", "-", "加油量必须大于0", "停车地点 *不能为空"}));
    QCOMPARE(sheet->input(1)->property("error").toBool(), false);

    // Corrected: the texts come back in field order.
    typeText(sheet->input(0), "1258.5");
    // Emptying the optional field is enough to correct it: its 0 was an error, nothing at all is
    // not.
    sheet->input(2)->clear();
    typeText(sheet->input(3), " 一号停车场");
    sheet->confirm();
    QVERIFY(answered());
    QCOMPARE(*m_answers, QList<Answer>{QStringList({"1258.5", "31000", "", "一号停车场"})});
}

// ---- the typing filter ----------------------------------------------------------------------

void InspectionConfirmSheetTest::typingFilter_data()
{
    QTest::addColumn<InspectionConfirmField>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    const InspectionConfirmField whole = numberField("血氧 *", "", true, true, true);
    const InspectionConfirmField decimal = numberField("下班工时 *", "", false, true, true);
    // Refused characters are dropped one by one and the rest still go in: 9, 8 and 7 remain of
    // "9a8.-7 ".
    QTest::newRow("whole number: digits only") << whole << "9a8.-7 " << "" << "987";
    QTest::newRow("decimal: digits and points") << decimal << "1.2.3x-" << "" << "1.2.3";
    QTest::newRow("text: anything") << plainField("停车地点 *", "", true) << "北 2-3" << "" << "北 2-3";
    // The filter judges only what is being inserted. The 7 lands behind the trailing blank, the
    // typed blank is refused, and the blanks already there survive.
    QTest::newRow("initial blanks stay") << numberField("上班工时 *", " 1250 ", true, true, true) << "7 " << ""
                                         << " 1250 7";
    // The initial point stays although a new one is refused: 80.5 plus "1." gives 80.51.
    QTest::newRow("initial fraction stays") << numberField("低压 *", "80.5", true, true, true) << "1." << ""
                                            << "80.51";
    // A paste is filtered character by character instead of being refused whole, so 12.5 is left
    // from the sentence.
    QTest::newRow("pasted text filtered") << decimal << "" << "约 12.5 小时" << "12.5";
    // Full-width digits are digits to Unicode, but the field takes only 0 to 9.
    QTest::newRow("full-width digits refused") << whole << "１２3" << "" << "3";
}

void InspectionConfirmSheetTest::typingFilter()
{
    QFETCH(InspectionConfirmField, field);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    InspectionConfirmSheet* sheet = open({field});
    QVERIFY(sheet);
    QLineEdit* input = sheet->input(0);
    input->setFocus();
    // Puts the cursor behind the initial text without selecting it, so typing appends instead of
    // replacing.
    input->end(false);
    typeText(input, typed);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        // The sequence follows the platform's own paste shortcut, so the text takes the same way
        // in as a user's paste.
        QTest::keySequence(input, QKeySequence::Paste);
    }
    QCOMPARE(input->text(), shown);
    // Dropped characters must not shift the cursor, or the next key would land in the wrong place.
    QCOMPARE(input->cursorPosition(), int(shown.size()));
}

// ---- closing --------------------------------------------------------------------------------

void InspectionConfirmSheetTest::closingWithoutConfirmGivesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "cross";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("click outside") << "outside";
    QTest::newRow("back action") << "back";
}

void InspectionConfirmSheetTest::closingWithoutConfirmGivesNothing()
{
    QFETCH(QString, how);
    InspectionConfirmSheet* sheet = open({numberField("下班公里 *", "31000", false, true, true)});
    QVERIFY(sheet);
    // Changes the text first, to show that closing discards an edit as well as the initial value.
    typeText(sheet->input(0), "5");
    // The panel sits on the bottom edge, so the point (5, 5) in the sheet's top left corner lies
    // outside it. The last branch serves "back", where pop() must also report that it closed
    // something.
    if (how == "cross")
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(sheet->input(0), Qt::Key_Escape);
    else if (how == "outside")
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QVERIFY(OverlayHost::of(m_window)->pop());
    QVERIFY(answered());
    // One answer holding nullopt, which is neither an empty list of answers nor an answer with
    // empty texts.
    QCOMPARE(*m_answers, QList<Answer>{std::nullopt});
    // The answer may come before the entry has left the host, so this check is repeated until it
    // holds or times out.
    QTRY_VERIFY(OverlayHost::of(m_window)->entries().isEmpty());
}

void InspectionConfirmSheetTest::confirmTwiceAnswersOnce()
{
    InspectionConfirmSheet* sheet = open({numberField("下班公里 *", "31000", false, true, true)});
    QVERIFY(sheet);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The sheet has already been confirmed, yet it must still exist and take this call and the Esc
    // below without answering again.
    sheet->confirm();
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(answered());
    // A second answer would come through the event loop, so a few rounds pass before the list is
    // compared.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QCOMPARE(*m_answers, QList<Answer>{QStringList{"31000"}});
}

void InspectionConfirmSheetTest::errorStaysUntilNextConfirm_data()
{
    QTest::addColumn<bool>("withWarning");
    QTest::newRow("no live warning") << false;
    QTest::newRow("with a live warning") << true;
}

void InspectionConfirmSheetTest::errorStaysUntilNextConfirm()
{
    QFETCH(bool, withWarning);
    InspectionConfirmField hours = numberField("下班工时 *", "", false, true, true);
    // The initial 0 satisfies the required rule and fails the positive one, so the two fields show
    // different errors.
    InspectionConfirmField km = numberField("下班公里 *", "0", false, true, true);
    if (withWarning)
        km.liveWarning = [](const QString& text) -> std::optional<QString> {
            return text.toDouble() > 1000 ? std::optional<QString>("公里数偏大") : std::nullopt;
        };
    InspectionConfirmSheet* sheet = open({hours, km});
    QVERIFY(sheet);
    sheet->confirm();
    QCOMPARE(sheet->errorLine(0)->text(), QString("下班工时 *不能为空"));
    QCOMPARE(sheet->errorLine(1)->text(), QString("下班公里 *必须大于0"));

    // Corrected, but not confirmed yet: both errors stay.
    typeText(sheet->input(0), "8");
    // The digits go in behind the initial 0, making 01200. That is 1200 as a number, above the
    // warning's limit of 1000.
    typeText(sheet->input(1), "1200");
    QVERIFY(sheet->errorLine(0)->isVisible() && sheet->errorLine(1)->isVisible());
    QCOMPARE(sheet->errorLine(1)->text(), QString("下班公里 *必须大于0"));
    QCOMPARE(sheet->input(1)->property("error").toBool(), true);
    // The warning has followed the typing while the error next to it is still the old one: the two
    // lines are updated at different moments.
    if (withWarning)
        QCOMPARE(sheet->warningLine(1)->text(), QString("公里数偏大"));

    sheet->confirm();
    QVERIFY(!sheet->errorLine(0)->isVisible() && !sheet->errorLine(1)->isVisible());
    QVERIFY(answered());
    // The text comes back as it was typed, leading zero included; only outer blanks are removed.
    QCOMPARE(*m_answers, QList<Answer>{QStringList({"8", "01200"})});
}

void InspectionConfirmSheetTest::liveWarningsFollowTyping()
{
    QStringList seen; // what the warning function was given
    InspectionConfirmField km = numberField("下班公里 *", " 900", false, true, true);
    // Records each call, so the test can see both what text the sheet passes and when it asks
    // again.
    km.liveWarning = [&seen](const QString& text) -> std::optional<QString> {
        seen << text;
        if (text.trimmed().toDouble() > 1000)
            return QString("下班公里比上班公里多 %1 km，疑似误填").arg(text.trimmed().toDouble() - 30000);
        return std::nullopt;
    };
    InspectionConfirmSheet* sheet = open({numberField("下班工时 *", "8", false, true, true), km});
    QVERIFY(sheet);
    // A field without a warning function has no warning line at all, while one with a function has
    // a line that stays hidden until needed.
    QVERIFY(sheet->warningLine(0) == nullptr);
    QVERIFY(!sheet->warningLine(1)->isVisible());
    QCOMPARE(seen.last(), QString(" 900")); // untrimmed

    // Typing in another field evaluates the warning again.
    const qsizetype before = seen.size();
    typeText(sheet->input(0), "5");
    QVERIFY(seen.size() > before);

    sheet->input(1)->end(false);
    // Turns " 900" into " 90000", which is over 1000, and the message shows 90000 - 30000 = 60000.
    // The two backspaces further down bring back 900 and hide the line.
    typeText(sheet->input(1), "00");
    QVERIFY(sheet->warningLine(1)->isVisible());
    QCOMPARE(sheet->warningLine(1)->text(), QString("下班公里比上班公里多 60000 km，疑似误填"));
    QTest::keyClick(sheet->input(1), Qt::Key_Backspace);
    QTest::keyClick(sheet->input(1), Qt::Key_Backspace);
    QVERIFY(!sheet->warningLine(1)->isVisible());
    typeText(sheet->input(1), "00");

    // A warning never blocks confirming.
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QVERIFY(answered());
    // The hours read 85 because the 5 typed earlier went in behind the initial 8. The kilometres
    // lose their leading blank.
    QCOMPARE(*m_answers, QList<Answer>{QStringList({"85", "90000"})});
}

// ---- look and screen readers -----------------------------------------------------------------

void InspectionConfirmSheetTest::layoutAndAccessibility()
{
    // The nullopt leaves the required message to be composed, so that the hint can be given as the
    // next argument.
    const InspectionConfirmField high("高压 *", "", true, true, true, true, std::nullopt, QString("如 120"));
    InspectionConfirmSheet* sheet = open({high, plainField("停车地点 *", "", true)});
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QLabel*>("confirmTitle")->text(), QString("确认早检信息"));
    QCOMPARE(sheet->findChild<QLabel*>("confirmSubtitle")->text(), QString("请核对读数，确认后立即提交"));
    QCOMPARE(sheet->findChild<QLabel*>("confirmLabel_0")->text(), QString("高压 *"));
    QCOMPARE(sheet->input(0)->placeholderText(), QString("如 120"));
    // Masking looks at this one hint alone, so other hints on the input do not disturb the
    // comparison.
    QCOMPARE(sheet->input(0)->inputMethodHints() & Qt::ImhFormattedNumbersOnly, Qt::ImhFormattedNumbersOnly);
    QCOMPARE(sheet->input(1)->inputMethodHints() & Qt::ImhFormattedNumbersOnly, Qt::ImhNone);
    QCOMPARE(sheet->confirmButton()->text(), QString("确认提交"));
    QCOMPARE(sheet->confirmButton()->height(), 44);
    QCOMPARE(sheet->confirmButton()->width(), sheet->input(0)->width());
    // The sheet sits on the window's bottom edge.
    QCOMPARE(sheet->panel()->geometry().bottom(), sheet->rect().bottom());

    // Names from the labels, without the required mark; errors read with the field.
    QAccessibleInterface* high0 = QAccessible::queryAccessibleInterface(sheet->input(0));
    // A screen reader hears 高压 for the label "高压 *", while the error text below keeps the
    // asterisk.
    QCOMPARE(high0->text(QAccessible::Name), QString("高压"));
    QCOMPARE(QAccessible::queryAccessibleInterface(sheet->input(1))->text(QAccessible::Name), QString("停车地点"));
    QCOMPARE(QAccessible::queryAccessibleInterface(sheet->closeButton())->text(QAccessible::Name), QString("关闭"));
    QCOMPARE(QAccessible::queryAccessibleInterface(sheet->confirmButton())->text(QAccessible::Name),
             QString("确认提交"));
    QVERIFY(!high0->text(QAccessible::Description).contains("不能为空"));
    sheet->confirm();
    // The same interface is asked again, so the description has to change on the live input once
    // the confirm fails.
    QCOMPARE(high0->text(QAccessible::Description), QString("高压 *不能为空"));
    typeText(sheet->input(0), "120");
    typeText(sheet->input(1), "一号停车场");
    sheet->confirm();
    QVERIFY(answered());
}

void InspectionConfirmSheetTest::render()
{
    InspectionConfirmField km = numberField("下班公里 *", "31200", false, true, true);
    km.hint = QString("请输入下班公里数");
    km.liveWarning = [](const QString& text) -> std::optional<QString> {
        const double v = text.trimmed().toDouble();
        // With 31200 the difference is 1200, so the warning shows from the start; the format 'f'
        // with 0 decimals prints it as a plain whole number.
        if (v - 30000 > 1000)
            return QString("下班公里比上班公里多 %1 km，疑似误填（上班公里 30000），请核对").arg(v - 30000, 0, 'f', 0);
        return std::nullopt;
    };
    InspectionConfirmField fuel = numberField("加油量", "", false, true, false);
    fuel.hint = QString("选填");
    InspectionConfirmSheet* sheet = open({numberField("下班工时 *", "", false, true, true), km, fuel,
                                          plainField("停车地点 *", "一号停车场", true)});
    QVERIFY(sheet);
    // The empty hours field makes this confirm fail on purpose, which puts an error line and a
    // warning line in the same picture.
    sheet->confirm();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QVERIFY(sheet->errorLine(0)->isVisible());
    QVERIFY(sheet->warningLine(1)->isVisible());
    // The sheet grew with the error lines: the confirm button is still in sight.
    QVERIFY(sheet->confirmButton()->visibleRegion().boundingRect().height() == 44);
    // Only the saving is checked; the picture is there to be looked at and is not compared with
    // another.
    QVERIFY(m_window->grab().save(testsupport::outputDir() + "/inspection_confirm_sheet.png"));
    // Closes the failed sheet without a confirm, so the waiting coroutine still gets its answer
    // and ends.
    sheet->dismiss();
    QVERIFY(answered());
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
VARDELO_TEST_MAIN(InspectionConfirmSheetTest)
#include "inspection_confirm_sheet_test.moc"
