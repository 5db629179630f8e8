/*
 * Builds one window that shows the kit's controls in their various looks: an app bar, a section
 * header and two equal columns of cards. The theme is applied first, then the widget tree is
 * assembled under a root widget, and finally the window is shown and waited for. The result
 * carries raw pointers to the window and to the two widgets callers need to reach. The window has
 * no parent, so whoever receives it has to delete it, and that deletes the rest of the tree.
 */
#include "ui/ui_helpers.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/gradient_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/section_header.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace {
// Makes one line of a card: a small icon and a "label：value" text joined with a full-width colon.
// The row belongs to the given parent.
QWidget* infoRow(const QString& icon, const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(new IconView(icon, 16, ColorRole::Text2, row));
    auto* l = new QLabel(label + QStringLiteral("：") + value, row);
    // Such dynamic properties are set while building, before the window is shown. Qt does not
    // re-evaluate style sheet selectors on a property that changes after the widget has been
    // polished.
    l->setProperty("fg", QStringLiteral("text"));
    l->setWordWrap(true);
    // The stretch gives the label all the width the icon leaves, which is the width its text wraps
    // to.
    h->addWidget(l, 1);
    return row;
}
} // namespace

KitGallery buildKitGallery()
{
    // Takes the palette active at this moment, so a caller wanting another one has to activate it
    // before calling.
    applyAppTheme();
    KitGallery g;
    g.window = new QMainWindow;
    g.window->resize(1100, 1000);
    // Has no parent until setCentralWidget() at the end hands it to the window.
    auto* root = new QWidget;
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(10);

    // App bar
    auto* bar = new QWidget(root);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("组件样例"), bar);
    title->setProperty("appBarTitle", true);
    barRow->addWidget(title, 1);
    // The empty callback makes the button inert: it is here to be seen, and a click has nothing to
    // reload.
    barRow->addWidget(new RefreshButton(root, [] {}));
    col->addWidget(bar);

    auto* header = new SectionHeader(QStringLiteral("assignment"), QStringLiteral("工单信息"),
                                     ColorRole::Gold, root);
    auto* all = new QPushButton(QStringLiteral("查看全部"));
    all->setProperty("variant", QStringLiteral("text"));
    header->setTrailing(all);
    col->addWidget(header);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    // The row is attached while still empty. Widgets added to it later through the two columns
    // then belong to the same root.
    col->addLayout(columns);

    // Left column: cards
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    // Both columns get stretch 1, so they share the width equally.
    columns->addLayout(left, 1);
    auto* card = new Card(root);
    auto* head = new QHBoxLayout;
    auto* no = new QLabel(QStringLiteral("工单号：WX20240301001"), card);
    no->setFont(appFont(15, QFont::DemiBold));
    no->setProperty("fg", QStringLiteral("text"));
    head->addWidget(no);
    head->addWidget(new Pill(QStringLiteral("急"), ColorRole::Danger, Pill::Kind::Solid, card));
    // Pushes the second pill to the right edge; the solid and the tinted kind end up on the same
    // line for comparison.
    head->addStretch(1);
    head->addWidget(new Pill(QStringLiteral("加急维修"), ColorRole::Danger, Pill::Kind::Tinted, card));
    card->body()->addLayout(head);
    card->body()->addWidget(infoRow("directions_car", "车辆", "蒙K·A1234  矿用自卸车", card));
    card->body()->addWidget(infoRow("person_outline", "驾驶员", "张师傅  138****5678", card));
    card->body()->addWidget(infoRow("build", "修理厂", "东山机修车间", card));
    card->body()->addWidget(infoRow("schedule", "报修时间", "2024-03-05 08:30", card));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new IconView("flag", 16, ColorRole::Text2, card));
    auto* st = new QLabel(QStringLiteral("状态："), card);
    st->setProperty("fg", QStringLiteral("text2"));
    statusRow->addWidget(st);
    // These pills are created without a parent. statusRow is not on any widget yet; when it joins
    // the card's body below, Qt gives them the widget that layout belongs to.
    statusRow->addWidget(new Pill(QStringLiteral("待验收"), ColorRole::Success));
    statusRow->addWidget(new Pill(QStringLiteral("待审批"), ColorRole::Warning));
    // Built from a fixed colour instead of a role, so this pill stays grey whatever palette is
    // active.
    statusRow->addWidget(new Pill(QStringLiteral("unknown_code"), QColor(0x99, 0x99, 0x99)));
    statusRow->addStretch(1);
    card->body()->addLayout(statusRow);
    left->addWidget(card);

    auto* fault = new Card(root);
    fault->setTitle(QStringLiteral("故障描述"));
    auto* desc = new QLabel(QStringLiteral("发动机启动困难，怠速抖动明显，仪表盘故障灯常亮。"), fault);
    desc->setWordWrap(true);
    desc->setProperty("fg", QStringLiteral("text2"));
    fault->body()->addWidget(desc);
    // FlowLayout is installed on a widget, so the tags get a plain one of their own inside the
    // card body.
    auto* tags = new QWidget(fault);
    auto* flow = new FlowLayout(tags, 6, 6);
    for (const char* t : {"发动机", "电气系统", "液压", "轮胎", "制动系统", "传动", "车身", "空调"})
        flow->addWidget(new Pill(QString::fromUtf8(t), ColorRole::Info, Pill::Kind::Tinted, tags));
    fault->body()->addWidget(tags);
    left->addWidget(fault);

    auto* empty = new Card(root);
    empty->body()->addWidget(new EmptyState(QStringLiteral("暂无工单"), QStringLiteral("inbox"), empty));
    left->addWidget(empty);

    Card::Style overviewStyle;
    // The style goes in through the constructor, so it has to be filled in before the card is
    // created.
    overviewStyle.overview = true;
    auto* overview = new Card(overviewStyle, root);
    overview->setTitle(QStringLiteral("本月概览"));
    auto* figures = new QLabel(QStringLiteral("报修 128 单 · 已完成 96 单 · 费用 ¥86,420.00"), overview);
    figures->setProperty("fg", QStringLiteral("text2"));
    overview->body()->addWidget(figures);
    left->addWidget(overview);
    // Takes up the spare height, so the cards stay together at the top and are not pulled apart.
    left->addStretch(1);

    // Right column: controls
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    columns->addLayout(right, 1);
    auto* controls = new Card(root);
    controls->setTitle(QStringLiteral("操作"));
    g.chips = new ChipRow({QStringLiteral("全部"), QStringLiteral("待审批"), QStringLiteral("已通过"),
                           QStringLiteral("已驳回"), QStringLiteral("维修中"), QStringLiteral("待验收"),
                           QStringLiteral("已完成")},
                          controls);
    g.chips->setAccessibleName(QStringLiteral("状态筛选"));
    // Counted from 0, so this selects 待审批 and leaves the first chip unselected.
    g.chips->setCurrentIndex(1);
    controls->body()->addWidget(g.chips);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new GradientButton(QStringLiteral("详情"), controls));
    // No variant property: this is the plain push button look, next to the gradient, outlined,
    // text and disabled ones.
    buttons->addWidget(new QPushButton(QStringLiteral("提交报价"), controls));
    auto* outlined = new QPushButton(QStringLiteral("取消"), controls);
    outlined->setProperty("variant", QStringLiteral("outlined"));
    buttons->addWidget(outlined);
    auto* text = new QPushButton(QStringLiteral("重置"), controls);
    text->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(text);
    auto* disabled = new QPushButton(QStringLiteral("已提交"), controls);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    controls->body()->addLayout(buttons);

    auto* form = new QFormLayout;
    form->setSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* descLabel = new QLabel(QStringLiteral("故障描述 *"), controls);
    auto* descEdit = new QLineEdit(controls);
    descEdit->setPlaceholderText(QStringLiteral("请描述故障现象"));
    // addRow() does not link a label passed in as a widget to its field, so the buddy is set by
    // hand. The accessible name below leaves out the asterisk the label shows.
    descLabel->setBuddy(descEdit);
    descEdit->setAccessibleName(QStringLiteral("故障描述"));
    form->addRow(descLabel, descEdit);
    auto* plateLabel = new QLabel(QStringLiteral("车辆"), controls);
    auto* plate = new QComboBox(controls);
    plate->addItems({QStringLiteral("蒙K·A1234"), QStringLiteral("蒙K·B5678")});
    plate->setAccessibleName(QStringLiteral("车辆"));
    plateLabel->setBuddy(plate);
    form->addRow(plateLabel, plate);
    auto* errLabel = new QLabel(QStringLiteral("报价金额"), controls);
    auto* errEdit = new QLineEdit(QStringLiteral("abc"), controls);
    // The error look comes from this property alone; no validator is attached, and "abc" merely
    // stands as an unsuitable amount.
    errEdit->setProperty("error", true);
    errEdit->setAccessibleName(QStringLiteral("报价金额"));
    form->addRow(errLabel, errEdit);
    controls->body()->addLayout(form);

    auto* checks = new QHBoxLayout;
    auto* urgent = new QCheckBox(QStringLiteral("加急"), controls);
    urgent->setChecked(true);
    checks->addWidget(urgent);
    checks->addWidget(new QCheckBox(QStringLiteral("需要拖车"), controls));
    auto* sw = new QCheckBox(QStringLiteral("自动刷新"), controls);
    // A switch is an ordinary QCheckBox with this property. One is shown on and the next one off.
    sw->setProperty("switch", true);
    sw->setChecked(true);
    checks->addWidget(sw);
    auto* sw2 = new QCheckBox(QStringLiteral("语音播报"), controls);
    sw2->setProperty("switch", true);
    checks->addWidget(sw2);
    auto* radio = new QRadioButton(QStringLiteral("内部维修"), controls);
    radio->setChecked(true);
    checks->addWidget(radio);
    checks->addStretch(1);
    controls->body()->addLayout(checks);
    auto* slider = new QSlider(Qt::Horizontal, controls);
    // QSlider runs from 0 to 99 by default and QProgressBar from 0 to 100, so 40 and the 60 below
    // both lie within range.
    slider->setValue(40);
    slider->setAccessibleName(QStringLiteral("评分"));
    controls->body()->addWidget(slider);
    auto* progress = new QProgressBar(controls);
    progress->setValue(60);
    progress->setAccessibleName(QStringLiteral("上传进度"));
    controls->body()->addWidget(progress);
    auto* divider = new QFrame(controls);
    divider->setFrameShape(QFrame::HLine);
    controls->body()->addWidget(divider);
    right->addWidget(controls);

    auto* states = new Card(root);
    states->setTitle(QStringLiteral("加载状态"));
    auto* stateRow = new QHBoxLayout;
    // Nothing is called on this view to change its state, so it stays as constructed, while the
    // one beside it is moved to the error state.
    auto* loading = new AsyncView(new QLabel(QStringLiteral("数据")), states);
    loading->setMinimumHeight(120);
    stateRow->addWidget(loading, 1);
    g.errorView = new AsyncView(new QLabel(QStringLiteral("数据")), states);
    g.errorView->setMinimumHeight(120);
    g.errorView->showError(QStringLiteral("加载失败: 网络连接超时"));
    stateRow->addWidget(g.errorView, 1);
    states->body()->addLayout(stateRow);
    right->addWidget(states);
    right->addStretch(1);

    // The window takes ownership of root here, and with it of all the widgets placed inside.
    g.window->setCentralWidget(root);
    g.window->show();
    // A helper cannot QVERIFY; a window never shown still fails the calling test.
    if (!QTest::qWaitForWindowExposed(g.window))
        QTest::qFail("the gallery window was never exposed", __FILE__, __LINE__);
    // qFail() records the failure but does not leave the function, so the caller gets all three
    // pointers set even then and can still delete the window.
    return g;
}
