/*
 * Checks StatusBadge and the functions that map status codes to colours, by value and by painted
 * pixel. Table-driven slots feed codes through each colour function and compare the result with a
 * palette role. The painting slots draw a badge into an image, read single pixels and compare them
 * with opacities worked out by hand. The active palette is shared global state, so code that
 * switches it does so through a scope guard. The last slot saves pictures of badges under two
 * palettes and compares no pixels.
 */
#include "support/test_main.h"

#include "theme/app_palette.h"
#include "theme/color_constants.h"
#include "widgets/status_badge.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <functional>

namespace {

using ColorFn = std::function<PaletteColor(const QString&)>;

// Turns the name in a test row into the function it stands for, so the data table can hold plain
// strings. The keys must match the first argument of each rows() call below. An unknown name
// yields an empty std::function, and calling that throws std::bad_function_call.
ColorFn colorFunction(const QString& name)
{
    static const QHash<QString, ColorFn> fns{
        {QStringLiteral("machinery"), machineryStatusColor},
        {QStringLiteral("external"), externalOrderStatusColor},
        {QStringLiteral("hazard"), hazardStatusColor},
        {QStringLiteral("severity"), hazardSeverityColor},
        {QStringLiteral("assessment"), assessmentStatusColor},
        {QStringLiteral("assessmentType"), assessmentTypeColor},
        {QStringLiteral("requisition"), partsRequisitionStatusColor},
    };
    return fns.value(name);
}

// The badge painted on white, as a user sees it on a light card.
QImage renderOnWhite(StatusBadge& badge)
{
    // The badge sits in no layout here, so it gets its size by hand. This must come before the
    // image is created, which takes its dimensions from the badge.
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren alone leaves out DrawWindowBackground, so the widget's window background does
    // not cover the white and the translucent fill blends with it.
    badge.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Same painting on an empty image. The alpha of each pixel then shows the badge's own opacity,
// which the white version hides by blending.
QImage renderOnTransparent(StatusBadge& badge)
{
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    badge.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Source-over of a colour at the given opacity onto white.
QColor overWhite(const QColor& c, double opacity)
{
    // Only the given opacity counts; the alpha of the colour itself is ignored. A channel of 205
    // at 0.1 gives 229.5 + 20.5 = 250.
    auto ch = [&](int v) { return qRound(255 * (1 - opacity) + v * opacity); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// Compares channel by channel and ignores alpha. The default tolerance of 1 absorbs rounding
// differences between the painter and overWhite().
bool near(const QColor& a, const QColor& b, int tolerance = 1)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A fill pixel: inside the left padding, clear of border and text.
QPoint fillPixel(const StatusBadge& badge)
{
    // Uses the current height, so the badge must already have been sized, which both render
    // helpers do.
    return {4, badge.height() / 2};
}

// Switches the active palette for one scope. The destructor also runs when a failing QVERIFY or
// QCOMPARE returns early, so a failed test does not leave its palette to the next one.
class ActivePalette {
public:
    // The earlier palette is saved in the initialiser list, before the body replaces it.
    explicit ActivePalette(const QString& id) : saved_(AppColors::active())
    {
        AppColors::setActive(AppPalette::byId(id));
    }
    ~ActivePalette() { AppColors::setActive(saved_); }

private:
    AppPalette saved_;
};

} // namespace

// Qt Test pairs a slot with its table by name: colorFunctions() runs once for each row of
// colorFunctions_data(). Renaming one means renaming the other.
class StatusBadgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colorFunctions_data();
    void colorFunctions();
    void assessmentTypeLabel_data();
    void assessmentTypeLabel();
    void fillAndBorderReplaceOpacity();
    void followsPaletteChange();
    void sizeFollowsStyle();
    void accessibleAsText();
    void renderRow();
};

// Each row names a function, a code and the expected role. The role travels as an int and is cast
// back to ColorRole in the test. Beside the known codes stand near misses, such as another case, a
// trailing space or a status of another list, which must fall back to Text2.
void StatusBadgeTest::colorFunctions_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("role");
    const int W = int(ColorRole::Warning), D = int(ColorRole::Danger),
              S = int(ColorRole::Success), I = int(ColorRole::Info), B = int(ColorRole::Blue),
              T = int(ColorRole::Text2);
    // The row tag joins function and code, for example "hazard closed", so a failure names its
    // case. An empty code is shown as "(empty)".
    auto rows = [](const char* fn, std::initializer_list<std::pair<QString, int>> cases) {
        for (const auto& [code, role] : cases)
            QTest::addRow("%s %s", fn, code.isEmpty() ? "(empty)" : qPrintable(code))
                << QString::fromLatin1(fn) << code << role;
    };
    rows("machinery", {{"pending", W}, {"assigned", B}, {"in_progress", B}, {"completed", S},
                       {"early_completed", S}, {"cancelled", T}, {"Pending", T}, {"", T},
                       {"rejected", T}});
    // The same code can mean different roles in different lists: "completed" is Warning here but
    // Success for machinery.
    rows("external", {{"pending_accept", W}, {"pending_quote", W}, {"pending_approval", W},
                      {"completed", W}, {"approved", I}, {"repairing", I}, {"accepted", S},
                      {"repaired", S}, {"rejected", D}, {"cancelled", D},
                      {"pending_dispatcher", T}, {"pending_dispatcher_review", T},
                      {"pending_dept_approval", T}, {"pending", T}, {"", T}, {"Approved", T}});
    rows("hazard", {{"reported", W}, {"assigned", W}, {"rectifying", I}, {"completed", W},
                    {"verified", S}, {"closed", T}, {"", T}, {"Verified", T}});
    rows("severity", {{QStringLiteral("低"), S}, {QStringLiteral("一般"), W},
                      {QStringLiteral("高"), D}, {QStringLiteral("紧急"), D},
                      {QStringLiteral("中"), T}, {QStringLiteral("高 "), T}, {"", T}});
    rows("assessment", {{"pending", W}, {"approved", S}, {"rejected", D}, {"Pending", T},
                        {"cancelled", T}, {"", T}});
    // The match is on the whole text: the longer label that contains the type falls back to Text2.
    rows("assessmentType", {{QStringLiteral("通报"), W}, {QStringLiteral("考核通报"), T},
                            {QStringLiteral("奖励"), T}, {"", T}});
    rows("requisition", {{"pending", W}, {"completed", S}, {"rejected", D}, {"approved", T},
                         {"PENDING", T}, {"", T}});
}

void StatusBadgeTest::colorFunctions()
{
    QFETCH(QString, fn);
    QFETCH(QString, code);
    QFETCH(int, role);
    const PaletteColor color = colorFunction(fn)(code);
    // Comparing resolved colours alone would also accept a fixed colour that happens to equal the
    // role's. This check asks for the role itself, which is what lets a badge follow a palette
    // change.
    QVERIFY2(color.isRole(ColorRole(role)),
             qPrintable(QStringLiteral("expected %1, got %2")
                            .arg(AppPalette::roleName(ColorRole(role)),
                                 color.resolve().name())));
    QCOMPARE(color.resolve(), AppColors::color(ColorRole(role)));
}

void StatusBadgeTest::assessmentTypeLabel_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("notice") << QStringLiteral("通报") << QStringLiteral("考核通报");
    QTest::newRow("other") << QStringLiteral("奖励") << QStringLiteral("奖励");
    QTest::newRow("already long") << QStringLiteral("考核通报") << QStringLiteral("考核通报");
    QTest::newRow("empty") << QString() << QString();
}

void StatusBadgeTest::assessmentTypeLabel()
{
    QFETCH(QString, type);
    QFETCH(QString, label);
    // The leading :: is needed because this slot has the same name and hides the free function
    // inside the class.
    QCOMPARE(::assessmentTypeLabel(type), label);
}

// Uses a colour that is already half transparent, to show that the fill's 10 % replaces that
// opacity and is not multiplied with it. Multiplying would leave about 5 %.
void StatusBadgeTest::fillAndBorderReplaceOpacity()
{
    const QColor halfRed(200, 20, 40, 128);
    StatusBadge badge(QStringLiteral("维修中"), halfRed);
    const QImage white = renderOnWhite(badge);
    QVERIFY2(near(white.pixelColor(fillPixel(badge)), overWhite(halfRed, 0.1)),
             qPrintable(white.pixelColor(fillPixel(badge)).name()));

    const QImage clear = renderOnTransparent(badge);
    const QColor fill = clear.pixelColor(fillPixel(badge));
    // 10 % of 255 is 25.5, hence 26 with one step of slack.
    QVERIFY2(qAbs(fill.alpha() - 26) <= 1, qPrintable(QString::number(fill.alpha())));
    // At alpha 26 one step of a premultiplied channel is worth about 255 / 26, nearly 10, so
    // converting back can be off by around 5. QColor(QRgb) drops the alpha, leaving only the
    // channels to compare.
    QVERIFY(near(QColor(fill.rgb()), QColor(halfRed.rgb()), 6)); // premultiplied rounding
    // The border column (x = 0, clear of the rounded corners) carries the 25 % line over the
    // 10 % fill: clearly stronger than the fill, never the colour's own 50 %.
    const QColor edge = clear.pixelColor(0, badge.height() / 2);
    // 64 is a quarter of 255, rounded, and well above the fill's 26. The upper bound of 80 stays
    // far below 128, the colour's own alpha.
    QVERIFY2(edge.alpha() >= 64 && edge.alpha() <= 80, qPrintable(QString::number(edge.alpha())));
    // The label keeps the colour unchanged, its own opacity included: 50 % over the 10 % fill
    // is 55 % where a glyph covers a pixel fully (never the opaque colour).
    int maxAlpha = 0;
    // Skipping 8 columns on each side keeps the side borders out. The top and bottom rows are
    // still scanned, but a 25 % line cannot outdo the label, so the maximum comes from a glyph.
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 8; x < clear.width() - 8; ++x)
            maxAlpha = qMax(maxAlpha, clear.pixelColor(x, y).alpha());
    // 0.5 + 0.5 * 0.1 = 0.55, and 0.55 * 255 is about 140.
    QVERIFY2(qAbs(maxAlpha - 140) <= 2, qPrintable(QString::number(maxAlpha)));
}

