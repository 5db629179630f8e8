/*
 * Decides where a navigation may go and builds the app's route table. appRedirect maps a sign-in
 * snapshot and a path to another path or to nothing, applying the sign-in rules first and the
 * caller's role guard last. For the table, one function per feature returns its RouteDefs and
 * appRoutes joins them in a fixed order. A RouteDef pairs a path pattern with a function that
 * makes the page from a PageContext, so building the table creates no widget. Roles are not stored
 * in the table, so a path changed here may also need changing in isPublicFormPath or in the role
 * guard.
 */
#include "program/routes.h"

#include "features/camera/pages/appearance_page.h"
#include "features/camera/pages/capture/camera_capture_page.h"
#include "features/camera/pages/collage/collage_page.h"
#include "features/camera/pages/edit/photo_edit_page.h"
#include "features/camera/pages/photo_gallery_page.h"
#include "features/camera/pages/scan/scan_review_page.h"
#include "features/camera/pages/scan/table_extract_page.h"
#include "features/camera/pages/storage_page.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/widgets/placeholder_page.h"
#include "pages/admin/backup_page.h"
#include "pages/common/ai_chat_page.h"
#include "pages/digital_staff/report_center_page.h"
#include "pages/digital_staff/report_detail_page.h"
#include "pages/dispatch/dispatch_report_page.h"
#include "pages/dispatch/dispatch_workspace_page.h"
#include "pages/duty/duty_board_page.h"
#include "pages/duty/duty_on_page.h"
#include "pages/duty/duty_report_page.h"
#include "pages/duty/duty_schedule_page.h"
#include "pages/duty/duty_views_page.h"
#include "pages/admin/config_page.h"
#include "pages/admin/export_page.h"
#include "pages/admin/shop_management_page.h"
#include "pages/admin/user_management_page.h"
#include "pages/admin/work_hours_page.h"
#include "pages/dev/icon_export_page.h"
#include "pages/ledger/budget_config_page.h"
#include "pages/ledger/budget_import_page.h"
#include "pages/ledger/budget_page.h"
#include "pages/ledger/ledger_home_page.h"
#include "pages/ledger/maintenance_page.h"
#include "pages/ledger/kpi_ranking_page.h"
#include "pages/ledger/monthly_ledger_page.h"
#include "pages/external_repair/external_all_orders_page.h"
#include "pages/external_repair/external_order_detail_page.h"
#include "pages/external_repair/external_queue_pages.h"
#include "pages/external_repair/external_repair_home_page.h"
#include "pages/external_repair/external_status_pages.h"
#include "pages/external_repair/report_external_page.h"
#include "pages/hazard/hazard_detail_page.h"
#include "pages/hazard/hazard_list_page.h"
#include "pages/hazard/hazard_report_page.h"
#include "pages/inspection/all_records_page.h"
#include "pages/inspection/attendance_page.h"
#include "pages/inspection/attendance_report_page.h"
#include "pages/inspection/evening_check_page.h"
#include "pages/inspection/inspection_detail_page.h"
#include "pages/inspection/machine_telemetry_page.h"
#include "pages/inspection/mid_check_page.h"
#include "pages/ledger/threshold_config_page.h"
#include "pages/inspection/morning_check_page.h"
#include "pages/inspection/my_records_page.h"
#include "pages/inspection/parking_overview_page.h"
#include "pages/inspection/parts_list_page.h"
#include "pages/inspection/parts_management_page.h"
#include "pages/inspection/parts_requisition_page.h"
#include "pages/inspection/staff_checkin_page.h"
#include "pages/inspection/vehicle_records_page.h"
#include "pages/inspection/today_summary_page.h"
#include "pages/inspection/vehicle_work_stats_page.h"
#include "pages/inspection/vehicle_locations_page.h"
#include "pages/login/login_page.h"
#include "pages/notification/notification_page.h"
#include "pages/photos/photo_history_page.h"
#include "pages/profile/profile_page.h"
#include "pages/profile/suggestion_inbox_page.h"
#include "pages/quiz/quiz_daily_page.h"
#include "pages/quiz/quiz_flow_page.h"
#include "pages/quiz/quiz_leaderboard_page.h"
#include "pages/quiz/quiz_page.h"
#include "pages/quiz/quiz_wrong_page.h"
#include "pages/machinery/application_detail_page.h"
#include "pages/machinery/all_applications_page.h"
#include "pages/machinery/apply_page.h"
#include "pages/machinery/assigned_history_page.h"
#include "pages/machinery/assign_page.h"
#include "pages/machinery/cost_stats_page.h"
#include "pages/machinery/dispatch_export_page.h"
#include "pages/machinery/dispatched_page.h"
#include "pages/machinery/driver_tasks_page.h"
#include "pages/machinery/dispatch_kanban_page.h"
#include "pages/machinery/my_applications_page.h"
#include "pages/machinery/pending_list_page.h"
#include "pages/rating/my_reputation_page.h"
#include "pages/repair/all_orders_page.h"
#include "pages/repair/dept_approval_page.h"
#include "pages/repair/dispatcher_pending_page.h"
#include "pages/repair/my_orders_page.h"
#include "pages/repair/order_detail_page.h"
#include "pages/repair/pending_accept_page.h"
#include "pages/repair/pending_approval_page.h"
#include "pages/repair/report_fault_page.h"
#include "pages/repair/shop_orders_page.h"
#include "pages/repair/submit_quote_page.h"
#include "pages/repair/trial_accept_page.h"
#include "pages/repair/update_progress_page.h"
#include "pages/safety/assessment_approval_page.h"
#include "pages/safety/assessment_detail_page.h"
#include "pages/safety/assessment_form_page.h"
#include "pages/safety/assessment_list_page.h"
#include "pages/shell/main_shell_page.h"
#include "pages/task/task_board_page.h"
#include "pages/vehicle_archive/archive_detail_page.h"
#include "pages/vehicle_archive/archive_form_page.h"
#include "pages/vehicle_archive/archive_list_page.h"
#include "pages/weather/weather_dashboard_page.h"
#include "pages/weather/weather_threshold_page.h"
#include "pages/weather/weather_warning_detail_page.h"
#include "pages/weather/weather_warning_list_page.h"
#include "pages/weather/weather_zone_detail_page.h"
#include "pages/weather/weather_zone_page.h"

