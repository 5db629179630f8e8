// The painted card list: a click opens the card under it and not the gap beside it, the
// keyboard and screen readers open rows as a click does, and the empty state stands in for a
// list without rows.
#include "support/test_main.h"

#include "widgets/card_list.h"
#include "widgets/ui/empty_state.h"

#include <QAccessible>
#include <QSignalSpy>

// The gestures are tested on a real, shown window, and the "opened" signal with its row number is
// the measure of success.
class CardListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clicksOpenTheCardNotTheGap_data();
    void clicksOpenTheCardNotTheGap();
    void keyboardAndScreenReaderOpenRows();
    void emptyStateStandsInForNoRows();
};

namespace {
// A shown list of three rows with cards 80 pixels high. Showing it in the constructor matters: the
// tests need laid-out card rectangles, and isVisible is true only inside a shown window.
struct ListFixture {
    CardList list{QStringLiteral("cards"), QStringLiteral("卡片")};
    QStringList painted;

    ListFixture()
    {
        list.setCardHeight(80);
        list.setEmptyText(QStringLiteral("暂无记录"));
        // Draws nothing and only notes the row, so a test can tell which cards were painted. A row
        // repeats when it is painted again.
        list.setPaintCard([this](QPainter&, const QRect&, int row) { painted << QString::number(row); });
        list.resize(400, 400);
        list.setRows({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        list.show();
        (void)QTest::qWaitForWindowExposed(&list);
    }
    // Mouse events of a scrolling view arrive at its viewport, and the card rectangles are used as
    // positions in it.
    QWidget* viewport() const { return list.view()->viewport(); }
};
} // namespace

void CardListTest::clicksOpenTheCardNotTheGap_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QPoint>("offset"); // from the card's top-left corner
    QTest::addColumn<int>("opened");    // -1: none
    QTest::newRow("inside the first card") << 0 << QPoint(20, 20) << 0;
    QTest::newRow("inside the third card") << 2 << QPoint(200, 70) << 2;
    // Six pixels above card 1 must belong neither to it nor to card 0, so the gap has to be at
    // least that high.
    QTest::newRow("gap above the second card") << 1 << QPoint(20, -6) << -1;
    QTest::newRow("margin left of the first card") << 0 << QPoint(-8, 20) << -1;
}

void CardListTest::clicksOpenTheCardNotTheGap()
{
    QFETCH(int, row);
    QFETCH(QPoint, offset);
    QFETCH(int, opened);
    ListFixture f;
    QSignalSpy spy(&f.list, &CardList::opened);
    const QRect card = f.list.view()->cardRect(row);
    QVERIFY(card.isValid());
    QCOMPARE(card.height(), 80);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, card.topLeft() + offset);
    // -1 stands for no signal at all, not for a signal that carries -1.
    QCOMPARE(spy.count(), opened < 0 ? 0 : 1);
    if (opened >= 0)
        QCOMPARE(spy.first().first().toInt(), opened);
    QVERIFY(f.painted.contains(QStringLiteral("0")));
}

void CardListTest::keyboardAndScreenReaderOpenRows()
{
    ListFixture f;
    QSignalSpy spy(&f.list, &CardList::opened);
    f.list.activateWindow();
    f.list.view()->setFocus();
    // Making row 1 current must not open it: after Return and Space the count is exactly 2.
    f.list.view()->setCurrentIndex(f.list.view()->model()->index(1, 0));
    QTest::keyClick(f.list.view(), Qt::Key_Return);
    QTest::keyClick(f.list.view(), Qt::Key_Space);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).first().toInt(), 1);
    QCOMPARE(spy.at(1).first().toInt(), 1);

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.list.view());
    QVERIFY(view);
    QCOMPARE(view->text(QAccessible::Name), QStringLiteral("卡片"));
    // Searched by name rather than taken by index, so the test does not depend on how the view
    // numbers its accessible children.
    QAccessibleInterface* third = nullptr;
    for (int i = 0; i < view->childCount(); ++i)
        if (QAccessibleInterface* child = view->child(i); child && child->text(QAccessible::Name) == QStringLiteral("丙"))
            third = child;
    QVERIFY(third);
    QVERIFY(third->actionInterface());
    // The press a screen reader would send has to give the same signal as a click, here with row
    // 2.
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).first().toInt(), 2);
}

void CardListTest::emptyStateStandsInForNoRows()
{
    ListFixture f;
    QVERIFY(f.list.view()->isVisible());
    // Both directions are checked: no rows hide the view and show the empty state, and a new row
    // brings the view back.
    f.list.setRows({});
    QVERIFY(!f.list.view()->isVisible());
    QVERIFY(f.list.emptyState()->isVisible());
    QCOMPARE(f.list.emptyState()->text(), QStringLiteral("暂无记录"));
    // The name is built from the list's own: "cards" gives "cardsEmpty".
    QCOMPARE(f.list.emptyState()->objectName(), QStringLiteral("cardsEmpty"));
    f.list.setRows({QStringLiteral("甲")});
    QVERIFY(f.list.view()->isVisible());
}

VARDELO_TEST_MAIN(CardListTest)
#include "card_list_test.moc"
