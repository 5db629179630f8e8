// Every server record reader: the first byte picks the model, the rest is the JSON text.
// A record reads or fails with AppError (never another exception), and a record the program
// writes back (the kept user, a vehicle) reads back the same.
#include "core/app_error.h"
#include "fuzz_target.h"
#include "models/admin.h"
#include "models/application_analysis.h"
#include "models/attendance.h"
#include "models/budget.h"
#include "models/camera.h"
#include "models/digital_staff.h"
#include "models/dispatch.h"
#include "models/duty.h"
#include "models/external_repair.h"
#include "models/hazard.h"
#include "models/inspection.h"
#include "models/ledger.h"
#include "models/notification.h"
#include "models/part.h"
#include "models/photo_history.h"
#include "models/quiz.h"
#include "models/rating.h"
#include "models/machinery.h"
#include "models/maintenance.h"
#include "models/repair_order.h"
#include "models/safety.h"
#include "models/suggestion.h"
#include "models/task.h"
#include "models/user.h"
#include "models/vehicle.h"
#include "models/vehicle_archive.h"
#include "models/weather.h"
#include "services/update_info.h"
#include "utils/json_read.h"
#include "utils/weather_icon_helper.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace fuzz {
namespace {

// For records with no further rule to check: the value is dropped, and what counts is how the
// reading ends. An AppError is an accepted refusal; any other exception leaves the function and
// ends the run.
template <typename T>
void readOnly(const Json& json)
{
    try {
        (void)T::fromJson(json);
    } catch (const AppError&) {
    }
}

// For records that are also written. T needs toJson() and an operator== besides fromJson().
template <typename T>
void roundTrip(const Json& json)
{
    try {
        const T record = T::fromJson(json);
        // Records are compared, not JSON texts, so members of the input that the record does not
        // hold make no difference. A field that toJson() drops or changes shows up here, provided
        // operator== looks at it.
        check(T::fromJson(record.toJson()) == record, "a written record reads back the same");
    } catch (const AppError&) {
    }
}

using Reader = void (*)(const Json&);

// Both kinds of repair order read their quote, signatures and urgency through the same
// readers: what an order holds is what those readers give alone.
template <typename Order>
void checkSharedOrderParts(const Order& order, const Json& json)
{
    // The cast narrows the comparison to the quote part, since the order as a whole has no
    // counterpart to compare with. These standalone readers may throw AppError as well, which the
    // calling table entry catches.
    check(static_cast<const OrderQuote&>(order) == OrderQuote::fromJson(json), "an order's quote reads alone the same");
    check(static_cast<const ApprovalSignatures&>(order) == ApprovalSignatures::fromJson(json),
          "an order's signatures read alone the same");
    check(order.isUrgent == readUrgentFlag(json), "an order's urgency reads alone the same");
}

// New server records join this table in the change that adds them.
const Reader kReaders[] = {
    [](const Json& json) {
        // An order that is refused throws in fromJson, so the shared parts are compared only for
        // orders that were read whole.
        try {
            const RepairOrder o = RepairOrder::fromJson(json);
            checkSharedOrderParts(o, json);
        } catch (const AppError&) {
        }
    },
    readOnly<RepairProgress>,
    [](const Json& json) { (void)jr::photoList(json); },
    readOnly<RatingTask>,
    readOnly<UnratedItem>,
    readOnly<RankingEntry>,
    readOnly<RatingCommentItem>,
    readOnly<MyRating>,
    roundTrip<User>,
    readOnly<UserBinding>,
    roundTrip<Vehicle>,
    [](const Json& json) {
        try {
            // The labels and tests of each vehicle are called for their effect on odd field
            // values: reading may succeed and a display method still fail on what was read. Their
            // results are dropped. Many entries below work the same way.
            for (const Vehicle& v : Vehicle::listFromJson(json)) {
                (void)v.displayLabel();
                (void)v.needsMaintenance();
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            // The version texts given first are fixed and the other two come from the input, so
            // the comparison has to cope with whatever versions a readable answer carries.
            const UpdateInfo info = UpdateInfo::fromJson(json);
            (void)isAppUpdateAvailable(QStringLiteral("88"), QStringLiteral("1.0.77"), info.versionCode,
                                       info.versionName);
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            // One refused list ends the entry as a whole, since the reading is finished before the
            // first application is visited.
            for (const MachineryApplication& a : MachineryApplication::listFromJson(json)) {
                (void)a.statusLabel();
                (void)a.vehicleDisplay();
                (void)a.workTimeDisplay();
                (void)a.feeProviderLabel();
            }
        } catch (const AppError&) {
        }
    },
    readOnly<MachineryCostStats>,
    readOnly<DispatchKanban>,
    readOnly<MachineryStats>,
    readOnly<DispatchedStats>,
    [](const Json& json) {
        try {
            // The two type names are fixed while the photos and videos come from the input, so the
            // filters also run over records that hold none of that type.
            const InspectionRecord r = InspectionRecord::fromJson(json);
            (void)r.photosForType(QStringLiteral("mid"));
            (void)r.videosForType(QStringLiteral("evening"));
        } catch (const AppError&) {
        }
    },
    readOnly<TodaySummary>,
    readOnly<ParkingOverviewItem>,
    readOnly<VehiclePosition>,
    readOnly<MachineTelemetry>,
    readOnly<VehicleWorkStats>,
    [](const Json& json) {
        try {
            const WorkHoursReport report = WorkHoursReport::fromJson(json);
            // This is a one-way rule: a report without driversFailure may list drivers or none,
            // but one with it set must have an empty list, so that a failed part cannot be taken
            // for a partial result.
            check(!report.driversFailure || report.drivers.isEmpty(), "a report whose drivers failed lists none");
        } catch (const AppError&) {
        }
    },
    readOnly<AttendanceRecord>,
    [](const Json& json) { (void)jr::photoListWholeText(json); },
    readOnly<PartItem>,
    readOnly<PartStats>,
    readOnly<PartRequisition>,
    [](const Json& json) {
        try {
            // The loop runs over a data member of a temporary. Binding that member keeps the whole
            // result alive until the loop ends; a function returning a reference into the result
            // would not do so under the rules before C++23. The loops over .items, .zones and
            // .merges below rest on the same rule.
            for (const NotificationItem& n : NotificationListResult::fromJson(json).list) {
                (void)n.relativeTime();
                (void)n.typeIcon();
            }
        } catch (const AppError&) {
        }
    },
    readOnly<AdminDashboard>,
    [](const Json& json) {
        try {
            for (const AdminUser& u : AdminUser::listFromJson(json))
                (void)u.roleLabel();
        } catch (const AppError&) {
        }
    },
    readOnly<RepairShop>,
    readOnly<DbBackup>,
    readOnly<Department>,
    [](const Json& json) {
        try {
            for (const ExportOrder& o : ExportOrder::listFromJson(json))
                (void)o.statusLabel();
        } catch (const AppError&) {
        }
    },
    readOnly<CostReportItem>,
    readOnly<CostReportSummary>,
    readOnly<CostReport>,
    [](const Json& json) {
        try {
            // The displays are called on a ledger built from any readable input, so missing
            // figures or vehicle details must not make them fail.
            const MonthlyLedger l = MonthlyLedger::fromJson(json);
            (void)l.profitDisplay();
            (void)l.vehicleDisplay();
        } catch (const AppError&) {
        }
    },
    readOnly<LedgerSummary>,
    [](const Json& json) {
        try {
            const KpiScore k = KpiScore::fromJson(json);
            (void)k.rankDisplay();
            (void)k.vehicleDisplay();
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            // What the save sends reads back as the row, all but the time it is not given.
            KpiThreshold t = KpiThreshold::fromJson(json);
            // Without this step a row that was read with a time would differ from its copy, which
            // is read from JSON that carries none.
            t.updatedAt.clear();
            check(KpiThreshold::fromJson(t.toJson()) == t, "a saved threshold reads back the same");
            (void)t.kpiDesc();
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            const VehicleTrend t = VehicleTrend::fromJson(json);
            for (const TrendMonthData& m : t.data)
                (void)m.monthLabel();
        } catch (const AppError&) {
        }
    },
    readOnly<YearlyBudgetSummary>,
    [](const Json& json) {
        try {
            for (const MonthlyBudget& b : MonthlyBudgetSummary::fromJson(json).items) {
                (void)b.varianceDisplay();
                (void)b.vehicleDisplay();
            }
        } catch (const AppError&) {
        }
    },
    readOnly<BudgetBaseline>,
    [](const Json& json) {
        try {
            BudgetVehicleConfig c = BudgetVehicleConfig::fromJson(json);
            // The time is emptied before writing, so the two sides can match only if the copy
            // comes back with an empty time as well. The remaining compared fields must survive
            // toJson() unchanged.
            c.updatedAt.clear();
            check(BudgetVehicleConfig::fromJson(c.toJson()) == c, "a saved increase rate reads back the same");
        } catch (const AppError&) {
        }
    },
    readOnly<MachineryPendingList>,
    readOnly<DispatchedList>,
    [](const Json& json) {
        try {
            // Both calls judge dates or mileage states taken straight from the input, so an
            // archive with unusable values has to get an answer too, not an exception of another
            // kind.
            for (const VehicleArchive& a : VehicleArchive::listFromJson(json)) {
                (void)a.needsMaintenanceAlert();
                (void)a.dateStatus();
            }
        } catch (const AppError&) {
        }
    },
    readOnly<ApplicationAnalysis>,
    [](const Json& json) {
        try {
            const MaintenanceStatus s = MaintenanceStatus::fromJson(json);
            (void)s.remainingDisplay();
        } catch (const AppError&) {
        }
    },
    readOnly<MaintenanceRecord>,
    readOnly<DutyToday>,
    [](const Json& json) {
        // The list of applications is read here on its own, apart from the full DispatchedList
        // reading above, so it meets inputs the full reading might refuse.
        try {
            (void)DispatchedList::applicationsOf(json);
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            for (const PhotoItem& p : PhotoHistoryAnswer::fromJson(json).items) {
                (void)p.headerLine();
                (void)p.dateMd();
                (void)p.detailCaption();
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            for (const Assessment& a : Assessment::listFromJson(json)) {
                (void)a.statusLabel();
                (void)a.isRejected();
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            for (const Hazard& h : Hazard::listFromJson(json)) {
                (void)h.statusLabel();
                // The excluded pairs are neighbouring steps: assign with rectify, and rectify with
                // verify. A hazard that offers no step at all passes.
                check(!(h.canAssign() && h.canRectify()) && !(h.canRectify() && h.canVerify()),
                      "a hazard offers one step of its workflow at a time");
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        // There is no try block here, so parsePhotos may not throw for any JSON value; it reports
        // a wrong kind by an empty optional.
        const std::optional<QStringList> paths = Assessment::parsePhotos(json);
        // The rule holds in both directions: 5, null or an object must give no list, while any
        // text must give one, even if that list is empty.
        check(paths.has_value() == (json.is_array() || json.is_string()), "only a list or a text gives photo paths");
    },
    [](const Json& json) {
        try {
            const QuizQuestion q = QuizQuestion::fromJson(json);
            const QString letter = q.answerLetter();
            // An empty letter is allowed, for a question whose answer gives none. Otherwise
            // changing the case must leave it as it is: "B" passes and "b" fails.
            check(letter.isEmpty() || letter == letter.toUpper(), "an answer letter is upper case");
            (void)q.optionLabel();
        } catch (const AppError&) {
        }
    },
    readOnly<TodayQuiz>,
    readOnly<QuizResult>,
    readOnly<QuizGradeResult>,
    readOnly<QuizWrongList>,
    readOnly<QuizCategory>,
    readOnly<QuizLeaderboardEntry>,
    [](const Json& json) {
        try {
            const ExternalRepairOrder o = ExternalRepairOrder::fromJson(json);
            // The same comparison as for RepairOrder, so a change to the shared readers that
            // reaches only one kind of order is noticed.
            checkSharedOrderParts(o, json);
            (void)o.canQuote();
            (void)o.canUpdateProgress();
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            (void)ExternalRepairProgress::fromJson(json).actionLabel();
        } catch (const AppError&) {
        }
    },
    readOnly<ExternalOrderListResult>,
    readOnly<ExternalOrderDetailResult>,
    [](const Json& json) {
        try {
            // The label and colour functions take a plain category or status, so they are handed
            // whatever text or code the report holds, including ones outside their tables.
            const DispatchReport r = DispatchReport::fromJson(json);
            (void)DispatchReport::categoryLabel(r.category);
            (void)DispatchReport::statusLabel(r.status);
            (void)dispatchCategoryColor(r.category);
            (void)dispatchStatusColor(r.status);
            (void)r.isUrgent();
        } catch (const AppError&) {
        }
    },
    readOnly<DispatchProgress>,
    [](const Json& json) { (void)DispatchReport::parsePhotos(json); },
    [](const Json& json) {
        try {
            for (const TaskItem& t : TaskItem::listFromJson(json)) {
                (void)t.statusLabel();
                (void)t.dueText();
                // Both may be false, as for a task due later; only the two together are ruled out.
                check(!(t.isDueToday() && t.isOverdue()), "a task is never both due today and late");
                // Tasks with another status pass this check at once. For "done" both answers must
                // be false, whatever due date the task carries.
                check(t.status != u"done" || (!t.isDueToday() && !t.isOverdue()), "a done task is neither due nor late");
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            for (const WeatherDashboardZone& z : WeatherDashboard::fromJson(json).zones) {
                const QString type = z.weatherType();
                // The type comes from the input, so an unknown one must also map to a member of
                // allIcons().
                check(WeatherIconHelper::allIcons().contains(WeatherIconHelper::fromWeatherType(type)),
                      "a zone's weather has an icon");
                // Each reading is looked up by its own type, so the lookup must find at least one.
                // With two readings of one type either may be returned, as only its presence is
                // checked.
                for (const WeatherData& d : z.latestData)
                    check(z.getReading(d.dataType).has_value(), "every reading type is looked up");
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            // The labels are asked for with the level, status and type as read, so codes without a
            // label of their own pass through these functions too.
            const WeatherWarning w = WeatherWarning::fromJson(json);
            (void)WeatherWords::levelLabel(w.level);
            (void)WeatherWords::statusLabel(w.status);
            (void)WeatherWords::typeLabel(w.weatherType);
        } catch (const AppError&) {
        }
    },
    readOnly<WeatherThreshold>,
    readOnly<WeatherZone>,
    [](const Json& json) {
        try {
            const LocalWeather w = LocalWeather::fromJson(json);
            // This goes through fromPrefixed instead of fromWeatherType, but the rule is the same:
            // any icon text that reads must end at a known icon.
            check(WeatherIconHelper::allIcons().contains(WeatherIconHelper::fromPrefixed(w.weatherIcon)),
                  "the local weather has an icon");
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        // The parser takes a pointer and is called without a try block, so whatever the JSON holds
        // it must return a list and not throw.
        const QStringList actions = WeatherWarning::parseAutoActions(&json);
        // An empty list is fine for every kind of input, but an object such as {"a": 1} must not
        // yield an action.
        check(actions.isEmpty() || json.is_array() || json.is_string(), "only a list or a text gives actions");
    },
    [](const Json& json) {
        try {
            // The flag decides over the name: when it is set, sender() must give the fixed word
            // even if the record also carries a sender's name.
            for (const Suggestion& s : Suggestion::listFromData(json))
                check(!s.anonymous || s.sender() == QStringLiteral("匿名"), "an anonymous suggestion names nobody");
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            for (const DigitalStaffReport& r : DigitalStaffReport::listFromJson(json)) {
                // This line is reached only when there is a report, so an object or a text passes
                // by giving an empty list or an AppError.
                check(json.is_array(), "only a list gives reports");
                // A code outside the tables shows as it is.
                check(r.statusLabel() == r.status || r.statusLabel().size() == 3, "a status reads as its label or itself");
            }
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            // The text is either empty or five characters long, as in 08:30; a form with seconds
            // or a one-digit hour such as 8:30 would fail.
            for (const DutyBoardItem& item : DutyBoard::fromJson(json).items)
                check(item.timeText().isEmpty() || item.timeText().size() == 5, "a board time is hours and minutes");
        } catch (const AppError&) {
        }
    },
    readOnly<DutyReportsResult>,
    readOnly<EnvInfo>,
    readOnly<TerrainElevation>,
    [](const Json& json) {
        try {
            // A range of 1 by 1 covers just its own cell and must have been left out while
            // reading; 1 by 2 or 3 by 1 stays.
            for (const TableMerge& merge : TableOcrResult::fromJson(json).merges)
                check(merge.rowspan > 1 || merge.colspan > 1, "a kept range covers more than one cell");
        } catch (const AppError&) {
        }
    },
    // inspection, ledger and admin records the pages read
    readOnly<WorkHoursDay>,
    readOnly<TodayVehicle>,
    readOnly<TodayStart>,
    readOnly<LastReading>,
    readOnly<PendingEvening>,
    readOnly<VehicleWithRecords>,
    readOnly<VehicleRecordRow>,
    readOnly<GeneratedLedger>,
    readOnly<AnnualLedgerRow>,
    // hazard, safety, weather, digital staff and external repair answers
    [](const Json& json) {
        try {
            // Only a shop that has an id needs a list as its source; one without an id passes for
            // any input.
            for (const ExternalShop& shop : ExternalShop::listFromJson(json))
                check(!shop.id || json.is_array(), "only a list gives shops");
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            for (const PersonChoice& p : PersonChoice::listFromJson(json)) {
                // A person without an id passes whatever wholeId holds, so wholeId may be filled
                // where id is not. When id is set, the two must be equal.
                check(!p.id || p.wholeId == p.id, "an integer id is its own whole number");
                // The full-width bracket has to close the label for each person read, whatever the
                // input gave as the role.
                check(p.label().endsWith(QStringLiteral("）")), "a person's label ends with the role");
            }
        } catch (const AppError&) {
        }
    },
    readOnly<IssuedAssessment>,
    [](const Json& json) {
        try {
            const HazardAlerts alerts = HazardAlerts::fromJson(json);
            // size() counts the members of an object, so {"a": 1, "b": 2} allows at most two
            // entries. A null has size 0 and is exempt, which leaves the reader free to fill in
            // entries for it.
            check(json.is_null() || qsizetype(json.size()) >= alerts.entries.size(), "a summary has no figure unsent");
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            const HazardExportTable table = HazardExportTable::fromJson(json);
            // A row with fewer or more cells than there are columns would put values under the
            // wrong heading or under none.
            for (const QStringList& row : table.rows)
                check(row.size() == table.columns.size(), "every exported row has a cell per column");
        } catch (const AppError&) {
        }
    },
    readOnly<WeatherActionLog>,
    [](const Json& json) {
        // No try block stands here: fromJson, dump() and ruleGroups() have to cope with any JSON
        // value without throwing.
        const ReportDocument doc = ReportDocument::fromJson(json);
        // A list, text, number or null must give the same document as an empty object, which dumps
        // as {}.
        check(json.is_object() || doc.dump() == "{}", "only an object gives figures");
        for (const ReportRuleGroup& g : doc.ruleGroups())
            check(!g.severity.isNull(), "a rule group always has a severity");
    },
    // machinery, dispatch, repair and task answers read for their pages
    readOnly<BusyResources>,
    [](const Json& json) {
        try {
            // An absent phone passes. One that is kept must be non-empty and equal to its trimmed
            // form, so a blank phone has to be read as absent.
            for (const MachineryDriver& d : MachineryDriver::listFromJson(json))
                check(!d.phone || (!d.phone->isEmpty() && d.phone->trimmed() == *d.phone), "a kept phone is trimmed text");
        } catch (const AppError&) {
        }
    },
    readOnly<EarlyEndResult>,
    readOnly<DispatchStats>,
    [](const Json& json) {
        try {
            (void)DispatchAssignee::listFromJson(json);
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            (void)TaskAssignee::listFromJson(json);
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            // An infinity or NaN would carry over into any sum the amount is added to.
            for (const DispatcherQueueEntry& e : DispatcherQueueEntry::listFromJson(json))
                check(qIsFinite(e.quoteAmount), "a queue amount is a finite number");
        } catch (const AppError&) {
        }
    },
    [](const Json& json) {
        try {
            const RepairOrderListResult page = RepairOrderListResult::fromJson(json, 3);
            // has() is false for a null too, so "total": null follows the same rule as no total:
            // with three orders in the list, total must be 3.
            check(jr::has(json, "total") || page.total == page.list.size(), "an absent total counts the list");
        } catch (const AppError&) {
        }
    },
    readOnly<OrderDetailResult>,
    [](const Json& json) {
        // A parts list arrives as a text inside an order.
        const QString text = QString::fromUtf8(jr::dump(json));
        // The two readers get separate try blocks, so a text refused by the first still reaches
        // the second.
        try {
            (void)QuotePartRow::listFromText(text);
        } catch (const AppError&) {
        }
        try {
            // This reader also takes a place to report a fault, so it is run with one supplied;
            // what it writes there is not checked.
            std::optional<QString> fault;
            (void)QuotePartEntry::listFromText(text, &fault);
        } catch (const AppError&) {
        }
    },
};

} // namespace

// The count is taken from the table itself, so an added reader is included without a second edit.
std::size_t modelReaderCount() { return std::size(kReaders); }

int models(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no byte to pick a reader with, and size - 1 below would wrap around.
    if (size < 1)
        return 0;
    // The remainder maps each byte to an entry: in a table of 10, byte 23 would pick entry 3.
    // Adding, removing or moving entries therefore changes which reader a stored input reaches.
    const Reader read = kReaders[data[0] % std::size(kReaders)];
    // An input of one byte leaves an empty text, which does not parse and ends at the next test.
    const Json json = jr::tryParse(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (json.is_discarded())
        return 0;
    // The reader may be given any JSON kind, including a bare number or null, not only the object
    // or list its model expects.
    read(json);
    return 0;
}

} // namespace fuzz