// ---- redirect -------------------------------------------------------------------------------

bool isPublicFormPath(const QString& path)
{
    // Whole paths are compared, not prefixes, so "/machinery/apply" matches and
    // "/machinery/apply/1" does not. Each spelling must stay equal to its pattern in
    // machineryRoutes or externalRepairRoutes; if they drift apart, appRedirect sends signed-out
    // visitors of that form to the login page.
    return path == u"/machinery/apply" || path == u"/machinery/public-apply"
        || path == u"/external-repair/report";
}

// Returns the path to go to instead, or nullopt to stay. Signed out, "/tasks/board" gives
// "/login", while "/login" itself and "/machinery/apply" give nullopt. Signed in, "/login" gives
// "/home", and other paths are left to roleGuard, whose answer is returned unchanged.
std::optional<QString> appRedirect(const SignInSnapshot& signIn, const QString& path, const RoleGuard& roleGuard)
{
    const bool atLogin = path == u"/login";
    // The atLogin test keeps a signed-out user on "/login" from being redirected to "/login"
    // again.
    if (!signIn.isLoggedIn && !atLogin && !isPublicFormPath(path))
        return QStringLiteral("/login");
    // Stands before the role guard, so the guard is not asked about "/login" for a signed-in user.
    if (signIn.isLoggedIn && atLogin)
        return QStringLiteral("/home");
    // The guard takes a user, so it can't be asked without one. This line also ends the check for
    // signed-out visitors on the login page or a public form.
    if (!signIn.isLoggedIn || !signIn.user)
        return std::nullopt;
    // An empty guard means no role limits. Public forms get no exemption here: once somebody is
    // signed in, the guard is asked about "/machinery/apply" as about other paths.
    if (roleGuard)
        return roleGuard(*signIn.user, path);
    return std::nullopt;
}

// ---- the table, one function per feature ----------------------------------------------------

