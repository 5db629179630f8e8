/*
 * Shows a user's vehicles as a small table: a header row, then the first vehicle only, with links
 * to the archive for the rest. The constructor builds all of it from the list it is given.
 * hoursLeft() feeds both the maintenance cell and the choice of the pulsing frame, so the text and
 * the warning agree. The frame wraps the finished row and animates its own border around it.
 */
#include "pages/home/widgets/vehicle_table.h"

#include "pages/home/widgets/dash_table.h"
#include "widgets/ui/interface_timer.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The frame's ring is this wide: the child sits inside it, so repainting the ring leaves the
// child alone.
constexpr int kDashPulseRing = 2;

} // namespace

PulsingWarningBorder::PulsingWarningBorder(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("pulsingWarningBorder"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kDashPulseRing, kDashPulseRing, kDashPulseRing, kDashPulseRing);
    col->setSpacing(0);
    // The frame takes the child over, so the child is deleted with it and may come in without a
    // parent.
    child->setParent(this);
    col->addWidget(child);
    m_pulse = new QVariantAnimation(this);
    // Start and end are both 0, so the endless loop has no jump where it restarts; the peak of 1
    // is reached halfway, after 900 ms.
    m_pulse->setStartValue(0.0);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(1800);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        const QRegion outer(rect());
        update(outer.subtracted(QRegion(rect().marginsRemoved(QMargins(kDashPulseRing, kDashPulseRing, kDashPulseRing, kDashPulseRing)))));
    });
    // A covered frame or a sleeping window holds the swing where it is.
    m_frames = loopOnFrames(m_pulse, this);
}

qreal PulsingWarningBorder::borderOpacity() const
{
    // Swings between 0.25 and 0.80, so the border never vanishes; a pulse value of 0.5 gives
    // 0.525.
    return 0.25 + 0.55 * m_pulse->currentValue().toReal();
}

void PulsingWarningBorder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = AppColors::danger();
    // Scales the palette colour's own alpha and does not replace it.
    c.setAlphaF(c.alphaF() * borderOpacity());
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    // The inset of 0.6 is half the pen's width, so the stroke covers 0 to 1.2 from the edge. That
    // stays within the 2-pixel ring, the only part each pulse repaints.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 6, 6);
}

// The order must match the cells of vehicleCells(): both list six columns by position.
const QStringList& VehicleTable::headers()
{
    static const QStringList list{QStringLiteral("内部编号"), QStringLiteral("类型"), QStringLiteral("型号"),
                                  QStringLiteral("工时"),     QStringLiteral("保养"), QStringLiteral("状态")};
    return list;
}

// None when either reading is missing, which is different from 0. Maintenance at 500 with a latest
// reading of 480.5 leaves 19.5; a reading of 510 leaves -10, meaning overdue.
std::optional<double> VehicleTable::hoursLeft(const Vehicle& vehicle)
{
    if (!vehicle.nextMaintenanceHours || !vehicle.latestEndHours)
        return std::nullopt;
    return double(*vehicle.nextMaintenanceHours) - *vehicle.latestEndHours;
}

bool VehicleTable::isDueByHours(const Vehicle& vehicle)
{
    const std::optional<double> left = hoursLeft(vehicle);
    // Exactly 0 hours left is already due, while an unknown value is not and gets no warning
    // frame.
    return left && *left <= 0;
}

QString VehicleTable::statusLabel(const QString& status)
{
    // A missing status counts as normal; a status not listed here is shown as it came.
    if (status.isEmpty() || status == u"normal")
        return QStringLiteral("正常");
    if (status == u"repairing")
        return QStringLiteral("维修中");
    if (status == u"scrapped")
        return QStringLiteral("已报废");
    return status;
}

QStringList VehicleTable::vehicleCells(const Vehicle& vehicle)
{
    const QString none = QStringLiteral("-");
    auto orNone = [&](const QString& text) { return text.isEmpty() ? none : text; };
    QString hours = none;
    if (vehicle.latestEndHours)
        hours = QString::number(*vehicle.latestEndHours, 'f', 1) + QLatin1Char('h');
    QString maintenance = none;
    if (const std::optional<double> left = hoursLeft(vehicle))
        maintenance = *left <= 0 ? QStringLiteral("已到期") : QString::number(std::llround(*left)) + QLatin1Char('h');
    return {orNone(vehicle.plateNumber), orNone(vehicle.vehicleType), orNone(vehicle.model.value_or(QString())),
            hours,                       maintenance,                 statusLabel(vehicle.status)};
}

VehicleTable::VehicleTable(const QList<Vehicle>& vehicles, std::function<void(const QString&)> navigate,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vehicleTable"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new DashTableRow(headers(), true, this));
    if (vehicles.isEmpty()) {
        auto* none = new DashText(QStringLiteral("暂未绑定车辆"), 13, QFont::Normal, ColorRole::Text2, this);
        none->setObjectName(QStringLiteral("vehicleTableEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 16, 0, 16);
        col->addWidget(none);
        // Leaves before the links are made, so an empty list shows the header and the note alone.
        return;
    }
    col->addWidget(vehicleRow(vehicles.first()));
    const QString archive = QStringLiteral("/vehicle-archive/list");
    // With a single vehicle the row already shows everything, so this link is left out. With
    // three, the caption counts all three, including the one shown above it.
    if (vehicles.size() >= 2) {
        col->addSpacing(4);
        auto* all = new DashTableLink(QStringLiteral("查看全部 %1 辆车 →").arg(vehicles.size()),
                                      QStringLiteral("unfold_more"), 13, QFont::DemiBold, ColorRole::Gold, true, this);
        all->setObjectName(QStringLiteral("vehicleTableAll"));
        // `navigate` and the route are captured by copy, since a click comes long after the
        // constructor's arguments are gone.
        connect(all, &QAbstractButton::clicked, this, [navigate, archive] { navigate(archive); });
        col->addWidget(all);
    }
    col->addSpacing(6);
    auto* library = new DashTableLink(QStringLiteral("在编车辆库 →"), QString(), 12, QFont::Normal,
                                      PaletteColor(ColorRole::Gold, 0.8), false, this);
    library->setObjectName(QStringLiteral("vehicleTableArchive"));
    connect(library, &QAbstractButton::clicked, this, [navigate, archive] { navigate(archive); });
    col->addWidget(library, 0, Qt::AlignRight);
}

QWidget* VehicleTable::vehicleRow(const Vehicle& vehicle)
{
    // Made without a parent because its owner depends on the case: a due row goes to the frame,
    // which takes it over, any other to the table. Either way the returned widget is a child of
    // the table.
    auto* row = new DashTableRow(vehicleCells(vehicle), false);
    if (isDueByHours(vehicle))
        return new PulsingWarningBorder(row, this);
    row->setParent(this);
    return row;
}

#include "moc_vehicle_table.cpp"
