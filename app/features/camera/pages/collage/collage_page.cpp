/*
 * Runs the collage page: its controls, the tappable miniature and the coroutines that pick photos,
 * reopen an earlier collage and generate a new one. User actions change the page's items, layout
 * and texts, then call refresh(), which recomputes labels, button states and the miniature from
 * that state. rebuildPhotos() decodes the items in the background and refreshes again when the
 * pictures arrive. The miniature reports back through a callback given with each refresh; while
 * the page is busy the callback is empty and the slots disappear. Coroutines check a QPointer
 * after each wait before touching the page, since it may have been destroyed meanwhile.
 */
#include "features/camera/pages/collage/collage_page.h"
#include "features/camera/services/camera_services.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/pages/collage/photo_picker_page.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/collage_painter.h"
#include "features/camera/services/collage_save_flow.h"
#include "features/camera/services/collage_service.h"
#include "features/camera/services/haptics.h"
#include "features/camera/shell/floating_dock.h"
#include "features/camera/theme/camera_theme.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel* collageCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(13, QFont::DemiBold));
    label->setProperty("fg", QStringLiteral("text2"));
    return label;
}

QPushButton* collageTonalButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("tonal"));
    button->setMinimumHeight(36);
    return button;
}

QString collageFileName(const QString& path) { return QFileInfo(path).fileName(); }
} // namespace

// ---- cell slot ----

CollageCellSlot::CollageCellSlot(int index, QWidget* parent) : QAbstractButton(parent), m_index(index)
{
    setCursor(Qt::PointingHandCursor);
    // paintEvent() draws the focus ring itself, following the cell's own corner radius.
    setDrawsOwnFocusRing(this);
    // Starts hidden; the card's placeSlots() gives the slot its real state once its geometry is
    // known.
    setState(State::Idle);
}

// An Idle slot is hidden rather than disabled, so a tap there lands on the card beneath and opens
// the preview. The spoken name counts from one: index 0 is read as cell 1.
void CollageCellSlot::setState(State state)
{
    m_state = state;
    setVisible(state != State::Idle);
    setAccessibleName(state == State::Filled ? QStringLiteral("第 %1 格：换一张").arg(m_index + 1)
                                             : QStringLiteral("第 %1 格：添加照片").arg(m_index + 1));
    update();
}

void CollageCellSlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = colorSchemeOf(this).primary;
    if (m_state == State::NextEmpty) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaF(primary, 0.10));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.setPen(QPen(primary, 1.8, Qt::SolidLine, Qt::RoundCap));
        // The plus sign has 6-pixel arms around the centre, so it stays 12 pixels across whatever
        // the cell size.
        const QPointF c = QRectF(rect()).center();
        p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
        p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
    } else if (m_state == State::Filled) {
        // The small swap mark in the top-right corner.
        p.setPen(QPen(primary, 1.3, Qt::SolidLine, Qt::RoundCap));
        // The mark is drawn from a fixed offset to the right edge: in a slot 60 wide the origin is
        // x = 50 and the arrows span 50 to 57. The upper arrow points right, the lower one left,
        // each with half a head.
        const QPointF o(width() - 10, 3);
        p.drawLine(o + QPointF(0, 2.5), o + QPointF(7, 2.5));
        p.drawLine(o + QPointF(5, 0.5), o + QPointF(7, 2.5));
        p.drawLine(o + QPointF(7, 6.5), o + QPointF(0, 6.5));
        p.drawLine(o + QPointF(2, 8.5), o + QPointF(0, 6.5));
    }
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), m_radius, 2);
}

// ---- miniature ----