namespace {

// A route whose page is built from the context alone.
template<class Page>
RouteDef pageRoute(const QString& pattern, const QString& name = {})
{
    // Page must have a constructor that accepts just a PageContext; a page that needs further
    // arguments is written out with RouteDef::page, as for AttendancePage. The lambda makes a new
    // Page on each call and captures nothing, so path and query values can reach the page only
    // through ctx.
    return RouteDef::page(pattern, [](const PageContext& ctx) -> QWidget* { return new Page(ctx); }, name);
}

// Signing in and the home shell.
QList<RouteDef> coreRoutes()
{
    // "/login" and "/home" are also the two fixed targets of appRedirect, so renaming either one
    // here means changing it there as well.
    return {
        pageRoute<LoginPage>(QStringLiteral("/login")),
        pageRoute<MainShellPage>(QStringLiteral("/home")),
        pageRoute<ProfilePage>(QStringLiteral("/profile")),
    };
}

} // namespace

namespace {

// "/capture": one photo or video handed back to the caller. Video only for allowVideo=1; the
// recording limit from maxSeconds, 60 when it is missing or not a number (0 or less: none).
CameraCapturePage::Params captureParams(const PageContext& ctx)
{
    // Fields not set below keep the defaults of Params. "/camera" opens the same page class
    // without any Params, so what is set here affects only "/capture".
    CameraCapturePage::Params params;
    params.captureOnly = true;
    params.allowVideo = ctx.flag(QStringLiteral("allowVideo"));
    bool ok = false;
    // A missing parameter becomes an empty string, which toInt rejects just as it rejects text, so
    // both cases leave ok false.
    const int seconds = ctx.queryParam(QStringLiteral("maxSeconds")).value_or(QString()).toInt(&ok);
    // "90" gives 90; "abc", a missing value and a number too large for int, such as "3000000000",
    // give 60. "0" parses well and is passed on as 0, which is why ok is tested and not the number
    // itself.
    params.maxSeconds = ok ? seconds : 60;
    params.title = ctx.queryParam(QStringLiteral("title"));
    return params;
}

// A full-screen camera page: above the shell, in the camera theme of its own frame.
template<class Page>
RouteDef cameraPageRoute(const QString& pattern)
{
    // The page is constructed before the frame that receives it, so a Page constructor can't count
    // on having the frame as its parent yet. ctx.store is dereferenced and must not be null. Page
    // needs the same one-argument constructor as for pageRoute.
    return RouteDef::page(pattern, [](const PageContext& ctx) -> QWidget* {
        return new CameraPageFrame(*ctx.store, new Page(ctx));
    });
}

} // namespace

// The camera section: the shell of its four branches, kept alive under the dock. Its
// full-screen pages are ordinary routes outside the shell, so they stack above it and cover
// the dock; each wears the camera theme in a CameraPageFrame.
QList<RouteDef> cameraRoutes()
{
    // This function stands outside the unnamed namespaces around it, so other source files can
    // link to it, unlike the other feature functions. The first entry holds the branch pages as
    // its own list; the entries after it are siblings of the shell, although their paths also
    // start with "/camera". Moving one of them into the inner list would make it a branch under
    // the dock.
    return {
        RouteDef::branchShell(
            [](const PageContext& ctx, BranchNavigation* navigation) -> QWidget* {
                // The host gets the BranchNavigation besides the context, which is why the shell
                // has a builder of its own shape. The branch pages get only the context and no
                // CameraPageFrame here.
                return new CameraShellHost(ctx, navigation);
            },
            {
                RouteDef::page(QStringLiteral("/camera"),
                               [](const PageContext& ctx) -> QWidget* { return new CameraCapturePage(ctx); }),
                RouteDef::page(QStringLiteral("/camera/photos"),
                               [](const PageContext& ctx) -> QWidget* { return new PhotoGalleryPage(ctx); }),
                RouteDef::page(QStringLiteral("/camera/collage"), collagePage),
                RouteDef::page(QStringLiteral("/camera/edit"),
                               [](const PageContext& ctx) -> QWidget* { return new PhotoEditPage(ctx); }),
            }),
        cameraPageRoute<AppearancePage>(QStringLiteral("/camera/appearance")),
        cameraPageRoute<StoragePage>(QStringLiteral("/camera/storage")),
        cameraPageRoute<ScanReviewPage>(QStringLiteral("/camera/scan/review")),
        cameraPageRoute<TableExtractPage>(QStringLiteral("/camera/scan/table")),
        RouteDef::page(QStringLiteral("/camera/about"),
                       [](const PageContext& ctx) -> QWidget* {
                           // PlaceholderPage takes texts and the router rather than a PageContext,
                           // so cameraPageRoute can't build it and the frame is put on by hand.
                           return new CameraPageFrame(
                               *ctx.store, new PlaceholderPage(QStringLiteral("关于与版本"),
                                                               QStringLiteral("相机使用说明与版本信息（待补）"),
                                                               QStringLiteral("info_outline_rounded"), ctx.router));
                       }),
        RouteDef::page(QStringLiteral("/capture"),
                       [](const PageContext& ctx) -> QWidget* {
                           // captureParams runs each time the page is built, so every opening of
                           // "/capture" follows the query of its own context. The extra argument
                           // is also why cameraPageRoute does not fit here.
                           return new CameraPageFrame(*ctx.store, new CameraCapturePage(ctx, captureParams(ctx)));
                       }),
    };
}

