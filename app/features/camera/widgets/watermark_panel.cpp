/*
 * Builds a settings sheet once from the stored values, then writes each user edit back through the
 * settings notifier. Text goes through noteEdited, which enforces the character limit first; a
 * switch click stores a changed copy of the item set. Store changes come back through render,
 * which refreshes the switches and leaves the text field alone. Paragraph colours are set apart
 * from construction, by applyColors, when the sheet is shown or its palette or style changes.
 */
#include "features/camera/widgets/watermark_panel.h"

#include "theme/app_theme.h"
#include "features/camera/models/watermark.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/services/haptics.h"
#include "features/camera/theme/camera_theme.h"
#include "state/store.h"
#include "core/spawn.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {
// A font of `pixels` logical pixels, fractional sizes included.
QFont panelFont(const QWidget* widget, double pixels, int weight = QFont::Normal)
{
    return cameraFont(widget, pixels, weight);
}

// The first `max` characters of `text` (grapheme clusters: an emoji or a combined character
// is never split); the text itself when it is no longer.
QString firstNoteCharacters(const QString& text, int max, int* count = nullptr)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    // `end` trails the finder by one cluster, so the cut leaves out the cluster that went over.
    // With max 2 and "abc", the third boundary finds seen == 2 and end == 2, giving "ab".
    while (finder.toNextBoundary() >= 0) {
        if (seen == max) {
            // max + 1 only says that the text is longer than `max`; the real length is not
            // counted.
            if (count)
                *count = max + 1;
            return text.left(end);
        }
        ++seen;
        end = finder.position();
    }
    if (count)
        *count = seen;
    return text;
}

// A panelParagraph at `pixels` with line height 1.5.
QLabel* panelParagraph(const QString& text, double pixels, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // The line height needs rich text, so the text is escaped first; otherwise a < or & in it
    // would be read as markup.
    label->setText(QStringLiteral("<div style=\"line-height:150%\">%1</div>").arg(text.toHtmlEscaped()));
    label->setWordWrap(true);
    label->setFont(panelFont(label, pixels));
    label->setAccessibleName(text);
    return label;
}
} // namespace

// `store` is kept by reference and must outlive the panel.
WatermarkPanel::WatermarkPanel(Store& store, QWidget* parent)
    : BottomSheet(QString(), parent), m_store(store)
{
    setObjectName(QStringLiteral("watermarkPanel"));
    setTitle(QStringLiteral("水印"));
    setTopRadius(24);
    body()->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("水印"), panel());
    title->setFont(panelFont(title, 16, 600));
    header->addWidget(title, 1);
    auto* done = new QPushButton(QStringLiteral("完成"), panel());
    done->setObjectName(QStringLiteral("watermarkDone"));
    done->setProperty("variant", QStringLiteral("text"));
    done->setCursor(Qt::PointingHandCursor);
    connect(done, &QPushButton::clicked, this, [this] { dismiss(); });
    header->addWidget(done);
    body()->addLayout(header);
    body()->addSpacing(10);

    const WatermarkSettings& settings = m_store.read(watermarkSettingsProvider).state();
    auto* noteLabel = new QLabel(QStringLiteral("自定义文字"), panel());
    noteLabel->setFont(panelFont(noteLabel, 12.5));
    body()->addWidget(noteLabel);
    body()->addSpacing(4);
    m_note = new QLineEdit(panel());
    m_note->setObjectName(QStringLiteral("watermarkNote"));
    m_note->setAccessibleName(QStringLiteral("自定义文字"));
    m_note->setPlaceholderText(QStringLiteral("例：3号皮带机检修"));
    m_note->setText(settings.note);
    m_lastNote = m_note->text();
    noteLabel->setBuddy(m_note);
    // textEdited fires for user input only, so the setText calls inside noteEdited do not call it
    // again.
    connect(m_note, &QLineEdit::textEdited, this, &WatermarkPanel::noteEdited);
    connect(m_note, &QLineEdit::returnPressed, this, [this] {
        spawn(this, m_store.read(watermarkSettingsProvider).setNote(m_note->text()));
        m_note->clearFocus();
    });
    body()->addWidget(m_note);
    body()->addSpacing(8);

    m_notes.append(panelParagraph(QStringLiteral("下面几项自动取，拿不到就不印（水印是留证，不编数据）"), 12.5, panel()));
    body()->addWidget(m_notes.last());
    body()->addSpacing(6);

    addSwitch(QStringLiteral("时间"), &WatermarkItems::time);
    addSwitch(QStringLiteral("地点"), &WatermarkItems::place);
    addSwitch(QStringLiteral("海拔"), &WatermarkItems::altitude);
    addSwitch(QStringLiteral("天气"), &WatermarkItems::weather);
    body()->addSpacing(8);

    m_notes.append(panelParagraph(QStringLiteral("照片上固定带公司 LOGO 与金色水印条；改主题色不会改水印。"), 12, panel()));
    body()->addWidget(m_notes.last());

    m_store.watch(watermarkSettingsProvider, this, [this] { render(); });
    // The switches are created unchecked; this first call gives them the stored state.
    render();
}