CollagePreviewCard::CollagePreviewCard(QWidget* parent) : QWidget(parent), Pressable(this)
{
    setObjectName(QStringLiteral("collagePreview"));
    setAccessibleName(QStringLiteral("拼图预览，点按放大"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets both Tab and a click reach the card, which keyPressEvent() needs in order
    // to open the preview from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setDrawsOwnFocusRing(this);
    setFixedWidth(kWidth);
}

QSize CollagePreviewCard::sizeHint() const
{
    // The height follows from the fixed width: an aspect of 0.75 gives 150 / 0.75 = 200. The floor
    // of 0.1 limits the height to 1500 and keeps the division away from zero.
    const double aspect = CollagePage::aspectOf(m_spec, m_logo);
    return QSize(kWidth, int(std::ceil(kWidth / std::max(0.1, aspect))));
}

void CollagePreviewCard::setContent(const CollageSpec& spec, const QImage& logo, int filled,
                                    std::function<void(int)> onCell)
{
    // Compared before the members are overwritten; afterwards the old layout and logo would be
    // lost.
    const bool reshaped = spec.layout != m_spec.layout || m_logo.isNull() != logo.isNull();
    m_spec = spec;
    m_logo = logo;
    m_filled = filled;
    m_onCell = std::move(onCell);
    // sizeHint() reads m_spec and m_logo, so both must hold the new content by now.
    const int height = sizeHint().height();
    if (height != this->height() || reshaped)
        setFixedHeight(height);
    // Called directly because a resize event comes only when the size changes; a new fill count or
    // callback at the same height must reach the slots too.
    placeSlots();
    update();
}

// Brings the slots in line with the layout, the fill count and the callback. Slots are added and
// removed at the end of the list, so a slot's index keeps matching its position and surviving
// slots keep their focus and connections.
void CollagePreviewCard::placeSlots()
{
    const int cells = collageLayoutCells(m_spec.layout);
    while (m_slots.size() > cells)
        delete m_slots.takeLast();
    while (m_slots.size() < cells) {
        auto* slot = new CollageCellSlot(int(m_slots.size()), this);
        // The lambda reads m_onCell at click time, so a slot made earlier uses the callback from
        // the latest setContent().
        connect(slot, &QAbstractButton::clicked, this, [this, slot] {
            if (m_onCell)
                m_onCell(slot->index());
        });
        m_slots.append(slot);
    }
    const CollageLayoutResult laid = layoutCollage(QSizeF(size()), m_spec, m_logo);
    for (int i = 0; i < m_slots.size(); ++i) {
        CollageCellSlot* slot = m_slots[i];
        // The aligned rectangle is the smallest whole-pixel one that contains the cell, so the tap
        // area covers fractional edges as well.
        if (i < laid.cells.size())
            slot->setGeometry(laid.cells[i].toAlignedRect());
        slot->setRadius(collage::kCellRadius * width());
        if (!m_onCell)
            slot->setState(CollageCellSlot::State::Idle);
        else
            slot->setState(i < m_filled    ? CollageCellSlot::State::Filled
                           : i == m_filled ? CollageCellSlot::State::NextEmpty
                                           : CollageCellSlot::State::Idle);
    }
}

void CollagePreviewCard::resizeEvent(QResizeEvent*) { placeSlots(); }

void CollagePreviewCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The rounded clip applies to the collage alone; restoring the painter keeps it from cutting
    // into the border and focus ring drawn below.
    p.save();
    p.setClipPath(clip);
    // Uses the same size, spec and logo that placeSlots() passes to layoutCollage(); if the two
    // differed, the slots could drift off the painted cells.
    paintCollage(p, QSizeF(size()), m_spec, m_logo);
    p.restore();
    const QColor side = scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground;
    p.setPen(QPen(side, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on whole pixels inside the widget instead of half
    // outside it.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), kRadius);
}

void CollagePreviewCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Q_EMIT previewRequested();
    else
        QWidget::keyPressEvent(event);
}

// A visible slot is a button and consumes its own left click, so this sees taps on the rest of the
// card. Releasing outside the card cancels the tap.
void CollagePreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT previewRequested();
}

// ---- page ----

QWidget* collagePage(const PageContext& context) { return new CollagePage(context); }

QColor CollagePage::errorColour()
{
    return QColor::fromRgba(kCameraRedArgb);
}

CollagePage::CollagePage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("collagePage"));
    // The default picker captures its own copy of the context, so it does not depend on the page's
    // members. setPicker() replaces it.
    m_picker = [ctx](int max, QList<AlbumSource> sources) { return PhotoPickerPage::show(ctx, max, sources); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("拼图汇报"), ctx.router, this));
    // The bottom margin adds the dock's reserved space, so the last controls can be scrolled clear
    // of it.
    ScrollColumn scrolling =
        pageScrollColumn(QStringLiteral("collageContent"), 10, QMargins(16, 12, 16, FloatingDock::reservedSpaceOf(this) + 12));
    QScrollArea* scroll = scrolling.scroll;
    QWidget* content = scroll->widget();
    QVBoxLayout* column = scrolling.column;

    // The miniature and its column.
    auto* top = new QHBoxLayout();
    top->setSpacing(14);
    m_preview = new CollagePreviewCard(content);
    connect(m_preview, &CollagePreviewCard::previewRequested, this, &CollagePage::openFullPreview);
    top->addWidget(m_preview, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout();
    side->setSpacing(8);
    m_stateLine = new QLabel(content);
    m_stateLine->setObjectName(QStringLiteral("collageState"));
    m_stateLine->setFont(appFont(13));
    side->addWidget(m_stateLine);
    m_pickButton = collageTonalButton(QStringLiteral("选择照片"), QStringLiteral("collagePick"), content);
    connect(m_pickButton, &QPushButton::clicked, this, [this] { spawn(this, pick()); });
    side->addWidget(m_pickButton);
    m_openButton = collageTonalButton(QStringLiteral("编辑已拼好的图"), QStringLiteral("collageOpen"), content);
    connect(m_openButton, &QPushButton::clicked, this, [this] { spawn(this, openExisting()); });
    side->addWidget(m_openButton);
    m_hint = new QLabel(content);
    m_hint->setObjectName(QStringLiteral("collageHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(cameraFont(this, 11.5));
    side->addWidget(m_hint);
    m_newButton = new QPushButton(QStringLiteral("新建一张"), content);
    m_newButton->setObjectName(QStringLiteral("collageNew"));
    m_newButton->setProperty("variant", QStringLiteral("text"));
    m_newButton->setFont(appFont(12));
    connect(m_newButton, &QPushButton::clicked, this, &CollagePage::stopEditing);
    side->addWidget(m_newButton, 0, Qt::AlignLeft);
    side->addStretch(1);
    top->addLayout(side, 1);
    column->addLayout(top);

    column->addWidget(collageCaption(QStringLiteral("版式"), content));
    QStringList labels;
    for (CollageLayout layout : collageLayouts())
        labels << collageLayoutLabel(layout);
    m_chips = new ChipRow(labels, content);
    m_chips->setObjectName(QStringLiteral("collageLayouts"));
    m_chips->setAccessibleName(QStringLiteral("版式"));
    // Set before the signal is connected, so the initial selection cannot call setLayout() while
    // the fields that refresh() reads are still uncreated.
    m_chips->setCurrentIndex(int(collageLayouts().indexOf(m_layout)));
    connect(m_chips, &ChipRow::currentChanged, this, [this](int index) {
        if (index >= 0 && index < collageLayouts().size())
            setLayout(collageLayouts()[index]);
    });
    column->addWidget(m_chips);

    column->addWidget(collageCaption(QStringLiteral("标题"), content));
    m_title = new QLineEdit(content);
    m_title->setObjectName(QStringLiteral("collageTitle"));
    m_title->setAccessibleName(QStringLiteral("标题"));
    m_title->setPlaceholderText(QStringLiteral("例：3号皮带机检修情况"));
    m_title->setMaxLength(kTitleMax);
    column->addWidget(m_title);

    column->addWidget(collageCaption(QStringLiteral("汇报人"), content));
    m_reporter = new QLineEdit(content);
    m_reporter->setObjectName(QStringLiteral("collageReporter"));
    m_reporter->setAccessibleName(QStringLiteral("汇报人"));
    m_reporter->setPlaceholderText(QStringLiteral("姓名"));
    m_reporter->setMaxLength(kReporterMax);
    column->addWidget(m_reporter);

    column->addWidget(collageCaption(QStringLiteral("文字说明"), content));
    auto* noteHint = new QLabel(QStringLiteral("✎ 印在照片下面 · 可写多行"), content);
    noteHint->setFont(appFont(12));
    noteHint->setProperty("fg", QStringLiteral("text2"));
    column->addWidget(noteHint);
    m_note = new QPlainTextEdit(content);
    m_note->setObjectName(QStringLiteral("collageNote"));
    m_note->setAccessibleName(QStringLiteral("文字说明"));
    m_note->setPlaceholderText(
        QStringLiteral("例：今日巡检发现 3 号皮带机托辊异响，已停机更换两只托辊，试车 20 分钟正常。"));
    m_note->setTabChangesFocus(true);
    const int lineHeight = m_note->fontMetrics().lineSpacing();
    // Room for four lines until the first text change, when the handler below takes over the
    // height.
    m_note->setMinimumHeight(lineHeight * 4 + 20);
    column->addWidget(m_note);
    m_noteCounter = new QLabel(content);
    m_noteCounter->setObjectName(QStringLiteral("collageNoteCounter"));
    m_noteCounter->setFont(appFont(12));
    m_noteCounter->setProperty("fg", QStringLiteral("text2"));
    column->addWidget(m_noteCounter, 0, Qt::AlignRight);

    m_generateButton = new QPushButton(content);
    m_generateButton->setObjectName(QStringLiteral("collageGenerate"));
    m_generateButton->setProperty("variant", QStringLiteral("primary"));
    m_generateButton->setMinimumHeight(46);
    connect(m_generateButton, &QPushButton::clicked, this, [this] { spawn(this, generate()); });
    column->addWidget(m_generateButton);

    m_footer = new QLabel(content);
    m_footer->setObjectName(QStringLiteral("collageFooter"));
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setWordWrap(true);
    m_footer->setFont(appFont(12));
    m_footer->setProperty("fg", QStringLiteral("text2"));
    column->addWidget(m_footer);
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    connect(m_title, &QLineEdit::textChanged, this, &CollagePage::refresh);
    connect(m_reporter, &QLineEdit::textChanged, this, &CollagePage::refresh);
    // Applies the length limit, which QPlainTextEdit does not offer itself, then fits the height
    // to the text and refreshes the page.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text.size() > kNoteMax) {
            // Keeps the first characters, as a field with a limit does.
            QSignalBlocker block(m_note);
            m_note->setPlainText(text.left(kNoteMax));
            m_note->moveCursor(QTextCursor::End);
        }
        // For a plain text edit the document height is counted in lines, not pixels. With a line
        // spacing of 18, six lines give 18 * 6 + 20 = 128, and anything up to four lines gives 92.
        const int lines = int(m_note->document()->size().height());
        m_note->setFixedHeight(std::max(m_note->fontMetrics().lineSpacing() * std::max(4, lines) + 20,
                                        m_note->minimumSizeHint().height()));
        refresh();
    });

    // Prefills the reporter with the signed-in user's name; without a store, a user or a name the
    // field stays empty for typing.
    if (ctx.store) {
        const auto& user = ctx.store->read(authProvider).state().user;
        if (user && !user->name.isEmpty())
            m_reporter->setText(user->name);
    }
    // Fills in the labels and button texts that were created empty, also when no name was set
    // above to trigger a refresh.
    refresh();
    spawn(this, boot());
}

