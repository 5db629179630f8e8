/*
 * Builds the shared parts of a vehicle application form and holds their state until a page submits
 * it. The sections widget lays out choice fields, date and time buttons, text fields and a photo
 * row, and keeps the dates, times, photo references and a count of running uploads as members.
 * Pickers and uploads are coroutines: they wait for the user or the service, check that the widget
 * still exists, change a member, then redraw the part that shows it. Schedule rules do not run
 * while the user picks; they run when the error methods are called, and those return a message
 * instead of showing it.
 */
#include "pages/machinery/machinery_form_parts.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/repair_provider.h"
#include "services/local_media_store.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "widgets/failed_uploads.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/section_header.h"
#include "widgets/ui/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>

const QList<MachineryChoice>& machineryApplicationTypes()
{
    // Built once on the first call, so the returned reference stays valid for later callers. Each
    // entry is code first, then label; the constructor below preselects "short_term" by its code,
    // so the two must stay in step.
    static const QList<MachineryChoice> list{{QStringLiteral("short_term"), QStringLiteral("短期用车")},
                                             {QStringLiteral("long_term"), QStringLiteral("长期用车")}};
    return list;
}

const QList<MachineryChoice>& machineryUrgencies()
{
    // The code "normal" is also compared in machineryScheduleError, where it alone brings in the
    // lead-time rule. Renaming it here only would switch that rule off without any error.
    static const QList<MachineryChoice> list{{QStringLiteral("normal"), QStringLiteral("普通")},
                                             {QStringLiteral("urgent"), QStringLiteral("加急")},
                                             {QStringLiteral("emergency"), QStringLiteral("紧急")}};
    return list;
}

const QList<MachineryChoice>& machineryFeeProviders()
{
    // "party_b" is compared by its code in missingPartyB and in the sections' constructor, which
    // shows the company field for it.
    static const QList<MachineryChoice> list{{QStringLiteral("party_a"), QStringLiteral("甲供")},
                                             {QStringLiteral("party_b"), QStringLiteral("乙供")}};
    return list;
}

QString machineryFieldIcon(const QString& label)
{
    // The order matters when a label holds two of the words, since the first match wins. "作业用途 *"
    // contains "用途" and gives "assignment"; "备注" contains none and falls through to "edit", so the
    // result is never empty.
    static const std::pair<const char16_t*, const char*> words[] = {
        {u"部门", "business"},   {u"姓名", "badge"},   {u"电话", "phone"},   {u"用途", "assignment"},
        {u"地点", "location_on"}, {u"海拔", "terrain"}, {u"交底", "menu_book"}, {u"编号", "directions_car"}};
    for (const auto& [word, icon] : words)
        if (label.contains(QString::fromUtf16(word)))
            return QLatin1String(icon);
    return QStringLiteral("edit");
}

