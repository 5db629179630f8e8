/*
 * Shows the accent swatches and a preview card, and lets the user choose the accent. The store
 * holds the choice: a click sends the swatch's colour to the accent's notifier, the store's watch
 * then calls render(), and render() checks the button whose colour matches. The buttons' checked
 * state is therefore a mirror of the store and must not be used as a source. AccentSwatchButton
 * paints itself from that state, and the first swatch also installs the accessibility factory that
 * describes them.
 */
#include "features/camera/pages/appearance_page.h"

#include "navigation/router.h"
#include "core/spawn.h"
#include "features/camera/services/haptics.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/camera_card.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/scroll_column.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace appearancepage {
// The margins of 8 at the sides make up for the list's narrower margins, so headings line up with
// the swatches and the info box.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(cameraFont(parent, 13, 600));
    label->setProperty("fg", QStringLiteral("text2"));
    label->setContentsMargins(8, 0, 8, 0);
    return label;
}

// A swatch reads as a button named by its swatch, selected when it is the chosen one.
QAccessibleInterface* swatchFactory(const QString& className, QObject* object)
{
    // Qt offers a factory the class names of objects of all kinds, so others must get null, which
    // lets Qt go on to other factories. The name is compared as text: renaming the class without
    // changing this string would silently lose the swatch's accessible interface.
    if (className == QLatin1String("AccentSwatchButton") && object->isWidgetType())
        return selectableButtonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}
} // namespace appearancepage

using namespace appearancepage;

// ---- AccentSwatchButton ---------------------------------------------------------------------