// Clears the flag that the stillShown callback in generate() looks at, so a save still running
// learns that the page has gone.
CollagePage::~CollagePage() { *m_alive = false; }

QCoro::Task<void> CollagePage::boot()
{
    // Setting the logo repaints nothing by itself; the refresh at the end of rebuildPhotos()
    // carries it to the miniature.
    m_logo = CameraServices::of(m_ctx.store->appContext()).logos().colour();
    co_await rebuildPhotos();
}

double CollagePage::aspectOf(const CollageSpec& spec, const QImage& logo)
{
    const QSizeF size = CollageService::sizeFor(spec, logo, 1000);
    // A size of 1000 by 1250 gives 0.8. A height of zero falls back to a square instead of
    // dividing by zero.
    return size.height() > 0 ? size.width() / size.height() : 1.0;
}

// Returns the position of the first video, or -1 when the items are all photos. refresh() uses it
// to choose the wording, generate() to choose between image and video output.
int CollagePage::videoIndex() const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].isVideo())
            return i;
    return -1;
}

CollageSpec CollagePage::currentSpec() const
{
    CollageSpec spec;
    spec.layout = m_layout;
    spec.title = m_title->text();
    spec.reporter = m_reporter->text();
    spec.note = m_note->toPlainText();
    const int cells = collageLayoutCells(m_layout);
    // Right after a layout change or a new pick, the decoded pictures may not match the number of
    // cells. Four pictures for a six-cell layout are replaced by six null images until the new
    // decode arrives.
    spec.images = m_photos.size() == cells ? m_photos : QList<QImage>(cells);
    return spec;
}