QString machineryDateText(QDate date)
{
    // Month and day are padded to two digits in base 10, so 7 March 2025 gives "2025-03-07". The
    // year is written without padding.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString machineryScheduleText(QDate date, QTime time)
{
    return machineryDateText(date) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
}

std::optional<QString> machineryScheduleError(QDate startDate, QTime startTime, QDate endDate, QTime endTime,
                                              const QString& urgency, const QDateTime& now)
{
    // The moment check below would refuse these dates too; testing the dates first gives the
    // message that names them.
    if (startDate > endDate)
        return QStringLiteral("开始日期不能晚于结束日期");
    const QDateTime start(startDate, startTime);
    // An inverted span on one day would reach the overlap rule and the settlement as it is.
    if (QDateTime(endDate, endTime) <= start)
        return QStringLiteral("结束时间必须晚于开始时间");
    // Any code but "normal" ends the checks here, and that includes the empty code of a field with
    // nothing chosen.
    if (urgency != u"normal")
        return std::nullopt;
    const QDate today = now.date();
    // Midnight at the start of tomorrow is the first accepted moment. With now at 7 March 19:59, a
    // start on 7 March 23:00 is refused and one on 8 March 00:00 passes.
    if (start < QDateTime(today.addDays(1), QTime(0, 0)))
        return QStringLiteral("普通用车请提前一天申请；当天用车请选择加急/紧急");
    // The hour test holds from 20:00 up to midnight. With now at 7 March 20:00, a start on 8 March
    // 23:00 is refused and 9 March 00:00 is the earliest that passes.
    if (now.time().hour() >= 20 && start < QDateTime(today.addDays(2), QTime(0, 0)))
        return QStringLiteral("普通用车申请截止前一天 20:00，请改约后天或选择加急");
    return std::nullopt;
}

MachineryFormFrame machineryFormFrame(QWidget* page, Router* router, const QString& scrollName)
{
    // The layout is installed on the page itself, so the page must not have one already. The
    // widgets made here hang below the page in the parent tree, which deletes them; the returned
    // frame only borrows its pointers.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MachineryFormFrame frame;
    frame.bar = new AppBar(QStringLiteral("用车申请"), router, page);
    outer->addWidget(frame.bar);

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(scrollName);
    // Lets the body follow the width of the viewport and grow with its content; without it the
    // body would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    frame.body = new QWidget(scroll);
    frame.body->setProperty("transparentViewport", true);
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(16, 12, 16, 24);
    frame.column->setSpacing(12);
    // QScrollArea needs the body's layout to exist before the body is handed over, so this comes
    // after the column is made.
    scroll->setWidget(frame.body);
    // The stretch of 1 gives the scroll area the height left under the bar.
    outer->addWidget(scroll, 1);
    return frame;
}

FilledActionButton* machinerySubmitButton(QWidget* parent)
{
    // Only the look is set here. The caller places the button in a layout and connects its click.
    auto* submit = new FilledActionButton(QStringLiteral("提交申请"), ColorRole::Gold, 48, parent);
    submit->setObjectName(QStringLiteral("submitButton"));
    submit->setLeadingIcon(QStringLiteral("send"));
    submit->setSpinningText(QStringLiteral("提交中..."));
    submit->setTextColor(ColorRole::Bg);
    return submit;
}

QStringList fleetVehicleTypes(Store& store)
{
    const auto& fleet = store.read(vehicleListProvider);
    QStringList types;
    // Must come before value() is read. A fleet that carries an error counts as no types even if
    // it also holds a value.
    if (!fleet.hasValue() || fleet.hasError())
        return types;
    // Blank types are skipped and repeats dropped, so "b", "", "a", "b" leaves "b", "a" before the
    // sort.
    for (const Vehicle& v : fleet.value())
        if (!v.vehicleType.isEmpty() && !types.contains(v.vehicleType))
            types << v.vehicleType;
    // Plain code-unit order, as the server's own lists compare.
    std::sort(types.begin(), types.end(), [](const QString& a, const QString& b) {
        // The comparison does not depend on the locale, and capitals come before small letters:
        // "B" sorts ahead of "a".
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    return types;
}

// ---- MachineryTextField ---------------------------------------------------------------------

namespace {
// Room for the 20 pixel icon and a gap of 10. The constructor uses it as text margin and
// paintEvent as label offset, so both move together when it changes.
constexpr int kFieldIconSpace = 30;
// Top margin that pushes the typed text down, leaving the strip where paintEvent draws the label.
constexpr int kFieldLabelSpace = 18;
// With the Fixed vertical policy set in the constructor, this hint becomes the real height of the
// field.
constexpr int kFieldHeight = 60;

// Takes the label by value because it shortens its own copy. "作业用途 *" becomes "作业用途", so a screen
// reader does not speak the star; a label without the ending comes back unchanged.
QString accessibleLabel(QString label)
{
    if (label.endsWith(QLatin1String(" *")))
        label.chop(2);
    return label;
}
} // namespace

MachineryTextField::MachineryTextField(const QString& label, const QString& hint, bool withIcon, QWidget* parent)
    : QLineEdit(parent), m_label(label), m_icon(withIcon ? machineryFieldIcon(label) : QString())
{
    setAccessibleName(accessibleLabel(label));
    setPlaceholderText(hint);
    setFont(appFont(15));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QLineEdit keeps its text and hint out of these margins, and paintEvent fills them with icon
    // and label. m_icon is empty exactly when withIcon is false, because machineryFieldIcon always
    // names an icon.
    setTextMargins(m_icon.isEmpty() ? 0 : kFieldIconSpace, kFieldLabelSpace, 0, 0);
}

QSize MachineryTextField::sizeHint() const
{
    return {QLineEdit::sizeHint().width(), kFieldHeight};
}

QSize MachineryTextField::minimumSizeHint() const
{
    return {QLineEdit::minimumSizeHint().width(), kFieldHeight};
}

void MachineryTextField::paintEvent(QPaintEvent* event)
{
    // The base class draws background, frame and text first; drawn later, it would cover the icon
    // and label. It also has to finish before the painter below opens, as a widget takes one
    // active painter at a time.
    QLineEdit::paintEvent(event);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Asking the style for the contents rectangle keeps the icon inside any padding or border that
    // the style adds.
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int left = contents.left();
    if (!m_icon.isEmpty()) {
        AppIcons::paint(p, QRectF(left, height() / 2.0 - 10, 20, 20), m_icon,
                        hasFocus() ? AppColors::gold() : AppColors::text2());
        // The same step as the left text margin, so the label starts in line with the typed text.
        left += kFieldIconSpace;
    }
    p.setFont(appFont(12));
    p.setPen(hasFocus() ? AppColors::gold() : AppColors::text2());
    // Over the typed text, which starts two pixels in.
    p.drawText(QRect(left + 2, 9, width() - left - 10, 16), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// ---- MachineryChoiceField -------------------------------------------------------------------

MachineryChoiceField::MachineryChoiceField(const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setFont(appFont(13));
    m_label->setProperty("fg", QStringLiteral("text2"));
    col->addWidget(m_label);
    m_combo = new QComboBox(this);
    m_label->setBuddy(m_combo);
    m_combo->setAccessibleName(accessibleLabel(label));
    // QComboBox shows this text while its current index is -1, the state that setChoices and
    // setCode use for "nothing chosen".
    m_combo->setPlaceholderText(hint);
    m_combo->setMinimumHeight(44);
    col->addWidget(m_combo);
    // The activated signal comes from the user's pick and not from setCurrentIndex, so setChoices
    // and setCode never emit chosen. It also fires when the same entry is picked again.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        // Stored before the signal goes out, so a listener that calls code() already reads the new
        // value.
        m_code = m_combo->itemData(index).toString();
        Q_EMIT chosen(m_code);
    });
}

void MachineryChoiceField::setChoices(const QList<MachineryChoice>& choices)
{
    // Emptying and refilling moves the combo's current index; the block keeps listeners of the
    // combo from hearing those steps.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const MachineryChoice& c : choices)
        m_combo->addItem(c.label, c.code);
    // The choice is found again by code, not by position. With "urgent" chosen and a new list of
    // "emergency", "urgent", the index becomes 1; a code no longer offered gives -1, which clears
    // m_code and brings the hint back. No chosen signal tells of that loss, so callers must read
    // code() again.
    const int index = m_combo->findData(m_code);
    if (index < 0)
        m_code.clear();
    m_combo->setCurrentIndex(index);
}

void MachineryChoiceField::setCode(const QString& code)
{
    // Works only on choices already set: on an empty combo any code becomes "". An unknown code is
    // dropped and not remembered, so m_code and the shown entry agree.
    const int index = m_combo->findData(code);
    m_code = index < 0 ? QString() : code;
    m_combo->setCurrentIndex(index);
}

// ---- MachineryFormSections ------------------------------------------------------------------

namespace {

// Equal stretch factors share the row's width evenly. Adding the widgets to the layout makes the
// row their parent, in place of the one they were created with.
QWidget* machineryFormHalves(QWidget* left, QWidget* right, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return row;
}

} // namespace

// A date or time button: an outlined box with a gold icon and its text; its caption in a muted
// text until a value is chosen. Painted, so the palette is read at each paint.
class MachineryScheduleButton : public QAbstractButton {
public:
    MachineryScheduleButton(const QString& icon, const QString& caption, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_caption(caption)
    {
        // The name stays the caption while text() changes with the value, so the button can still
        // be found after a choice.
        setObjectName(caption);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // An empty value puts the caption on the button as its first text.
        showValue({});
    }
    // The chosen date or time, or nothing yet; a listener hears it after the caption.
    void showValue(const QString& value)
    {
        setText(value.isEmpty() ? m_caption : value);
        setAccessibleName(nameWithValue(m_caption, value));
        // Kept apart from the text because a caption and a value are both just text() to
        // paintEvent, which picks the colour by this flag.
        m_muted = value.isEmpty();
        update();
    }
    QSize sizeHint() const override { return {160, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? AppColors::gold() : AppColors::border(), 1));
        p.setBrush(isDown() ? AppColors::surface2() : QColor(Qt::transparent));
        // The half pixel inset puts the one pixel outline on pixel centres; on the bare rectangle
        // it would blur over two pixels and lose its outer half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        AppIcons::paint(p, QRectF(14, height() / 2.0 - 9, 18, 18), m_icon, AppColors::gold());
        p.setPen(m_muted ? AppColors::text2() : AppColors::text());
        p.setFont(appFont(14));
        // The icon ends at 14 + 18 = 32, so text from 40 leaves a gap of 8.
        p.drawText(rect().adjusted(40, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_icon;
    QString m_caption;
    bool m_muted = false;
};

namespace {

QCheckBox* machineryFormSwitch(const QString& text, QWidget* parent)
{
    auto* s = new QCheckBox(text, parent);
    s->setProperty("switch", true);
    s->setMinimumHeight(40);
    s->setAccessibleName(text);
    return s;
}

} // namespace

// The order of the steps counts: m_failedUploads and both add tiles must exist before renderPhotos
// runs, and the four schedule buttons before renderSchedule.
MachineryFormSections::MachineryFormSections(AppContext& app, const QString& feeProvider, QWidget* parent)
    : QWidget(parent), m_app(app)
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return upload(std::move(item.bytes), std::move(item.name)); });
    // A change in the list of failed uploads rebuilds the whole row, since their tiles sit between
    // the photos and the add tiles.
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { renderPhotos(); });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // 车辆需求
    col->addSpacing(8);
    col->addWidget(new SectionHeader(QStringLiteral("车辆需求"), this));
    // Left empty here. The page fills it through vehicleTypeSlot().
    m_vehicleTypeSlot = new QVBoxLayout;
    m_vehicleTypeSlot->setSpacing(6);
    col->addLayout(m_vehicleTypeSlot);
    const QString pick = QStringLiteral("请选择");
    m_applicationType = new MachineryChoiceField(QStringLiteral("申请类型"), pick, this);
    m_applicationType->setChoices(machineryApplicationTypes());
    // Must follow setChoices, or the code would not be found and would end up as "".
    m_applicationType->setCode(QStringLiteral("short_term"));
    m_urgency = new MachineryChoiceField(QStringLiteral("紧急程度"), pick, this);
    m_urgency->setChoices(machineryUrgencies());
    m_urgency->setCode(QStringLiteral("normal"));
    col->addWidget(machineryFormHalves(m_applicationType, m_urgency, this));
    m_feeProvider = new MachineryChoiceField(QStringLiteral("费供"), pick, this);
    m_feeProvider->setChoices(machineryFeeProviders());
    m_feeProvider->setCode(feeProvider);
    // The company field sits in a holder that stays visible. Hiding the field then leaves the
    // right half empty, and the fee choice on the left keeps its width.
    m_partyBHalf = new QWidget(this);
    auto* partyBCol = new QVBoxLayout(m_partyBHalf);
    partyBCol->setContentsMargins(0, 0, 0, 0);
    m_partyB = new MachineryTextField(QStringLiteral("乙供单位 *"), QStringLiteral("请输入乙供单位名称"), true,
                                      m_partyBHalf);
    // Pushes the field to the bottom of its half, level with the drop-down, which has a label
    // above it.
    partyBCol->addStretch(1);
    partyBCol->addWidget(m_partyB);
    col->addWidget(machineryFormHalves(m_feeProvider, m_partyBHalf, this));
    // Hiding the field does not clear it, so a name typed earlier is back when "party_b" is chosen
    // again, and partyBName() returns it meanwhile.
    const auto showPartyB = [this] { m_partyB->setVisible(m_feeProvider->code() == u"party_b"); };
    connect(m_feeProvider, &MachineryChoiceField::chosen, this, showPartyB);
    // setCode above emits no chosen signal, so the first state has to be set by a direct call.
    showPartyB();

    // 用车时间
    col->addSpacing(8);
    col->addWidget(new SectionHeader(QStringLiteral("用车时间"), this));
    m_startDateButton = new MachineryScheduleButton(QStringLiteral("calendar_today"), QStringLiteral("开始日期"), this);
    m_startTimeButton = new MachineryScheduleButton(QStringLiteral("access_time"), QStringLiteral("开始时间"), this);
    m_endDateButton = new MachineryScheduleButton(QStringLiteral("calendar_today"), QStringLiteral("结束日期"), this);
    m_endTimeButton = new MachineryScheduleButton(QStringLiteral("access_time"), QStringLiteral("结束时间"), this);
    col->addWidget(machineryFormHalves(m_startDateButton, m_startTimeButton, this));
    col->addWidget(machineryFormHalves(m_endDateButton, m_endTimeButton, this));
    connect(m_startDateButton, &QAbstractButton::clicked, this, [this] { spawn(this, pickDate(true)); });
    connect(m_endDateButton, &QAbstractButton::clicked, this, [this] { spawn(this, pickDate(false)); });
    connect(m_startTimeButton, &QAbstractButton::clicked, this, [this] { spawn(this, pickTime(true)); });
    connect(m_endTimeButton, &QAbstractButton::clicked, this, [this] { spawn(this, pickTime(false)); });
    // The times have defaults, so their buttons show "08:00" and "18:00" from the start, while the
    // date buttons show their captions until a date is picked.
    renderSchedule();

    // 作业信息
    col->addSpacing(8);
    col->addWidget(new SectionHeader(QStringLiteral("作业信息"), this));
    // The star is only text in the label. The rule behind it lives in missingWorkDetail, which
    // tests purpose, location and supervisor, so a change to one needs a change to the other.
    m_purpose = new MachineryTextField(QStringLiteral("作业用途 *"), QStringLiteral("如：挖掘基坑"), true, this);
    m_location = new MachineryTextField(QStringLiteral("作业地点 *"), QStringLiteral("如：矿区A区"), true, this);
    m_supervisor = new MachineryTextField(QStringLiteral("现场监护人 *"), QStringLiteral("如：张建国"), true, this);
    m_altitude = new MachineryTextField(QStringLiteral("作业点海拔"), QStringLiteral("如：3500m"), true, this);
    for (QWidget* field : {m_purpose, m_location, m_supervisor, m_altitude})
        col->addWidget(field);
    m_hazardous = machineryFormSwitch(QStringLiteral("是否涉及危险作业"), this);
    m_onSite = machineryFormSwitch(QStringLiteral("是否现场交底"), this);
    col->addWidget(m_hazardous);
    col->addWidget(m_onSite);
    m_remark = new MachineryTextField(QStringLiteral("备注"), QStringLiteral("如：电话交底/视频交底"), true, this);
    col->addWidget(m_remark);

    // 交底资料（选填）
    col->addSpacing(8);
    col->addWidget(new SectionHeader(QStringLiteral("交底资料（选填）"), this));
    m_photoArea = new QWidget(this);
    m_photoArea->setObjectName(QStringLiteral("photoArea"));
    m_photoFlow = new FlowLayout(m_photoArea, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    // The two add tiles are created once and enter the flow through renderPhotos, which puts them
    // back on each rebuild.
    auto* camera = new AddPhotoTile(QStringLiteral("photo_camera"), QStringLiteral("拍照"), m_photoArea);
    camera->setObjectName(QStringLiteral("cameraTile"));
    camera->setAccessibleName(QStringLiteral("拍照"));
    UploadSource::camera(camera, [this] { return addFromCamera(); });
    auto* gallery = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_photoArea);
    gallery->setObjectName(QStringLiteral("galleryTile"));
    gallery->setAccessibleName(QStringLiteral("相册"));
    new UploadSource(gallery, [this] { return addFromGallery(); });
    m_cameraTile = camera;
    m_galleryTile = gallery;
    col->addWidget(m_photoArea);
    // Also emits photosChanged, before a page has had the chance to connect, so a page must set
    // its first Tab order itself.
    renderPhotos();
}

QAbstractButton* MachineryFormSections::dateButton(bool start) const
{
    return start ? m_startDateButton : m_endDateButton;
}

// Trimming in the getters makes a field of blanks count as empty in the checks further down.
QString MachineryFormSections::partyBName() const { return m_partyB->text().trimmed(); }
QString MachineryFormSections::workPurpose() const { return m_purpose->text().trimmed(); }
QString MachineryFormSections::workLocation() const { return m_location->text().trimmed(); }
QString MachineryFormSections::siteSupervisor() const { return m_supervisor->text().trimmed(); }
QString MachineryFormSections::workAltitude() const { return m_altitude->text().trimmed(); }
bool MachineryFormSections::isHazardous() const { return m_hazardous->isChecked(); }

QString MachineryFormSections::briefingMethod() const
{
    // With the switch on, a typed remark is left out of the result. With it off and no remark, the
    // result is "", and no check here refuses that.
    return m_onSite->isChecked() ? QStringLiteral("现场交底") : m_remark->text().trimmed();
}

QString MachineryFormSections::scheduledStart() const
{
    // The time has a default even when no date is chosen, so the date alone decides whether there
    // is a moment to return.
    return m_startDate ? machineryScheduleText(*m_startDate, m_startTime) : QString();
}

QString MachineryFormSections::scheduledEnd() const
{
    return m_endDate ? machineryScheduleText(*m_endDate, m_endTime) : QString();
}

std::optional<QString> MachineryFormSections::missingDate() const
{
    if (!m_startDate)
        return QStringLiteral("请选择开始日期");
    if (!m_endDate)
        return QStringLiteral("请选择结束日期");
    return std::nullopt;
}

std::optional<QString> MachineryFormSections::missingWorkDetail() const
{
    // Tested in the order of the fields on the form, so the user is led from top to bottom, one
    // message at a time.
    if (workPurpose().isEmpty())
        return QStringLiteral("请填写作业用途");
    if (workLocation().isEmpty())
        return QStringLiteral("请填写作业地点");
    if (siteSupervisor().isEmpty())
        return QStringLiteral("请填写现场监护人");
    return std::nullopt;
}

std::optional<QString> MachineryFormSections::scheduleError(const QDateTime& now) const
{
    // Both dates must be set before they are dereferenced below; a missing one is reported here in
    // place of a schedule rule.
    if (!m_startDate || !m_endDate)
        return missingDate();
    return machineryScheduleError(*m_startDate, m_startTime, *m_endDate, m_endTime, urgency(), now);
}

std::optional<QString> MachineryFormSections::missingPartyB() const
{
    // With another fee provider an empty company name is accepted.
    if (feeProvider() == u"party_b" && partyBName().isEmpty())
        return QStringLiteral("请填写乙供单位名称");
    return std::nullopt;
}

// ---- schedule -------------------------------------------------------------------------------

void MachineryFormSections::renderSchedule()
{
    // A date not yet chosen becomes "", which showValue turns back into the caption.
    const auto dateText = [](const std::optional<QDate>& date) { return date ? machineryDateText(*date) : QString(); };
    m_startDateButton->showValue(dateText(m_startDate));
    m_endDateButton->showValue(dateText(m_endDate));
    m_startTimeButton->showValue(m_startTime.toString(QStringLiteral("HH:mm")));
    m_endTimeButton->showValue(m_endTime.toString(QStringLiteral("HH:mm")));
}

QCoro::Task<void> MachineryFormSections::pickDate(bool start)
{
    // The widget may be destroyed while the picker is open. The pointer then reads null, and the
    // code after the wait must test it before it touches a member.
    QPointer<MachineryFormSections> self(this);
    const QDate today = Clock::now().date();
    // The end picker opens on today even after a later start was chosen.
    const QDate initial = start && m_startDate ? *m_startDate : today;
    // Offers today up to 365 days ahead, both taken from the single clock reading above.
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, today, today.addDays(365));
    // No pick leaves the earlier date as it was.
    if (!self || !picked)
        co_return;
    (start ? m_startDate : m_endDate) = *picked;
    renderSchedule();
}

QCoro::Task<void> MachineryFormSections::pickTime(bool start)
{
    QPointer<MachineryFormSections> self(this);
    // Any time is taken as it comes, even an end before the start; scheduleError finds that when
    // the form is checked.
    const std::optional<QTime> picked = co_await showTimePicker(this, start ? m_startTime : m_endTime);
    if (!self || !picked)
        co_return;
    (start ? m_startTime : m_endTime) = *picked;
    renderSchedule();
}

// ---- photos ---------------------------------------------------------------------------------

void MachineryFormSections::renderPhotos()
{
    clearMediaTiles(m_photoArea, m_photoFlow);
    const MediaServices services = mediaServicesOf(m_app);
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = m_photos;
        options.index = int(i);
        // The handler below captures this copy, because m_photos may have changed by the time the
        // user taps.
        const QString path = m_photos[i];
        // By place, so of two equal references only the tapped one goes.
        options.onRemove = [this, path, i] {
            // Checks that the place still holds the same reference. In A, B, A the handler of the
            // last tile removes index 2 and leaves the first A; if the list has since shrunk to
            // two, it removes nothing.
            if (i < m_photos.size() && m_photos[i] == path)
                m_photos.removeAt(i);
            // Rebuilding gives the remaining tiles handlers with their new places.
            renderPhotos();
        };
        auto* tile = new MediaThumbnail(path, services, options, m_photoArea);
        tile->setObjectName(QStringLiteral("photoTile"));
        m_photoFlow->addWidget(tile);
        // A widget created under a parent that is already on screen starts hidden.
        tile->show();
    }
    m_failedUploads->placeTiles(m_photoArea, m_photoFlow);
    // Added last on each rebuild, so the add tiles stay behind the photos and the failed uploads.
    m_photoFlow->addWidget(m_cameraTile);
    m_photoFlow->addWidget(m_galleryTile);
    // The number of rows may have changed, so the layout around the area has to ask for its height
    // again.
    m_photoArea->updateGeometry();
    Q_EMIT photosChanged();
}