namespace {

// The personal centre.
QList<RouteDef> personalRoutes()
{
    // These paths share no prefix; the group exists only in this function. None of them is a
    // public form, so appRedirect sends signed-out visitors to "/login".
    return {
        pageRoute<NotificationPage>(QStringLiteral("/notifications")),
        pageRoute<AiChatPage>(QStringLiteral("/ai-chat")),
        pageRoute<PhotoHistoryPage>(QStringLiteral("/photos")),
        pageRoute<MyReputationPage>(QStringLiteral("/rating/mine")),
        pageRoute<SuggestionInboxPage>(QStringLiteral("/suggestions")),
    };
}

// The daily quiz, its leaderboard, practice and the wrong-answer book; "/admin/quiz" is open to
// every role.
QList<RouteDef> quizRoutes()
{
    // QuizPage has an "/admin" path but is listed here and not in adminRoutes. Anything that
    // treats the "/admin" prefix as one group has to make an exception for it.
    return {
        pageRoute<QuizLeaderboardPage>(QStringLiteral("/quiz/leaderboard")),
        pageRoute<QuizDailyPage>(QStringLiteral("/quiz/daily")),
        pageRoute<QuizPage>(QStringLiteral("/admin/quiz")),
        pageRoute<QuizFlowPage>(QStringLiteral("/quiz/practice")),
        pageRoute<QuizWrongPage>(QStringLiteral("/quiz/wrong")),
    };
}

// Four of these patterns end in ":orderId" and need an order in the path; the others are fixed
// paths. The page constructors receive nothing but the context, so the id has to come from there.
// "/repair/pending-approval" and "/repair/pending-dept-approval" look alike but open different
// pages.
QList<RouteDef> repairRoutes()
{
    return {
        pageRoute<MyOrdersPage>(QStringLiteral("/repair/my-orders")),
        pageRoute<ShopOrdersPage>(QStringLiteral("/repair/shop-orders")),
        pageRoute<AllOrdersPage>(QStringLiteral("/repair/all-orders")),
        pageRoute<OrderDetailPage>(QStringLiteral("/repair/detail/:orderId")),
        pageRoute<SubmitQuotePage>(QStringLiteral("/repair/submit-quote/:orderId")),
        pageRoute<UpdateProgressPage>(QStringLiteral("/repair/update-progress/:orderId")),
        pageRoute<TrialAcceptPage>(QStringLiteral("/repair/trial-accept/:orderId")),
        pageRoute<PendingAcceptPage>(QStringLiteral("/repair/pending-accept")),
        pageRoute<DispatcherPendingPage>(QStringLiteral("/repair/dispatcher-pending")),
        pageRoute<PendingApprovalPage>(QStringLiteral("/repair/pending-approval")),
        pageRoute<DeptApprovalPage>(QStringLiteral("/repair/pending-dept-approval")),
        pageRoute<ReportFaultPage>(QStringLiteral("/repair/report")),
    };
}

// Repairs at outside shops; the request form is open without signing in.
QList<RouteDef> externalRepairRoutes()
{
    // Only "/external-repair/report" is named in isPublicFormPath. The other paths here, the
    // detail page included, lead a signed-out visitor to "/login". The prefix is separate from
    // "/repair", so a rule for paths beginning with "/repair/" does not cover these.
    return {
        pageRoute<ReportExternalPage>(QStringLiteral("/external-repair/report")),
        pageRoute<ExternalOrderDetailPage>(QStringLiteral("/external-repair/detail/:orderId")),
        pageRoute<ExternalRepairHomePage>(QStringLiteral("/external-repair/home")),
        pageRoute<MyExternalRequestsPage>(QStringLiteral("/external-repair/my-requests")),
        pageRoute<ExternalShopOrdersPage>(QStringLiteral("/external-repair/shop-orders")),
        pageRoute<ExternalPendingAcceptPage>(QStringLiteral("/external-repair/pending-accept")),
        pageRoute<ExternalPendingApprovalPage>(QStringLiteral("/external-repair/pending-approval")),
        pageRoute<ExternalAllOrdersPage>(QStringLiteral("/external-repair/all-orders")),
    };
}

// The personal task board, open to every signed-in user.
QList<RouteDef> taskRoutes()
{
    // Nothing in this entry makes the page need a sign-in; that follows from the path being absent
    // from isPublicFormPath.
    return {
        pageRoute<TaskBoardPage>(QStringLiteral("/tasks/board")),
    };
}

// The hazard reports: reporting and the list are for the roles the guard names; any signed-in
// user may open a hazard.
QList<RouteDef> hazardRoutes()
{
    // The three entries look equal here because the role limits are applied through the guard
    // passed to appRedirect, which sees only the user and the path. A renamed path must therefore
    // be checked against the guard too.
    return {
        pageRoute<HazardListPage>(QStringLiteral("/hazard/list")),
        pageRoute<HazardReportPage>(QStringLiteral("/hazard/report")),
        pageRoute<HazardDetailPage>(QStringLiteral("/hazard/detail/:hazardId")),
    };
}

// WorkHoursPage is listed with the administration pages although its path begins with
// "/inspection". Look here and not in inspectionRoutes when changing it, and remember that the
// path alone does not show its group.
QList<RouteDef> adminRoutes()
{
    return {
        pageRoute<UserManagementPage>(QStringLiteral("/admin/users")),
        pageRoute<ShopManagementPage>(QStringLiteral("/admin/shops")),
        pageRoute<ConfigPage>(QStringLiteral("/admin/config")),
        pageRoute<BackupPage>(QStringLiteral("/admin/backup")),
        pageRoute<ExportPage>(QStringLiteral("/admin/export")),
        pageRoute<WorkHoursPage>(QStringLiteral("/inspection/work-hours")),
    };
}

QList<RouteDef> machineryRoutes()
{
    // "/machinery/apply" and "/machinery/public-apply" are two different page classes, and both
    // are open without signing in through isPublicFormPath. The assign and detail patterns take
    // ":appId"; the remaining paths are fixed.
    return {
        pageRoute<MyApplicationsPage>(QStringLiteral("/machinery/my-applications")),
        pageRoute<ApplyPage>(QStringLiteral("/machinery/apply")),
        pageRoute<CostStatsPage>(QStringLiteral("/machinery/cost-stats")),
        pageRoute<PendingListPage>(QStringLiteral("/machinery/pending")),
        pageRoute<AssignPage>(QStringLiteral("/machinery/assign/:appId")),
        pageRoute<ApplicationDetailPage>(QStringLiteral("/machinery/detail/:appId")),
        pageRoute<DriverTasksPage>(QStringLiteral("/machinery/driver-tasks")),
        pageRoute<DispatchKanbanPage>(QStringLiteral("/machinery/kanban")),
        pageRoute<PublicApplyPage>(QStringLiteral("/machinery/public-apply")),
        pageRoute<AllApplicationsPage>(QStringLiteral("/machinery/all")),
        pageRoute<DispatchedPage>(QStringLiteral("/machinery/dispatched")),
        pageRoute<DispatchExportPage>(QStringLiteral("/machinery/dispatch-export")),
        pageRoute<AssignedHistoryPage>(QStringLiteral("/machinery/assigned-history")),
    };
}

// The paths nest but the routes do not: "/ledger/budget/config" is a sibling of "/ledger/budget"
// and of "/ledger" in this list, not a child. Each entry builds its own page, and none is wrapped
// in the page of the shorter path.
QList<RouteDef> ledgerRoutes()
{
    return {
        pageRoute<LedgerHomePage>(QStringLiteral("/ledger")),
        pageRoute<BudgetPage>(QStringLiteral("/ledger/budget")),
        pageRoute<BudgetConfigPage>(QStringLiteral("/ledger/budget/config")),
        pageRoute<BudgetImportPage>(QStringLiteral("/ledger/budget/import")),
        pageRoute<MonthlyLedgerPage>(QStringLiteral("/ledger/monthly")),
        pageRoute<MaintenancePage>(QStringLiteral("/ledger/maintenance")),
        pageRoute<KpiRankingPage>(QStringLiteral("/ledger/kpi")),
        pageRoute<ThresholdConfigPage>(QStringLiteral("/ledger/thresholds")),
    };
}

// AttendancePage serves two paths and takes a second argument, false for "/inspection/attendance"
// and true for "/inspection/attendance/overtime", so both entries are written out instead of using
// pageRoute. Swapping the two values would swap the pages behind the paths. The work-hours page
// with the same prefix is in adminRoutes.
QList<RouteDef> inspectionRoutes()
{
    // The vehicle-records pattern has two parameters, so a link must supply both the vehicle id
    // and the plate; "/inspection/vehicle-records/7" is a segment short. The three parts paths
    // have different lengths, which keeps "management" from being taken for a ":partId".
    return {
        pageRoute<MorningCheckPage>(QStringLiteral("/inspection/morning-check")),
        RouteDef::page(QStringLiteral("/inspection/attendance"),
                       [](const PageContext& ctx) -> QWidget* { return new AttendancePage(ctx, false); }),
        RouteDef::page(QStringLiteral("/inspection/attendance/overtime"),
                       [](const PageContext& ctx) -> QWidget* { return new AttendancePage(ctx, true); }),
        pageRoute<MidCheckPage>(QStringLiteral("/inspection/mid-check")),
        pageRoute<EveningCheckPage>(QStringLiteral("/inspection/evening-check")),
        pageRoute<ParkingOverviewPage>(QStringLiteral("/inspection/parking-overview")),
        pageRoute<PartsRequisitionPage>(QStringLiteral("/inspection/parts/requisition/:partId")),
        pageRoute<MyRecordsPage>(QStringLiteral("/inspection/my-records")),
        pageRoute<AllRecordsPage>(QStringLiteral("/inspection/all-records")),
        pageRoute<VehicleRecordsPage>(QStringLiteral("/inspection/vehicle-records/:vehicleId/:plate")),
        pageRoute<InspectionDetailPage>(QStringLiteral("/inspection/detail/:recordId")),
        pageRoute<AttendanceReportPage>(QStringLiteral("/inspection/attendance-report")),
        pageRoute<StaffCheckinPage>(QStringLiteral("/inspection/staff-checkin")),
        pageRoute<PartsListPage>(QStringLiteral("/inspection/parts")),
        pageRoute<PartsManagementPage>(QStringLiteral("/inspection/parts/management")),
        pageRoute<TodaySummaryPage>(QStringLiteral("/inspection/today-summary")),
        pageRoute<VehicleWorkStatsPage>(QStringLiteral("/inspection/vehicle-work-stats")),
        pageRoute<MachineTelemetryPage>(QStringLiteral("/inspection/machine-telemetry/:vehicleId")),
        pageRoute<VehicleLocationsPage>(QStringLiteral("/inspection/vehicle-locations")),
    };
}

QList<RouteDef> vehicleArchiveRoutes()
{
    // ArchiveFormPage serves both adding and editing; the two routes differ in ":plateNumber",
    // which only the edit path carries. Vehicles are addressed by plate number here, not by a
    // numeric id as the key name ":vehicleId" is used in inspectionRoutes. The edit and detail
    // routes are the only ones in this table given a name, so code that refers to them by name
    // depends on these strings as well as on the patterns.
    return {
        pageRoute<ArchiveListPage>(QStringLiteral("/vehicle-archive/list")),
        pageRoute<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add")),
        pageRoute<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/:plateNumber"), QStringLiteral("vehicle-archive-edit")),
        pageRoute<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/:plateNumber"),
                                     QStringLiteral("vehicle-archive-detail")),
    };
}

