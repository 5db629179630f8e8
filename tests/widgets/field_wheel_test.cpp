// The wheel over a drop-down, a number field, a tab bar or a slider in a scrolling page: it
// scrolls the page and leaves the value while the control has not been clicked or tabbed into;
// a number field, a tab bar and a slider turn their value once it has, a drop-down never does.
#include "support/test_main.h"

#include "widgets/ui/field_wheel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

namespace {

// One notch down over the middle of `w`, as the window system delivers it (it travels on to
// the parents when `w` leaves it).
void wheelDown(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(w, &event); // sendEvent would clear the spontaneous mark
}

} // namespace

class FieldWheelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFieldWheelGuard(); }
    void wheelScrollsThePageUntilTheFieldIsChosen_data();
    void wheelScrollsThePageUntilTheFieldIsChosen();
};

void FieldWheelTest::wheelScrollsThePageUntilTheFieldIsChosen_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("chosenBy");
    for (const char* field : {"combo", "spin"}) {
        QTest::addRow("%s, clicked", field) << field << "click";
        QTest::addRow("%s, tabbed into", field) << field << "tab";
    }
    // A click on a tab bar gives it no focus, one on a slider moves it: Tab chooses them.
    for (const char* field : {"tabs", "slider"})
        QTest::addRow("%s, tabbed into", field) << field << "tab";
}

void FieldWheelTest::wheelScrollsThePageUntilTheFieldIsChosen()
{
    QFETCH(QString, field);
    QFETCH(QString, chosenBy);
    QScrollArea page;
    page.resize(400, 300);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    auto* before = new QSpinBox(content); // where the keys are at first
    col->addWidget(before);
    QWidget* box = nullptr;
    std::function<int()> value;
    if (field == u"combo") {
        auto* combo = new QComboBox(content);
        combo->addItems({QStringLiteral("李师傅"), QStringLiteral("赵师傅"), QStringLiteral("吴师傅")});
        value = [combo] { return combo->currentIndex(); };
        box = combo;
    } else if (field == u"tabs") {
        auto* tabs = new QTabBar(content);
        for (const QString& label : {QStringLiteral("修理厂"), QStringLiteral("驾驶员"), QStringLiteral("申请人")})
            tabs->addTab(label);
        value = [tabs] { return tabs->currentIndex(); };
        box = tabs;
    } else if (field == u"slider") {
        auto* slider = new QSlider(Qt::Horizontal, content);
        slider->setRange(-10, 10);
        value = [slider] { return slider->value(); };
        box = slider;
    } else {
        auto* spin = new QSpinBox(content);
        spin->setRange(-10, 10);
        value = [spin] { return spin->value(); };
        box = spin;
    }
    col->addWidget(box);
    col->addSpacing(1200);
    page.setWidget(content);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    before->setFocus(Qt::TabFocusReason);
    QVERIFY(box->focusPolicy() != Qt::WheelFocus); // the wheel alone gives it no focus

    QScrollBar* bar = page.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // A spin box passes the wheel from its line edit: both are tried.
    const QList<QWidget*> targets{box, box->findChild<QLineEdit*>()};
    for (QWidget* target : targets) {
        if (!target)
            continue;
        const int scrolled = bar->value();
        wheelDown(target);
        QCOMPARE(value(), 0);
        QVERIFY(!box->hasFocus());
        QVERIFY2(bar->value() > scrolled, qPrintable(QString::number(bar->value())));
    }

    if (chosenBy == u"click")
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    else
        QTest::keyClick(before, Qt::Key_Tab);
    if (field == u"combo" && chosenBy == u"click") { // the click opened its list: a choice made there
        auto* combo = static_cast<QComboBox*>(box);
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
        QCOMPARE(value(), 1);
    }
    QTRY_VERIFY(box->hasFocus());
    const int scrolled = bar->value();
    const int was = value();
    wheelDown(box);
    if (field == u"combo") {
        // Even chosen, a drop-down in a scrolling page leaves the wheel to the page.
        QCOMPARE(value(), was);
        QVERIFY(bar->value() > scrolled);
    } else {
        QVERIFY(value() != was);
        QCOMPARE(bar->value(), scrolled);
    }
}

VARDELO_TEST_MAIN(FieldWheelTest)
#include "field_wheel_test.moc"