// One badge, built before either palette is switched on, is painted under both. Its colour
// therefore has to be looked up at paint time.
void StatusBadgeTest::followsPaletteChange()
{
    StatusBadge badge(QStringLiteral("待审批"), hazardStatusColor(QStringLiteral("reported")));
    QColor darkFill, lightFill, darkWarning, lightWarning;
    {
        ActivePalette dark(QStringLiteral("dark_gold"));
        darkWarning = AppColors::warning();
        // Rendering comes first and sizes the badge; fillPixel() then reads the new height. C++17
        // guarantees this order, as the object expression is evaluated before the call's
        // arguments.
        darkFill = renderOnWhite(badge).pixelColor(fillPixel(badge));
        QCOMPARE(badge.color(), darkWarning);
    }
    {
        ActivePalette light(QStringLiteral("light_blue"));
        lightWarning = AppColors::warning();
        // The same badge, painted again: no colour was kept from before.
        lightFill = renderOnWhite(badge).pixelColor(fillPixel(badge));
        QCOMPARE(badge.color(), lightWarning);
        // And one built afterwards.
        StatusBadge later(QStringLiteral("待审批"), hazardStatusColor(QStringLiteral("reported")));
        QCOMPARE(later.color(), lightWarning);
    }
    // Without this the test could pass on two palettes that share one warning colour, and prove
    // nothing.
    QVERIFY(darkWarning != lightWarning);
    QVERIFY2(near(darkFill, overWhite(darkWarning, 0.1)), qPrintable(darkFill.name()));
    QVERIFY2(near(lightFill, overWhite(lightWarning, 0.1)), qPrintable(lightFill.name()));
}

