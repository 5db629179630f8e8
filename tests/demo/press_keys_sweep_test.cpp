// What the page sweep finds about pressing by the keys: a focusable card or tile that Enter or
// Space presses must offer screen readers a Press action, Return must press every button that
// Space presses, and a button on a card or row that takes the keys must be a Tab stop or in the
// row's menu.
#include "support/test_main.h"

#include "accessibility_sweep.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/tap_card.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

QStringList pressProblems(const QList<AccessibilityFinding>& findings)
{
    QStringList out;
    for (const AccessibilityFinding& f : findings)
        out << f.objectName + QStringLiteral(": ") + f.problem;
    out.sort();
    return out;
}

std::unique_ptr<QWidget> pressPage()
{
    auto page = std::make_unique<QWidget>();
    new QVBoxLayout(page.get());
    page->resize(400, 600);
    return page;
}

bool showPressPage(QWidget* page)
{
    page->show();
    page->activateWindow();
    return QTest::qWaitForWindowActive(page);
}

// A card painted and opened by hand, as pages wrote them before the kit had a pressable card.
class HandMadeCard : public QWidget {
public:
    explicit HandMadeCard(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(40);
    }
    int opened = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return)
            ++opened;
        else
            QWidget::keyPressEvent(e);
    }
};

} // namespace

class PressKeysSweepTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressableCardsOfferPress();
    void returnPressesWhatSpacePresses();
    void buttonsOnCardsAndRows();
};

void PressKeysSweepTest::pressableCardsOfferPress()
{
    auto page = pressPage();
    int opened = 0;
    auto* card = new TapCard(Card::Style{}, [&opened] { ++opened; }, page.get());
    card->setObjectName(QStringLiteral("tapCard"));
    card->body()->addWidget(new QLabel(QStringLiteral("WB20261216001"), card));
    card->body()->addWidget(new QLabel(QStringLiteral("<b>待报价</b>"), card));
    page->layout()->addWidget(card);
    auto* inert = new TapCard(Card::Style{}, {}, page.get());
    inert->setObjectName(QStringLiteral("inertCard"));
    page->layout()->addWidget(inert);
    auto* handMade = new HandMadeCard(page.get());
    handMade->setObjectName(QStringLiteral("handMade"));
    page->layout()->addWidget(handMade);
    QVERIFY(showPressPage(page.get()));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(card);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("WB20261216001 待报价"));
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened, 1);
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    QTest::keyClick(card, Qt::Key_Space);
    QCOMPARE(opened, 3);
    // A card with nothing to open offers nothing to press.
    QVERIFY(!QAccessible::queryAccessibleInterface(inert)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    QCOMPARE(pressProblems(pressablesWithoutPress(page.get())),
             QStringList{"handMade: Enter or Space presses it but a screen reader finds no action"});
}

void PressKeysSweepTest::returnPressesWhatSpacePresses()
{
    auto page = pressPage();
    auto* plain = new QPushButton(QStringLiteral("验收通过"), page.get());
    plain->setObjectName(QStringLiteral("plain"));
    page->layout()->addWidget(plain);
    auto* eaten = new QPushButton(QStringLiteral("指定整改人"), page.get());
    eaten->setObjectName(QStringLiteral("eaten"));
    page->layout()->addWidget(eaten);
    auto* field = new QLineEdit(page.get());
    page->layout()->addWidget(field);
    // A shortcut of the window takes Return before any button sees it.
    int shortcutRuns = 0;
    auto* submit = new QShortcut(QKeySequence(Qt::Key_Return), eaten);
    submit->setContext(Qt::WidgetShortcut);
    connect(submit, &QShortcut::activated, page.get(), [&shortcutRuns] { ++shortcutRuns; });
    QSignalSpy plainClicks(plain, &QPushButton::clicked);
    QSignalSpy eatenClicks(eaten, &QPushButton::clicked);
    QVERIFY(showPressPage(page.get()));
    field->setFocus();

    QCOMPARE(pressProblems(returnUnlikeSpace(page.get())), QStringList{"eaten: Space presses it but Return does not"});
    // The tries ran none of the buttons' handlers, left them as they were and the keys where
    // they were.
    QCOMPARE(plainClicks.count(), 0);
    QCOMPARE(eatenClicks.count(), 0);
    QVERIFY(!plain->isCheckable() && !eaten->isCheckable());
    QVERIFY(field->hasFocus());
    QCOMPARE(shortcutRuns, 1);
}

void PressKeysSweepTest::buttonsOnCardsAndRows()
{
    auto page = pressPage();
    auto* card = new TapCard(Card::Style{}, [] {}, page.get());
    card->setObjectName(QStringLiteral("card"));
    auto* onCard = new QPushButton(QStringLiteral("提前结束"), card);
    onCard->setObjectName(QStringLiteral("onCard"));
    onCard->setFocusPolicy(Qt::NoFocus);
    auto* reached = new QPushButton(QStringLiteral("取消申请"), card);
    reached->setObjectName(QStringLiteral("reached"));
    card->body()->addWidget(onCard);
    card->body()->addWidget(reached);
    page->layout()->addWidget(card);
    // A list whose rows name their "领用" button, laid over each row.
    QStringListModel model(QStringList{QStringLiteral("机油滤芯")});
    auto* list = new QListView(page.get());
    list->setObjectName(QStringLiteral("parts"));
    list->setModel(&model);
    list->setCursor(Qt::PointingHandCursor);
    page->layout()->addWidget(list);
    auto* overRow = new QPushButton(QStringLiteral("领用"), list->viewport());
    overRow->setObjectName(QStringLiteral("overRow"));
    overRow->setFocusPolicy(Qt::NoFocus);
    auto* stray = new QPushButton(QStringLiteral("入库"), list->viewport());
    stray->setObjectName(QStringLiteral("stray"));
    stray->setFocusPolicy(Qt::NoFocus);
    QVERIFY(showPressPage(page.get()));
    const QRect row = list->visualRect(model.index(0, 0));
    overRow->setGeometry(row.right() - 60, row.top(), 56, row.height());
    stray->setGeometry(row.right() - 120, row.top(), 56, row.height());
    RowButtons::Hooks hooks;
    hooks.buttons = [list, &model](int r) {
        const QRect at = list->visualRect(model.index(r, 0));
        return QList<RowButton>{{QStringLiteral("领用"), QRect(at.right() - 60, at.top(), 56, at.height())}};
    };
    hooks.press = [](int, const QString&) {};
    RowButtons::attach(list, std::move(hooks));

    QCOMPARE(pressProblems(unreachableButtons(page.get())),
             (QStringList{"onCard: a button that neither Tab nor its row's menu reaches",
                          "stray: a button that neither Tab nor its row's menu reaches"}));
}

VARDELO_TEST_MAIN(PressKeysSweepTest)
#include "press_keys_sweep_test.moc"