AccentSwatchButton::AccentSwatchButton(const AccentSwatch& swatch, QWidget* parent)
    : QAbstractButton(parent), m_swatch(swatch)
{
    // The name carries the colour in upper-case hex, so 0xFF102030 gives "accentSwatchFF102030".
    setObjectName(QStringLiteral("accentSwatch%1").arg(QString::number(swatch.argb, 16).toUpper()));
    // A static local is initialised once per process, so the factory is installed with the first
    // swatch and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(swatchFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
    setText(swatch.name);
    setAccessibleName(swatch.name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize AccentSwatchButton::sizeHint() const
{
    const QFontMetrics fm(cameraFont(this, 11.5, 600));
    // Measured in the heavier weight of the chosen state, so choosing a swatch does not change its
    // size. The 7 is the gap between circle and name and must match the one used in paintEvent().
    return QSize(std::max(kCircle + 4, fm.horizontalAdvance(text()) + 4), kCircle + 7 + fm.height());
}

void AccentSwatchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const bool selected = isChecked();
    const QRectF circle((width() - kCircle) / 2.0, 0, kCircle, kCircle);
    p.setPen(Qt::NoPen);
    p.setBrush(m_swatch.color());
    p.drawEllipse(circle);
    // Keyboard focus draws the same ring at 30 % opacity, which keeps it apart from the chosen
    // swatch's full ring. A swatch that is both gets the full one.
    if (selected || hasFocus()) {
        QPen ring(selected ? scheme.onSurface : withAlphaF(scheme.onSurface, 0.3), 2.5);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving the path in by half of the 2.5 width keeps the
        // ring inside the circle and the top edge inside the widget.
        p.drawEllipse(circle.adjusted(1.25, 1.25, -1.25, -1.25));
    }
    if (selected)
        AppIcons::paint(p, QRectF(circle.center() - QPointF(12, 12), QSizeF(24, 24)), QStringLiteral("check"),
                        Qt::white);
    const QFont font = cameraFont(this, 11.5, selected ? 600 : QFont::Normal);
    p.setFont(font);
    p.setPen(selected ? scheme.onSurface : scheme.onSurfaceVariant);
    // The name starts 7 below the circle and takes the rest of the height, matching sizeHint().
    p.drawText(QRectF(0, kCircle + 7, width(), height() - kCircle - 7), Qt::AlignHCenter | Qt::AlignTop, text());
}

// ---- AppearancePage -------------------------------------------------------------------------

QString AppearancePage::previewLine() { return QStringLiteral("乌拉特中旗 · 海拔3850m · 多云 12℃"); }

AppearancePage::AppearancePage(const PageContext& context, QWidget* parent)
    : QWidget(parent), m_store(context.store)
{
    setObjectName(QStringLiteral("appearancePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("外观"), context.router, this));

    // 8 less at the sides: the preview card keeps 8 around its box for its shadow, the other
    // items take those 8 back themselves.
    ScrollColumn scrolling = pageScrollColumn(QStringLiteral("appearanceList"), 0, QMargins(8, 8, 8, 32));
    QWidget* list = scrolling.scroll->widget();
    QVBoxLayout* items = scrolling.column;

    items->addWidget(heading(QStringLiteral("主题色"), list));
    items->addSpacing(14);
    auto* swatches = new QWidget(list);
    swatches->setObjectName(QStringLiteral("accentSwatches"));
    auto* flow = new FlowLayout(swatches, 16, 16);
    flow->setContentsMargins(8, 0, 8, 0);
    for (const AccentSwatch& swatch : accentSwatches()) {
        auto* button = new AccentSwatchButton(swatch, swatches);
        // The colour is captured by value, so the handler does not depend on the loop's reference.
        connect(button, &QAbstractButton::clicked, this, [this, argb = swatch.argb] {
            // By the time clicked() arrives, Qt has already toggled the checkable button; clicking
            // the chosen swatch would leave it unchecked without the render() below.
            Haptics::select();
            // The button's own toggle is undone: the chosen state is the store's alone.
            render();
            // Nothing is checked here: the new swatch shows its ring once the store reports the
            // change through the watch set up at the end of the constructor.
            spawn(this, m_store->read(accentProvider).select(argb));
        });
        flow->addWidget(button);
        m_swatches << button;
    }
    items->addWidget(swatches);
    items->addSpacing(28);
    auto* info = new CameraInfoBox(
        QStringLiteral("只换界面配色。照片水印固定用公司金色，不跟着变 —— 水印是留证的东西，得跟 LOGO 一致。"), list);
    info->setObjectName(QStringLiteral("appearanceInfo"));
    auto* infoRow = new QVBoxLayout;
    infoRow->setContentsMargins(8, 0, 8, 0);
    infoRow->addWidget(info);
    items->addLayout(infoRow);
    items->addSpacing(24);
    items->addWidget(heading(QStringLiteral("预览"), list));
    // The wanted gap is 12, of which the card already keeps 8 around its own box.
    items->addSpacing(12 - 8);

    auto* card = new CameraCard(18, list);
    card->setObjectName(QStringLiteral("appearancePreview"));
    m_preview = card;
    auto* title = new QLabel(QStringLiteral("拍照 · 已保存"), card);
    title->setFont(cameraFont(card, 15, 600));
    card->body()->addWidget(title);
    card->body()->addSpacing(6);
    auto* line = new QLabel(previewLine(), card);
    line->setFont(cameraFont(card, 13));
    line->setProperty("fg", QStringLiteral("text2"));
    card->body()->addWidget(line);
    card->body()->addSpacing(16);
    m_primary = new QPushButton(QStringLiteral("主按钮"), card);
    m_primary->setObjectName(QStringLiteral("previewPrimary"));
    // The two preview buttons show colours; no click handler is connected to them here.
    m_primary->setCursor(Qt::PointingHandCursor);
    card->body()->addWidget(m_primary);
    card->body()->addSpacing(10);
    m_secondary = new QPushButton(QStringLiteral("次按钮"), card);
    m_secondary->setObjectName(QStringLiteral("previewSecondary"));
    m_secondary->setProperty("variant", QStringLiteral("outlined"));
    m_secondary->setProperty("fg", QStringLiteral("gold")); // the accent's primary here
    m_secondary->setCursor(Qt::PointingHandCursor);
    card->body()->addWidget(m_secondary);
    items->addWidget(card);
    items->addStretch(1);
    column->addWidget(scrolling.scroll, 1);

    // The watch covers later changes; the direct render() after it sets the first state, once all
    // swatches exist.
    m_store->watch(accentProvider, this, [this] { render(); });
    render();
}

void AppearancePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorSchemeOf(this).surfaceContainerLow);
}

void AppearancePage::render()
{
    const quint32 accent = m_store->read(accentProvider).state();
    // setChecked() does not emit clicked(), so this cannot start another selection. If the store's
    // accent matches none of the swatches, all of them end up unchecked.
    for (AccentSwatchButton* button : m_swatches)
        button->setChecked(button->swatch().argb == accent);
}

#include "moc_appearance_page.cpp"