QCoro::Task<void> MachineryFormSections::addFromCamera()
{
    QPointer<MachineryFormSections> self(this);
    const std::optional<CameraPhoto> photo = co_await MediaPicker::openCameraSingle(m_app);
    // Without a photo the action ends silently and no upload is counted.
    if (!self || !photo)
        co_return;
    co_await upload(photo->bytes, photo->name);
}

QCoro::Task<void> MachineryFormSections::addFromGallery()
{
    QPointer<MachineryFormSections> self(this);
    Platform* platform = m_app.platform();
    const std::optional<MediaPicker::PreparedPhoto> prepared =
        co_await MediaPicker::pickImageFile(platform ? platform->filePicker : nullptr, kGalleryMaxWidth, kGalleryQuality);
    // Three outcomes: nothing picked ends silently, a picture that could not be prepared shows its
    // error, and a prepared one goes on to upload.
    if (!self || !prepared)
        co_return;
    if (!prepared->ok) {
        showMessage(prepared->error);
        co_return;
    }
    co_await upload(prepared->bytes, prepared->name);
}

// The parameters are taken by value because the coroutine needs them after the wait, when a
// caller's own data may be gone; a failed photo is kept from these copies for the retry.
QCoro::Task<void> MachineryFormSections::upload(QByteArray bytes, QString name)
{
    QPointer<MachineryFormSections> self(this);
    UploadService& uploads = m_app.uploads();
    // Counted before the wait, so the page knows of the upload at once. Uploads can overlap: two
    // started together report 1, 2, then 1, 0 as they end.
    ++m_uploads;
    Q_EMIT uploadsChanged(m_uploads);
    std::optional<QString> reference;
    QString failure;
    try {
        // After a network failure the service keeps the photo and answers a "local://" reference.
        reference = co_await uploads.uploadImage(bytes, name);
    } catch (const std::exception& e) {
        // Turning the exception into text lets the method run on to the countdown at its end; if
        // it escaped, the counter would stay raised.
        failure = errorText(e);
    }
    // The counter and the photo list went with the widget, so there is nothing left to update.
    if (!self)
        co_return;
    if (reference && !reference->isEmpty()) {
        m_photos << *reference;
        renderPhotos();
    } else if (!failure.isNull()) {
        // failure stays null unless an exception was caught, so the test is for null and not for
        // empty: an error with an empty text still keeps its photo for a retry.
        showMessage(QStringLiteral("上传失败: ") + failure);
        m_failedUploads->add(FailedUpload{bytes, name});
    }
    // Comes after the photo list is updated, so a listener that hears 0 finds the finished photo
    // already in photos().
    m_uploads = std::max(0, m_uploads - 1);
    Q_EMIT uploadsChanged(m_uploads);
}

void MachineryFormSections::showMessage(const QString& text)
{
    showSnackBar(this, text);
}

#include "moc_machinery_form_parts.cpp"