// Both badges carry the same text, so the style alone makes the difference in size. The checks are
// lower bounds because exact sizes depend on the font in use.
void StatusBadgeTest::sizeFollowsStyle()
{
    StatusBadge normal(QStringLiteral("已完成"), ColorRole::Success);
    StatusBadge dense(QStringLiteral("已完成"), ColorRole::Success, {10, QMargins(6, 2, 6, 2), 3});
    const QSize a = normal.sizeHint();
    const QSize b = dense.sizeHint();
    QVERIFY(a.width() > b.width());
    QVERIFY(a.height() > b.height());
    // Fixed keeps a layout from stretching the badge beyond its hint.
    QCOMPARE(normal.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Label width plus the inner spacing on both sides.
    QVERIFY(a.width() - b.width() >= 4);
    QVERIFY(a.height() - b.height() >= 2);
}

void StatusBadgeTest::accessibleAsText()
{
    StatusBadge badge(QStringLiteral("考核通报"), assessmentTypeColor(QStringLiteral("通报")));
    badge.show();
    // Qt owns the returned interface, so the test must not delete it. It can be null, hence the
    // check before it is used.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&badge);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("考核通报"));
}

// Produces one picture per palette for a person to look at. The test itself fails only when the
// file cannot be saved.
void StatusBadgeTest::renderRow()
{
    for (const QString id : {QStringLiteral("dark_gold"), QStringLiteral("light_teal")}) {
        ActivePalette active(id);
        QWidget host;
        QPalette pal = host.palette();
        // Read after the guard above has switched palettes, so the background belongs to the same
        // palette as the badges.
        pal.setColor(QPalette::Window, AppColors::surface());
        host.setPalette(pal);
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        // The rows are created without a parent; addLayout() hands them to the column. The host
        // owns all the widgets and is destroyed before the guard, so the palette stays in place
        // while they exist.
        auto* row1 = new QHBoxLayout;
        auto* row2 = new QHBoxLayout;
        column->addLayout(row1);
        column->addLayout(row2);
        const QList<std::pair<QString, PaletteColor>> badges{
            {QStringLiteral("待处理"), machineryStatusColor(QStringLiteral("pending"))},
            {QStringLiteral("执行中"), machineryStatusColor(QStringLiteral("in_progress"))},
            {QStringLiteral("维修中"), externalOrderStatusColor(QStringLiteral("repairing"))},
            {QStringLiteral("已完成"), externalOrderStatusColor(QStringLiteral("accepted"))},
            {QStringLiteral("已驳回"), externalOrderStatusColor(QStringLiteral("rejected"))},
            {QStringLiteral("已取消"), machineryStatusColor(QStringLiteral("cancelled"))},
        };
        for (const auto& [label, color] : badges)
            row1->addWidget(new StatusBadge(label, color));
        // The stretch takes the spare width, so the badges stay together on the left.
        row1->addStretch(1);
        row2->addWidget(new StatusBadge(QStringLiteral("紧急"),
                                        hazardSeverityColor(QStringLiteral("紧急")),
                                        {10, QMargins(6, 2, 6, 2), 3}));
        row2->addWidget(new StatusBadge(::assessmentTypeLabel(QStringLiteral("通报")),
                                        assessmentTypeColor(QStringLiteral("通报")),
                                        {10, QMargins(6, 2, 6, 2), 3}));
        // A literal colour instead of a role: this badge looks the same in both pictures apart
        // from what lies behind it.
        row2->addWidget(new StatusBadge(QStringLiteral("待调度审批"), QColor(0xe6, 0x7e, 0x22)));
        row2->addStretch(1);
        host.resize(460, 80);
        host.show();
        const QImage shot = host.grab().toImage();
        // The palette id is part of the file name, so the second pass does not overwrite the first
        // picture.
        QVERIFY(shot.save(testsupport::outputDir()
                          + QStringLiteral("/status_badges_%1.png").arg(id)));
    }
}

VARDELO_TEST_MAIN(StatusBadgeTest)
#include "status_badge_test.moc"
