// The kit's keyboard and screen-reader helpers: Tab follows the layout after a rebuild, a
// field's picture is no nameless button, and its clear button has a name.
#include "support/test_main.h"

#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The Tab stops of `window` in the order Tab visits them, by objectName.
QStringList tabWalk(QWidget* window)
{
    QStringList names;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"))
            names << w->objectName();
    return names;
}

QPushButton* button(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(name, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

class KitKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabFollowsLayoutAfterRebuild();
    void fieldPictureAndClearButton();
};

void KitKeyboardTest::tabFollowsLayoutAfterRebuild()
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->addWidget(button(QStringLiteral("top"), &page));
    auto* rows = new QWidget(&page);
    auto* rowsLayout = new QVBoxLayout(rows);
    column->addWidget(rows);
    auto* spin = new QSpinBox(&page);
    spin->setObjectName(QStringLiteral("spin"));
    column->addWidget(spin);
    column->addWidget(button(QStringLiteral("submit"), &page));
    // Rows made after the skeleton, the second one inserted above the first, and a button made
    // last that stands first.
    rowsLayout->addWidget(button(QStringLiteral("rowB"), rows));
    rowsLayout->insertWidget(0, button(QStringLiteral("rowA"), rows));
    column->insertWidget(0, button(QStringLiteral("more"), &page));
    QCOMPARE(tabWalk(&page), (QStringList{"top", "spin", "submit", "rowB", "rowA", "more"}));

    orderTabByLayout(&page);
    QCOMPARE(tabWalk(&page), (QStringList{"more", "top", "rowA", "rowB", "spin", "submit"}));
    QCOMPARE(page.focusPolicy(), Qt::NoFocus);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The spin box still takes Tab as one control, through its own field.
    page.findChild<QWidget*>(QStringLiteral("rowB"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() == spin || spin->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("submit"));
}

void KitKeyboardTest::fieldPictureAndClearButton()
{
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* field = new QLineEdit(&page);
    field->setAccessibleName(QStringLiteral("搜索工单"));
    column->addWidget(field);
    addFieldPicture(field, QIcon());
    enableClearButton(field);
    field->setText(QStringLiteral("京A"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const QList<QToolButton*> buttons = field->findChildren<QToolButton*>();
    QCOMPARE(buttons.size(), 2);
    QStringList seen;
    for (QToolButton* b : buttons) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
        QVERIFY(iface);
        if (iface->role() == QAccessible::Graphic) {
            seen << QStringLiteral("picture");
            // A click on the picture is a click on the field.
            QVERIFY(b->testAttribute(Qt::WA_TransparentForMouseEvents));
        } else {
            QCOMPARE(iface->role(), QAccessible::Button);
            QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("清除"));
            seen << QStringLiteral("clear");
        }
    }
    seen.sort();
    QCOMPARE(seen, (QStringList{"clear", "picture"}));
}

VARDELO_TEST_MAIN(KitKeyboardTest)
#include "kit_keyboard_test.moc"