// Developer pages; the role guard keeps them to admin, ops and dept_leader.
QList<RouteDef> devRoutes()
{
    // The route is part of the table in every build, since no condition surrounds it here or in
    // appRoutes.
    return {
        pageRoute<IconExportPage>(QStringLiteral("/dev/export-icon")),
    };
}

QList<RouteDef> dispatchRoutes()
{
    // Neither path is a public form, so both need a sign-in; any limit by role has to come from
    // the guard.
    return {
        pageRoute<DispatchReportPage>(QStringLiteral("/dispatch/report")),
        pageRoute<DispatchWorkspacePage>(QStringLiteral("/dispatch/workspace")),
    };
}

// The digital staff's reports; the role guard admits leaders and drivers besides the superusers.
QList<RouteDef> digitalStaffRoutes()
{
    // The two patterns differ in length, so the list and a single report can't be confused. A
    // fixed third segment added later, such as "/digital-staff/reports/new", would have the same
    // shape as the ":id" pattern, and its place relative to that entry would need thought.
    return {
        pageRoute<ReportCenterPage>(QStringLiteral("/digital-staff/reports")),
        pageRoute<ReportDetailPage>(QStringLiteral("/digital-staff/reports/:id")),
    };
}

// The evening duty: every signed-in user reports, opens the switch page, the board and the
// views; the schedule is the dispatchers' (guards).
QList<RouteDef> dutyRoutes()
{
    // All five entries are built alike. The limit on "/duty/schedule" depends on the guard knowing
    // exactly this path, so the two must be changed together.
    return {
        pageRoute<DutyReportPage>(QStringLiteral("/duty/report")),
        pageRoute<DutyOnPage>(QStringLiteral("/duty/on")),
        pageRoute<DutyBoardPage>(QStringLiteral("/duty/board")),
        pageRoute<DutySchedulePage>(QStringLiteral("/duty/schedule")),
        pageRoute<DutyViewsPage>(QStringLiteral("/duty/views")),
    };
}

