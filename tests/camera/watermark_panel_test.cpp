/*
 * Drives the watermark panel with keys, clipboard and clicks, and checks what reaches the settings
 * in the store. Each test gets a fresh store and a themed window; open() then starts the panel and
 * keeps its task in m_shown, which becomes ready when the panel closes. Settings a test writes
 * itself are waited for directly. Changes made through the panel arrive later, so they are polled
 * with the QTRY macros. Settings the panel should start with have to be written before open().
 */
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "features/camera/models/watermark.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/watermark_panel.h"
#include "state/store.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

// The watermark panel over a camera screen.
class WatermarkPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void noteKeepsFortyCharacters_data();
    void noteKeepsFortyCharacters();
    void blankNoteIsStoredAndPrintsNoLine();
    void enterStoresTheNoteAndKeepsThePanelOpen();
    void switchesChangeOnlyTheirOwnItem();
    void noteIsNotResetWhileOpen();
    void closesWithDoneAndEsc();
    void rendersThePanel();

private:
    WatermarkPanel* open();

    std::unique_ptr<Store> m_store;
    std::unique_ptr<QMainWindow> m_window;
    // Borrowed: the window owns it through the theme scope, so it dangles once cleanup() has reset
    // the window.
    QWidget* m_context = nullptr;
    // Holds the running panel's task. It is optional so that open() can replace it and cleanup()
    // can end it before the store goes.
    std::optional<QCoro::Task<>> m_shown;
};

void WatermarkPanelTest::init()
{
    applyAppTheme(); // switches are drawn by the app's style
    m_store = std::make_unique<Store>();
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(420, 760);
    // The panel is opened from a widget inside this scope, so that it finds the camera theme above
    // it.
    auto* scope = new CameraThemeScope(BrandColors::gold());
    m_context = new QWidget(scope);
    (new QVBoxLayout(scope))->addWidget(m_context);
    m_window->setCentralWidget(scope);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void WatermarkPanelTest::cleanup()
{
    // The order matters: the window goes first with the panel in it, then the task, and last the
    // store, which the task was given by reference.
    m_window.reset();
    m_shown.reset();
    m_store.reset();
}

WatermarkPanel* WatermarkPanelTest::open()
{
    // The task runs up to its first wait inside this call, so the panel can be looked up right
    // after it. Calling open() again drops the previous task.
    m_shown.emplace(showWatermarkPanel(m_context, *m_store));
    WatermarkPanel* panel = m_window->findChild<WatermarkPanel*>();
    // Waits until the panel's body has been laid out, for at most two seconds. The result is null
    // if no panel was found or it never got a height.
    if (panel && !QTest::qWaitFor([&] { return panel->panel()->height() > 0; }, 2000))
        return nullptr;
    return panel;
}

namespace {
// Types `text` key by key, as a keyboard's input method would hand it over.
void typeInto(QWidget* field, const QString& text)
{
    // Sends one event for each QChar, which would split an emoji into two halves. That is why the
    // emoji row pastes its text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Refers to the provider's current state. The QTRY macros call it again on each try, so they see a
// later change.
const WatermarkSettings& settings(Store& store) { return store.read(watermarkSettingsProvider).state(); }
} // namespace

void WatermarkPanelTest::noteKeepsFortyCharacters_data()
{
    QTest::addColumn<QString>("stored"); // the note before the panel opens
    QTest::addColumn<QString>("typed");  // typed key by key
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    // Two characters repeated 20 times: exactly the limit, so one more has to be refused.
    const QString forty = QStringLiteral("检修").repeated(20);
    QTest::newRow("41st typed character refused") << QString() << forty + QStringLiteral("多") << QString() << forty;
    QTest::newRow("long paste keeps 40") << QString() << QString() << forty + QStringLiteral("多余的字") << forty;
    QTest::newRow("paste into a full note refused") << QString() << forty << QStringLiteral("再来") << forty;
    const QString emoji = QStringLiteral("😀").repeated(39);
    // The stored note has 42 characters and is shown in full at first. Typing one more makes the
    // field cut it to its first 40, which drops the new character too.
    QTest::newRow("longer stored note cut at the first edit")
        << forty + QStringLiteral("旧的") << QStringLiteral("新") << QString() << forty;
    // 39 emoji and two more make 41, of which 40 stay. Those are 80 QChars, so the limit counts
    // whole characters, not QChars.
    QTest::newRow("emoji are not split") << QString() << QString() << emoji + QStringLiteral("😀😀") << emoji + QStringLiteral("😀");
}

void WatermarkPanelTest::noteKeepsFortyCharacters()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setNote(stored));
    WatermarkPanel* panel = open();
    QVERIFY(panel);
    QLineEdit* field = panel->noteField();
    QCOMPARE(field->text(), stored);
    field->setFocus();
    // Puts the cursor behind the last character without selecting, so typing adds to the note and
    // does not replace it.
    field->end(false);
    typeInto(field, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(field, QKeySequence::Paste);
    }
    QCOMPARE(field->text(), expected);
    QTRY_COMPARE(settings(*m_store).note, expected);
}