// Decodes the current items and swaps the result in. Calls may overlap, so each takes a number and
// the latest one wins: if round 2 starts while round 1 is decoding, round 1 finds the counter at 2
// and drops its pictures.
QCoro::Task<void> CollagePage::rebuildPhotos()
{
    QPointer<CollagePage> self(this);
    const int round = ++m_decodeRound;
    QList<QImage> decoded = co_await CollageService::decodeFor(m_layout, m_items, kPreviewDecodeWidth);
    // The pointer is tested first, because m_decodeRound belongs to the page and cannot be read
    // once the page is gone.
    if (!self || round != m_decodeRound)
        co_return; // the decoded images go with this frame
    // The old pictures are held aside while refresh() hands the new ones to the miniature.
    QList<QImage> old = std::exchange(m_photos, std::move(decoded));
    refresh();
    // The old pictures go once the miniature has been painted with the new ones.
    QTimer::singleShot(0, this, [old = std::move(old)] {});
}

// Derives everything visible from the page's state. Call it after changing the items, layout, busy
// flag or edited file, none of which update the widgets by themselves.
void CollagePage::refresh()
{
    const int cells = collageLayoutCells(m_layout);
    const int missingCells = missing();
    const bool hasVideo = videoIndex() >= 0;
    const ColorScheme scheme = colorSchemeOf(this);
    const QString muted = scheme.onSurfaceVariant.name();
    const QString primary = scheme.primary.name();

    if (missingCells <= 0) {
        m_stateLine->setText(QStringLiteral("已选 %1 张").arg(m_items.size()));
        m_stateLine->setStyleSheet(QStringLiteral("color: %1;").arg(primary));
    } else {
        m_stateLine->setText(QStringLiteral("还差 %1 张（%2）").arg(missingCells).arg(collageLayoutLabel(m_layout)));
        m_stateLine->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
    }
    m_pickButton->setText(m_items.isEmpty() ? QStringLiteral("选择照片") : QStringLiteral("重选"));
    if (m_editing) {
        m_hint->setText(QStringLiteral("正在编辑 %1，生成会覆盖它").arg(collageFileName(*m_editing)));
        m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(primary));
    } else {
        m_hint->setText(hasVideo ? QStringLiteral("视频只能取第一帧（拼图是静态图）") : QStringLiteral("点左边的预览可放大"));
        m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
    }
    m_newButton->setVisible(m_editing.has_value());

    m_pickButton->setEnabled(!m_busy);
    m_openButton->setEnabled(!m_busy);
    m_newButton->setEnabled(!m_busy);
    // Generating needs every cell to have an item; generate() repeats the same test for callers
    // that do not come through the button.
    m_generateButton->setEnabled(!m_busy && missingCells <= 0);
    m_generateButton->setText(m_busy     ? QStringLiteral("正在生成…")
                              : hasVideo ? QStringLiteral("✓ 生成视频并保存")
                                         : QStringLiteral("✓ 生成并保存"));
    m_generateButton->setAccessibleName(m_busy     ? QStringLiteral("正在生成…")
                                        : hasVideo ? QStringLiteral("生成视频并保存")
                                                   : QStringLiteral("生成并保存"));
    m_footer->setText(hasVideo ? videoFooter() : imageFooter());
    m_noteCounter->setText(QStringLiteral("%1/%2").arg(m_note->toPlainText().size()).arg(kNoteMax));

    std::function<void(int)> onCell;
    // While a job runs the callback stays empty, which makes the miniature hide its slots.
    if (!m_busy)
        onCell = [this](int index) { spawn(this, tapCell(index)); };
    const qsizetype slotsBefore = m_preview->slots().size();
    m_preview->setContent(currentSpec(), m_logo, int(std::min<qsizetype>(m_items.size(), cells)), onCell);
    // New slots join the end of the focus chain, so the order is rebuilt when their number
    // changes. Refreshes caused by typing usually skip this.
    if (m_preview->slots().size() != slotsBefore) {
        // Keyboard order: the cells, then the buttons beside them.
        QList<QWidget*> order{m_preview};
        for (CollageCellSlot* slot : m_preview->slots())
            order << slot;
        order << m_pickButton << m_openButton << m_newButton;
        for (int i = 0; i < m_chips->labels().size(); ++i)
            order << m_chips->chip(i);
        order << m_title << m_reporter << m_note << m_generateButton;
        // setTabOrder() links one pair at a time, so the chain must be built from front to back.
        for (int i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void CollagePage::setLayout(CollageLayout layout)
{
    // Also ends the round trip through the chips: setCurrentIndex() below may signal a change that
    // calls back here, and m_layout already holds the new value by then.
    if (layout == m_layout)
        return;
    Haptics::select();
    m_layout = layout;
    const int cells = collageLayoutCells(layout);
    // Surplus items are dropped from the end: going from six cells to four loses the last two, and
    // switching back does not restore them.
    while (m_items.size() > cells)
        m_items.removeLast();
    m_chips->setCurrentIndex(int(collageLayouts().indexOf(layout)));
    // Shows the new layout at once; the pictures follow when the decode finishes.
    refresh();
    spawn(this, rebuildPhotos());
}

// Replaces the whole selection with a new one, up to the number of cells in the layout. No result
// from the picker leaves the current items alone.
QCoro::Task<void> CollagePage::pick()
{
    if (m_busy)
        co_return;
    Haptics::select();
    QPointer<CollagePage> self(this);
    const auto chosen = co_await m_picker(collageLayoutCells(m_layout), PhotoPickerPage::defaultSources());
    if (!self || !chosen)
        co_return;
    m_items = *chosen;
    refresh();
    co_await rebuildPhotos();
}

// Picks one item for one cell, replacing what is there or filling the next empty cell. A dismissed
// picker or an empty choice changes nothing.
QCoro::Task<void> CollagePage::tapCell(int index)
{
    if (m_busy)
        co_return;
    Haptics::select();
    QPointer<CollagePage> self(this);
    const auto chosen = co_await m_picker(1, PhotoPickerPage::defaultSources());
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // With two items, index 1 replaces the second, index 2 appends a third and index 3 is ignored,
    // so the list has no gaps. The size is read after the wait, when the list may have changed.
    if (index < m_items.size())
        m_items[index] = chosen->first();
    else if (index == m_items.size())
        m_items.append(chosen->first());
    refresh();
    co_await rebuildPhotos();
}

// Reopens a saved collage from its draft. The page's state is left untouched until the draft has
// been read and the items are ready, so a cancelled pick or an absent draft keeps the current
// work.
QCoro::Task<void> CollagePage::openExisting()
{
    if (m_busy)
        co_return;
    Haptics::select();
    QPointer<CollagePage> self(this);
    const QList<AlbumSource> collages{AlbumSource::Collages};
    const auto chosen = co_await m_picker(1, collages);
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    const QString file = chosen->first().file();
    const std::optional<CollageDraft> draft = CollageService::readDraft(file);
    if (!draft) {
        toast(noDraftText(), false, true);
        co_return;
    }
    QList<MediaItem> items;
    for (const QString& path : draft->sources) {
        // Empty paths are skipped, so later items move up to earlier cells.
        if (path.isEmpty())
            continue;
        // The draft lists plain paths, so the kind is taken from the ending, in any letter case:
        // "A.MP4" counts as a video.
        const QString lower = path.toLower();
        const bool video = lower.endsWith(QStringLiteral(".mp4")) || lower.endsWith(QStringLiteral(".mov"));
        // A file that is gone still takes its cell, which then shows no photo.
        items.append(MediaItem(path, video, QFileInfo(path).lastModified()));
    }
    items = co_await CameraServices::of(m_ctx.store->appContext()).captureFlow().enrichVideos(items);
    if (!self)
        co_return;
    // From here generate() hands this file to the save flow as the collage being edited.
    m_editing = file;
    m_layout = draft->layout;
    // m_layout must be set first. Otherwise a change signal from the chips would run setLayout(),
    // which trims the items and starts a decode of its own.
    m_chips->setCurrentIndex(int(collageLayouts().indexOf(m_layout)));
    // Each text change triggers a refresh with the old items still in place; the explicit refresh
    // after m_items is assigned brings everything together.
    m_title->setText(draft->title);
    m_reporter->setText(draft->reporter);
    m_note->setPlainText(draft->note);
    m_items = items;
    refresh();
    co_await rebuildPhotos();
    if (self)
        toast(openedText(), false, false);
}

// Goes back to a blank collage, dropping the edited file, items, title and note. The layout and
// the reporter's name are kept for the next one.
void CollagePage::stopEditing()
{
    Haptics::select();
    m_editing.reset();
    m_items.clear();
    m_title->clear();
    m_note->clear();
    ++m_decodeRound; // a decode under way is for the items just dropped
    m_photos.clear();
    refresh();
}

// Hands a snapshot of the page to the save flow and shows the notice it returns. The busy flag is
// set before the first wait, so a second call returns at once.
QCoro::Task<void> CollagePage::generate()
{
    if (m_busy || missing() > 0)
        co_return;
    QPointer<CollagePage> self(this);
    m_busy = true;
    refresh();
    // The job copies the texts and items because the fields stay editable during the save; later
    // typing does not reach the running job.
    CollageJob job;
    job.layout = m_layout;
    job.title = m_title->text();
    job.reporter = m_reporter->text();
    job.note = m_note->toPlainText();
    job.items = m_items;
    job.editing = m_editing;
    // Captures a weak pointer to the flag instead of the page, so the callback can still be called
    // after the page is destroyed: lock() then yields nothing and the answer is false.
    const std::function<bool()> stillShown = [alive = std::weak_ptr<bool>(m_alive)] {
        const auto held = alive.lock();
        return held && *held;
    };
    AppContext* app = &m_ctx.store->appContext();
    const int video = videoIndex();
    std::optional<CollageNotice> notice;
    try {
        notice = video < 0 ? co_await CollageSaveFlow::generateImage(app, job, stillShown)
                           : co_await CollageSaveFlow::generateVideo(app, job, video, stillShown);
    } catch (...) {
        // Without this reset an exception would leave the buttons disabled and the slots hidden.
        // The exception then goes on to the caller.
        if (self) {
            m_busy = false;
            refresh();
        }
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
    // An empty result means there is nothing to tell the user.
    if (notice)
        toast(notice->text, notice->showsAction, notice->error);
}

void CollagePage::openFullPreview()
{
    Haptics::select();
    const CollageSpec spec = currentSpec();
    auto* dialog = new ModalDialog();
    dialog->setTitle(QStringLiteral("拼图预览"));
    const QSize screen = window() ? window()->size() : QSize(800, 600);
    const double aspect = aspectOf(spec, m_logo);
    // Fits the collage to the width first, then to the height. In an 800 by 600 window with an
    // aspect of 0.75, the width is 520 and the height 693; that exceeds 504, so the result is 378
    // by 504.
    int w = std::min(screen.width() - 64, 520);
    int h = int(w / std::max(0.1, aspect));
    if (h > screen.height() - 96) {
        h = screen.height() - 96;
        w = int(h * aspect);
    }
    const qreal dpr = devicePixelRatioF();
    // The image has device pixels but is painted in logical units: at a ratio of 2, a 378 by 504
    // preview gets 756 by 1008 pixels and stays sharp.
    QImage image(QSize(w, h) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintCollage(p, QSizeF(w, h), spec, m_logo);
    }
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("collageFullPreview"));
    label->setAccessibleName(QStringLiteral("拼图预览"));
    label->setPixmap(QPixmap::fromImage(image));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: black;"));
    dialog->body()->addWidget(label);
    dialog->setMaximumPanelWidth(w + 64);
    spawn(this, showOverlay(this, dialog));
}

void CollagePage::toast(const QString& text, bool action, bool error)
{
    const ColorScheme scheme = colorSchemeOf(this);
    SnackBarOptions options;
    if (error) {
        options.background = PaletteColor(errorColour());
        options.textColor = PaletteColor(QColor(Qt::white));
    } else {
        // Falls back to the plain surface colours, swapped, when the scheme has no valid inverse
        // pair.
        options.background = PaletteColor(scheme.inverseSurface.isValid() ? scheme.inverseSurface : scheme.onSurface);
        options.textColor = PaletteColor(scheme.onInverseSurface.isValid() ? scheme.onInverseSurface : scheme.surface);
    }
    if (action) {
        options.actionText = CollageSaveFlow::actionText();
        // The action may be tapped after the page has gone, so it holds a guarded pointer to the
        // router and nothing of the page.
        QPointer<Router> router = m_ctx.router;
        options.onAction = [router] {
            if (router)
                router->go(QStringLiteral("/camera/photos"));
        };
        // A message with an action waits for the user, so that it does not vanish before the
        // button can be tapped.
        options.staysUntilDismissed = true;
    }
    showSnackBar(this, text, options);
}

#include "moc_collage_page.cpp"
