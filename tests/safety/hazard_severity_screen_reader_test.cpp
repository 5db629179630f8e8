// The hazard report's severity as a screen reader chooses it: the accessibility action of a
// severity does what a click does, so the severity shown as chosen is the one sent.
#include "support/test_main.h"

#include "safety/hazard_pages_helpers.h"
#include "services/api_response.h"
#include "utils/json_read.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <nlohmann/json.hpp>

using namespace hazardtest;

// Each row takes one severity through three views of the same choice: the button's checked state,
// the accessibility state and text the page reports, and the body of the posted report. A mismatch
// between any two of them fails the row.
class HazardSeverityScreenReaderTest : public QObject, HazardPages {
    Q_OBJECT

    HazardReportPage* openForm()
    {
        auto* page = open<HazardReportPage>(QStringLiteral("/hazard/report"));
        if (!page)
            return nullptr;
        // The form is handed out only after the user list has stopped loading, so a test does not
        // act on it while that read is running.
        server.waitFor([this] { return !store->read(allUsersProvider).isLoading(); });
        settle();
        return page;
    }

private Q_SLOTS:
    void initTestCase() { installKitAccessibility(); }
    // Qt Test runs this after every row; the check for exactly one post relies on no request being
    // left from the row before.
    void cleanup()
    {
        stop();
        clearServer();
    }

    // Three ways times two choices make six rows; choice 2 is 高 and choice 0 is 低.
    void actionChoosesWhatIsSent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("choice");
        for (const char* how : {"click", "Toggle", "Press"}) {
            QTest::addRow("%s 高", how) << how << 2;
            QTest::addRow("%s 低", how) << how << 0;
        }
    }
    void actionChoosesWhatIsSent()
    {
        QFETCH(QString, how);
        QFETCH(int, choice);
        QVERIFY(begin(QStringLiteral("safety_officer")));
        server.on("POST", "/api/hazards/report", FakeResponse::json(R"({"code":200,"msg":"ok","data":{"id":60}})"));
        HazardReportPage* page = openForm();
        QVERIFY(page);
        child<QPlainTextEdit>(page, "descriptionField")->setPlainText(QStringLiteral("边坡落石"));
        auto* severity = child<QAbstractButton>(page, QStringLiteral("severity_%1").arg(choice));
        QVERIFY(severity);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(severity);
        QVERIFY(iface && iface->actionInterface());
        // Without this precondition a severity chosen from the start would let the later checks
        // pass even if the action did nothing.
        QVERIFY(!iface->state().checked);
        if (how == u"click")
            QTest::mouseClick(severity, Qt::LeftButton);
        else
            iface->actionInterface()->doAction(how == u"Toggle" ? QAccessibleActionInterface::toggleAction()
                                                              : QAccessibleActionInterface::pressAction());
        // The choice is both the suffix of the button's object name and the index here, so
        // severity_2 has to stand for severities()[2].
        const QString chosen = HazardReportPage::severities()[choice];
        QVERIFY(severity->isChecked());
        QVERIFY(iface->state().checked);
        QCOMPARE(page->severity(), chosen);
        // Choosing it again leaves it chosen, as a click on a chosen severity does.
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(severity->isChecked());
        QCOMPARE(page->severity(), chosen);

        QCoro::waitFor(page->submit());
        const QList<FakeRequest> sent = posts("/hazards/report");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(jr::textOr(Json::parse(sent[0].body.toStdString()), "severity"), chosen);
    }
};

VARDELO_TEST_MAIN(HazardSeverityScreenReaderTest)
#include "hazard_severity_screen_reader_test.moc"
