// What people and the server write is shown as written. The demo's records whose text holds
// markup (bold, a bare "a<b 且 c>d", a huge picture, a link) are opened in the running program
// on every page that shows them: the text is on screen character for character, and no label or
// tooltip renders any of it as rich text. Also the rule itself: a label left to Qt's guess shows
// its text plainly, a label the program declares rich keeps its format, and tooltips are plain.
#include "session_helpers.h"

#include "accessibility_sweep.h"
#include "program/app.h"
#include "theme/app_theme.h"
#include "support/fake_platform.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// As written in tests/fixtures/demo.
const QString kMarkup = QStringLiteral("<b>演示标记</b> a<b 且 c>d <img src=\"https://demo.invalid/huge.png\" "
                                       "width=\"9000\" height=\"9000\"> <a href=\"https://demo.invalid/\">演示链接</a>");
const QString kShortMarkup = QStringLiteral("<b>演示标记</b> a<b 且 c>d");

// The text a label puts on screen.
QString shownText(const QLabel* label)
{
    return label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                               : label->text();
}

void collectAccessible(QAccessibleInterface* iface, QStringList& out, int depth = 0)
{
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 40)
        return;
    out << iface->text(QAccessible::Name) << iface->text(QAccessible::Description);
    for (int i = 0, n = iface->childCount(); i < n; ++i)
        collectAccessible(iface->child(i), out, depth + 1);
}

// Where `text` is shown under `root`: the visible labels that show it as it is, and the
// painted rows (cards of a list) whose spoken text holds it.
QStringList placesShowing(QWidget* root, const QString& text)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && shownText(label).contains(text))
            out << QStringLiteral("label ") + label->objectName();
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible())
            continue;
        QStringList spoken;
        collectAccessible(QAccessible::queryAccessibleInterface(view), spoken);
        if (spoken.join(u'\n').contains(text))
            out << QStringLiteral("rows of ") + view->objectName();
    }
    return out;
}

QString findingLines(QWidget* root, const QString& shot)
{
    QStringList out;
    for (const AccessibilityFinding& f : markupFindings(root))
        out << f.line(shot);
    return out.join(u'\n');
}

} // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { m_session.reset(); }
    void labelsAndTooltipsArePlain();
    void demoMarkupShownAsWritten_data();
    void demoMarkupShownAsWritten();

private:
    QTemporaryDir m_home;
    FakePlatform m_platform;
    std::unique_ptr<DemoSession> m_session;
};

void OutsideTextTest::labelsAndTooltipsArePlain()
{
    applyAppTheme();
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* guessed = new QLabel(kMarkup); // text given before the label is first shown
    auto* later = new QLabel;
    auto* rich = new QLabel;
    rich->setTextFormat(Qt::RichText);
    rich->setText(QStringLiteral("<b>%1</b>").arg(kShortMarkup.toHtmlEscaped()));
    for (QLabel* label : {guessed, later, rich})
        layout->addWidget(label);
    page.setToolTip(kMarkup);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    later->setText(kShortMarkup); // and after

    QCOMPARE(guessed->textFormat(), Qt::PlainText);
    QCOMPARE(later->textFormat(), Qt::PlainText);
    QCOMPARE(rich->textFormat(), Qt::RichText);
    QCOMPARE(shownText(guessed), kMarkup);
    QCOMPARE(shownText(later), kShortMarkup);
    QCOMPARE(shownText(rich), kShortMarkup);
    QCOMPARE(findingLines(&page, QStringLiteral("plain")), QString());

    // The sweep's own findings: a label left to guess and a declared rich label that lets the
    // markup through, while the tooltip comes out plain.
    auto* leftToGuess = new QLabel;
    leftToGuess->setObjectName(QStringLiteral("guessing"));
    layout->addWidget(leftToGuess);
    leftToGuess->show();
    leftToGuess->setTextFormat(Qt::AutoText);
    leftToGuess->setText(kShortMarkup);
    rich->setObjectName(QStringLiteral("unescaped"));
    rich->setText(QStringLiteral("<p>%1</p>").arg(kMarkup));
    const QString found = findingLines(&page, QStringLiteral("plain"));
    QVERIFY2(found.contains(QStringLiteral("\"guessing\"")) && found.contains(QStringLiteral("by Qt's guess")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("\"unescaped\"")) && found.contains(QStringLiteral("unescaped")), qPrintable(found));
    QCOMPARE(found.count(u'\n'), 1);

    // A tooltip is shown in Qt's tooltip label, which the style makes plain as well.
    QToolTip::showText(page.mapToGlobal(QPoint(5, 5)), kMarkup, &page);
    QLabel* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"qtooltip_label" && w->isVisible())
            tip = qobject_cast<QLabel*>(w);
    QVERIFY(tip);
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    QCOMPARE(tip->text(), kMarkup);
    QToolTip::hideText();
}

void OutsideTextTest::demoMarkupShownAsWritten_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("text");

    QTest::newRow("suggestion inbox") << "leader" << "/suggestions" << QStringList() << kMarkup;
    QTest::newRow("reputation comments") << "repair_shop" << "/rating/mine" << QStringList() << kMarkup;
    QTest::newRow("notification title") << "driver" << "/notifications" << QStringList() << kShortMarkup;
    QTest::newRow("notification text") << "driver" << "/notifications" << QStringList() << kMarkup;
    QTest::newRow("bulletin hazards") << "dispatcher" << "/home" << QStringList{"homeBulletinButton", "bulletinTabHazards"}
                                      << kMarkup;
    QTest::newRow("bulletin notices") << "dispatcher" << "/home" << QStringList{"homeBulletinButton", "bulletinTabNotices"}
                                      << kShortMarkup;
    QTest::newRow("hazard detail") << "safety_officer" << "/hazard/detail/1031" << QStringList() << kMarkup;
    QTest::newRow("order detail") << "repair_shop" << "/repair/detail/7" << QStringList() << kMarkup;
    QTest::newRow("order list") << "driver" << "/repair/my-orders" << QStringList() << kMarkup;
}

void OutsideTextTest::demoMarkupShownAsWritten()
{
    QFETCH(QString, role);
    QFETCH(QString, location);
    QFETCH(QStringList, clicks);
    QFETCH(QString, text);

    if (!m_session)
        m_session = startDemoSession(m_home, m_platform);
    DemoSession* session = m_session.get();
    QVERIFY(session);
    if (session->signedInRole() != role)
        session->signInAs(role);
    session->window().resize(1280, 1000);
    QVERIFY(session->open(location));
    for (const QString& name : std::as_const(clicks))
        QVERIFY2(session->click(name), qPrintable(name));

    QWidget* window = &session->window();
    QVERIFY2(!placesShowing(window, text).isEmpty(), qPrintable(location));
    QCOMPARE(findingLines(window, location), QString());
    // Nothing of it rendered: no label shows the bold word without its tags.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && shownText(label).contains(QStringLiteral("演示标记")))
            QVERIFY2(shownText(label).contains(QStringLiteral("<b>演示标记</b>")), qPrintable(shownText(label)));
}

VARDELO_TEST_MAIN(OutsideTextTest)
#include "outside_text_test.moc"