QCheckBox* WatermarkPanel::addSwitch(const QString& label, bool WatermarkItems::*item)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    auto* text = new QLabel(label, panel());
    text->setFont(panelFont(text, 14.5));
    row->addWidget(text, 1);
    auto* box = new QCheckBox(panel());
    box->setProperty("switch", true);
    box->setAccessibleName(label);
    box->setObjectName(QStringLiteral("watermarkSwitch_") + label);
    text->setBuddy(box);
    row->addWidget(box);
    body()->addLayout(row);
    m_switches.append({item, box});
    // A user's toggle (not a re-render) changes only its own item.
    connect(box, &QCheckBox::clicked, this, [this, item](bool on) {
        Haptics::select();
        WatermarkSettingsNotifier& notifier = m_store.read(watermarkSettingsProvider);
        // Copied at click time, so the other three items keep their current stored values.
        WatermarkItems items = notifier.state().items;
        items.*item = on;
        spawn(this, notifier.setItems(items));
    });
    return box;
}

// Finds a switch by the label that addSwitch gave it as accessible name; null for an unknown
// label.
QCheckBox* WatermarkPanel::itemSwitch(const QString& label) const
{
    for (const auto& [item, box] : m_switches)
        if (box->accessibleName() == label)
            return box;
    return nullptr;
}

// The field already holds the new text here, while m_lastNote still holds the text before the
// edit.
void WatermarkPanel::noteEdited(const QString& text)
{
    int count = 0;
    const QString kept = firstNoteCharacters(text, kMaxNoteLength, &count);
    if (count > kMaxNoteLength) {
        // A note of exactly the limit refuses further input; anything else keeps the first
        // characters (a longer paste, an edit of a longer note stored before).
        int previous = 0;
        firstNoteCharacters(m_lastNote, kMaxNoteLength, &previous);
        const int at = m_note->cursorPosition();
        if (previous == kMaxNoteLength) {
            // The net growth in UTF-16 units tells how far to move the cursor back: in a full note
            // of 40 letters, typing one at position 10 gives at = 11 and inserted = 1, so the
            // cursor returns to 10. The clamp keeps the result inside the old note.
            const int inserted = int(text.size() - m_lastNote.size());
            m_note->setText(m_lastNote);
            m_note->setCursorPosition(std::clamp(at - inserted, 0, int(m_lastNote.size())));
        } else {
            m_note->setText(kept);
            // Pasting 5 letters at the end of 38 leaves the cursor at 43, beyond the 40 kept,
            // hence the min.
            m_note->setCursorPosition(std::min(at, int(kept.size())));
        }
    }
    // Read back from the field, so the stored note and the next comparison both use the text after
    // trimming.
    m_lastNote = m_note->text();
    spawn(this, m_store.read(watermarkSettingsProvider).setNote(m_lastNote));
}

void WatermarkPanel::render()
{
    // The note field is the user's while the panel is open; only the switches follow.
    const WatermarkItems& items = m_store.read(watermarkSettingsProvider).state().items;
    for (const auto& [item, box] : m_switches) {
        // setChecked does not emit clicked, so a refresh cannot write to the store; the blocker
        // also silences toggled for other listeners.
        const QSignalBlocker quiet(box);
        box->setChecked(items.*item);
    }
}

void WatermarkPanel::applyColors()
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor c = scheme.onSurfaceVariant;
    const QString css = QStringLiteral("color: rgba(%1, %2, %3, %4); background: transparent;")
                            .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    // Setting a style sheet makes Qt restyle the label even when the text is the same, so
    // unchanged labels are skipped.
    for (QLabel* label : m_notes)
        if (label->styleSheet() != css)
            label->setStyleSheet(css);
}

void WatermarkPanel::showEvent(QShowEvent* e)
{
    applyColors();
    BottomSheet::showEvent(e);
}

void WatermarkPanel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        applyColors();
    BottomSheet::changeEvent(e);
}

QCoro::Task<> showWatermarkPanel(QWidget* context, Store& store)
{
    co_await showOverlay(context, new WatermarkPanel(store));
}

#include "moc_watermark_panel.cpp"