// Safety assessments: issuing, the list, a notice's detail and the approval queue.
QList<RouteDef> safetyRoutes()
{
    // AssessmentFormPage is used twice: "/safety/assessment/issue" brings no id, while the edit
    // path brings ":assessmentId". A change to the form's constructor therefore has to work with
    // and without that parameter.
    return {
        pageRoute<AssessmentListPage>(QStringLiteral("/safety/assessment/list")),
        pageRoute<AssessmentFormPage>(QStringLiteral("/safety/assessment/issue")),
        pageRoute<AssessmentFormPage>(QStringLiteral("/safety/assessment/edit/:assessmentId")),
        pageRoute<AssessmentDetailPage>(QStringLiteral("/safety/assessment/detail/:assessmentId")),
        pageRoute<AssessmentApprovalPage>(QStringLiteral("/safety/assessment/pending")),
    };
}

// Weather warnings: open to every signed-in user (the role guard keeps only the zone and
// threshold administration to administrators).
QList<RouteDef> weatherRoutes()
{
    // Singular and plural paths are different pages: "/weather/zone/:zoneId/:zoneName" and
    // "/weather/warning/:warningId" carry parameters, "/weather/zones" and "/weather/warnings" do
    // not. A zone link needs the name as well as the id, so "/weather/zone/7" does not fill the
    // pattern.
    return {
        pageRoute<WeatherDashboardPage>(QStringLiteral("/weather")),
        pageRoute<WeatherZoneDetailPage>(QStringLiteral("/weather/zone/:zoneId/:zoneName")),
        pageRoute<WeatherWarningListPage>(QStringLiteral("/weather/warnings")),
        pageRoute<WeatherWarningDetailPage>(QStringLiteral("/weather/warning/:warningId")),
        pageRoute<WeatherZonePage>(QStringLiteral("/weather/zones")),
        pageRoute<WeatherThresholdPage>(QStringLiteral("/weather/thresholds")),
    };
}

} // namespace

// Builds a new list on each call and keeps nothing between calls. A new feature function has to be
// added here, or its paths are missing from the table.
QList<RouteDef> appRoutes()
{
    QList<RouteDef> routes;
    // Appending a list to a list adds its elements one by one, so the result is a single list in
    // the order of these lines. The camera shell stays one element, with its branch pages inside
    // it.
    routes << coreRoutes();
    routes << cameraRoutes();
    routes << repairRoutes();
    routes << personalRoutes();
    routes << quizRoutes();
    routes << adminRoutes();
    routes << machineryRoutes();
    routes << ledgerRoutes();
    routes << inspectionRoutes();
    routes << vehicleArchiveRoutes();
    routes << devRoutes();
    routes << externalRepairRoutes();
    routes << dispatchRoutes();
    routes << taskRoutes();
    routes << hazardRoutes();
    routes << digitalStaffRoutes();
    routes << dutyRoutes();
    routes << safetyRoutes();
    routes << weatherRoutes();
    return routes;
}