void WatermarkPanelTest::blankNoteIsStoredAndPrintsNoLine()
{
    WatermarkPanel* panel = open();
    QTest::keyClicks(panel->noteField(), QStringLiteral("   "));
    // The spaces are stored as typed, not trimmed; it is lines() that leaves a blank note out.
    // With no other text set, only the time line remains.
    QTRY_COMPARE(settings(*m_store).note, QStringLiteral("   "));
    WatermarkData data;
    data.captureTime = QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9));
    data.note = settings(*m_store).note;
    data.items = settings(*m_store).items;
    QCOMPARE(data.lines(), (QList<WatermarkLine>{{QStringLiteral("2024-03-05 08:07:09"), false}}));
}

void WatermarkPanelTest::enterStoresTheNoteAndKeepsThePanelOpen()
{
    WatermarkPanel* panel = open();
    QLineEdit* field = panel->noteField();
    field->setFocus();
    typeInto(field, QStringLiteral("巡检"));
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(settings(*m_store).note, QStringLiteral("巡检"));
    QVERIFY(!field->hasFocus());
    QVERIFY(!panel->isClosed());
    // The task is still running, so Enter took the focus from the field without closing the panel.
    QVERIFY(!m_shown->isReady());
}

void WatermarkPanelTest::switchesChangeOnlyTheirOwnItem()
{
    // Place already off: turning time off must not turn place back on.
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setItems({true, false, true, true}));
    WatermarkPanel* panel = open();
    QCOMPARE(panel->itemSwitch(QStringLiteral("地点"))->isChecked(), false);
    QCOMPARE(panel->itemSwitch(QStringLiteral("时间"))->isChecked(), true);
    panel->itemSwitch(QStringLiteral("时间"))->click();
    // The whole set is compared, so a click that also changed a neighbour, or wrote back defaults,
    // would fail.
    QTRY_COMPARE(settings(*m_store).items, (WatermarkItems{false, false, true, true}));
    panel->itemSwitch(QStringLiteral("天气"))->click();
    QTRY_COMPARE(settings(*m_store).items, (WatermarkItems{false, false, true, false}));
    // A change from elsewhere shows on the switches.
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setItems(WatermarkItems()));
    QTRY_VERIFY(panel->itemSwitch(QStringLiteral("天气"))->isChecked());
}

void WatermarkPanelTest::noteIsNotResetWhileOpen()
{
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setNote(QStringLiteral("旧")));
    WatermarkPanel* panel = open();
    QCOMPARE(panel->noteField()->text(), QStringLiteral("旧"));
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setNote(QStringLiteral("别处改的")));
    // The note was changed from outside; this click changes the settings once more, giving the
    // panel another chance to overwrite the field.
    panel->itemSwitch(QStringLiteral("海拔"))->click();
    // Lets pending updates run before the check. A polling compare would pass at once, because the
    // old text is what is there already.
    QCoreApplication::processEvents();
    QCOMPARE(panel->noteField()->text(), QStringLiteral("旧"));
}

void WatermarkPanelTest::closesWithDoneAndEsc()
{
    WatermarkPanel* panel = open();
    panel->findChild<QPushButton*>(QStringLiteral("watermarkDone"))->click();
    // Ready means that showWatermarkPanel() has finished, which whoever opened the panel would
    // wait for.
    QTRY_VERIFY(m_shown->isReady());

    // The first panel is closed for good, so Esc needs one of its own.
    panel = open();
    QVERIFY(panel);
    QTest::keyClick(panel, Qt::Key_Escape);
    QTRY_VERIFY(m_shown->isReady());
}

void WatermarkPanelTest::rendersThePanel()
{
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setItems({true, true, false, true}));
    QCoro::waitFor(m_store->read(watermarkSettingsProvider).setNote(QStringLiteral("3号皮带机检修")));
    WatermarkPanel* panel = open();
    QCOMPARE(panel->topRadius(), 24.0);
    // Saves a picture to look at, with one switch off and a note filled in; only the saving itself
    // is checked.
    QVERIFY(m_window->grab().save(testsupport::outputDir() + "/camera_watermark_panel.png"));
}

VARDELO_TEST_MAIN(WatermarkPanelTest)
#include "watermark_panel_test.moc"
