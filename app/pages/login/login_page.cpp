/*
 * Builds the sign-in screen: a scrolled column with phone and password fields, the gold sign-in
 * button, two public entries, a password hint and an optional filing link. Submitting starts a
 * login on the watched auth notifier, and the outcome comes back through its state: render() turns
 * the button's spinner on or off and showPendingError() puts a waiting error in the bar. An error
 * is shown while the page is visible and then cleared in a later event-loop turn, with
 * m_clearQueued blocking a second showing in between. The watch comes last in the constructor,
 * once the widgets exist.
 */
#include "pages/login/login_page.h"

#include "theme/app_theme.h"
#include "settings/filing_record.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "platform/url_launcher.h"
#include "navigation/router.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The sign-in screen's own colours; they do not follow the active palette.
const QColor kBgStart(0x0F, 0x19, 0x23);
const QColor kBgMiddle(0x1A, 0x27, 0x40);
const QColor kBgEnd(0x15, 0x20, 0x2D);
const QColor kGold(0xC8, 0xA0, 0x4A);
const QColor kGlow(0xD4, 0xAF, 0x37);
// The sign-in page's error bar keeps this fixed red in every palette; it is not the palette's
// danger colour.
const QColor kErrorRed(0xD3, 0x2F, 0x2F);
const QColor kInk(0x0F, 0x19, 0x23);       // text on gold
const QColor kMuted(0x8A, 0x94, 0xA3);     // subtitle, link
const QColor kFieldIcon(0xA8, 0xB2, 0xC0);

// The rounded gold square with the silver engineer, on a soft glow.
class Logo : public QWidget {
public:
    static constexpr int kSquare = 84;
    static constexpr int kGlowMargin = 22;

    explicit Logo(QWidget* parent) : QWidget(parent)
    {
        // The widget is 84 + 2 * 22 = 128 pixels a side, which leaves the glow 22 pixels around
        // the square; paintEvent places the square at (22, 22) to match.
        setFixedSize(kSquare + 2 * kGlowMargin, kSquare + 2 * kGlowMargin);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The radius is half the width, 64. Up to 0.45 of it, about 29 pixels, the alpha stays at
        // 0.30, then it falls to zero at the widget's edge. The square reaches 42 pixels from the
        // centre, so the flat part lies hidden under it and the fading part shows around it.
        QRadialGradient glow(centre, width() / 2.0);
        QColor c = kGlow;
        c.setAlphaF(0.30);
        glow.setColorAt(0.45, c);
        c.setAlphaF(0.0);
        glow.setColorAt(1.0, c);
        p.fillRect(rect(), glow);

        const QRectF square(kGlowMargin, kGlowMargin, kSquare, kSquare);
        QLinearGradient fill(square.topLeft(), square.bottomRight());
        fill.setColorAt(0, kGlow.lighter(112));
        fill.setColorAt(1, kGold.darker(112));
        p.setPen(QPen(QColor(255, 236, 179, 110), 1));
        p.setBrush(fill);
        p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);

        // Silver: the glyph as a mask filled with a light-to-steel gradient, over a dark copy.
        const int glyph = 54;
        const QRectF glyphRect(centre.x() - glyph / 2.0, centre.y() - glyph / 2.0, glyph, glyph);
        const QString icon = QStringLiteral("engineering");
        AppIcons::paint(p, glyphRect.translated(0, 2), icon, QColor(0x5A, 0x46, 0x1E, 150));
        const qreal dpr = devicePixelRatioF();
        // The image is sized in device pixels and given the ratio before anything is painted, so
        // the code below can go on in logical units: at a ratio of 2 the 54-unit glyph gets 108 by
        // 108 real pixels and stays sharp.
        QImage silver(QSize(glyph, glyph) * dpr, QImage::Format_ARGB32_Premultiplied);
        silver.setDevicePixelRatio(dpr);
        silver.fill(Qt::transparent);
        {
            QPainter mask(&silver);
            mask.setRenderHint(QPainter::Antialiasing);
            AppIcons::paint(mask, QRectF(0, 0, glyph, glyph), icon, Qt::white);
            // SourceIn keeps the gradient where the glyph has been painted, scaled by the glyph's
            // alpha, and leaves the rest transparent. The white of the glyph does not reach the
            // screen; its coverage alone matters.
            mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient metal(0, 0, 0, glyph);
            metal.setColorAt(0, QColor(0xFB, 0xFC, 0xFD));
            metal.setColorAt(0.55, QColor(0xC9, 0xCF, 0xD6));
            metal.setColorAt(1, QColor(0x8C, 0x95, 0xA0));
            mask.fillRect(QRectF(0, 0, glyph, glyph), metal);
        }
        p.drawImage(glyphRect.topLeft(), silver);
    }
};

// Full-width gold button; while a sign-in runs it is half transparent and shows a white
// progress circle in place of its label (the label stays its accessible name).
class SignInButton : public QPushButton {
public:
    explicit SignInButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
    {
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
        setFont(appFont(17, QFont::Bold));
        m_spin = new InterfaceTimer(this, 40);
        // Each tick turns the arc by 24 degrees, so a full turn takes 15 ticks and the modulo
        // brings 360 back to 0.
        connect(m_spin, &InterfaceTimer::timeout, this, [this] {
            m_angle = (m_angle + 24) % 360;
            update();
        });
    }

    // Switches the button between its label and the running circle. LoginPage::render() may call
    // this with an unchanged value, which returns before the timer is touched. Disabling the
    // button also blocks Enter in the password field, because submit() checks isEnabled() first.
    void setLoading(bool loading)
    {
        if (loading == m_loading)
            return;
        m_loading = loading;
        setEnabled(!loading);
        if (loading)
            m_spin->start();
        else
            m_spin->stop();
        update();
    }
    bool isLoading() const { return m_loading; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The half opacity covers the fill; it goes back to full before the label or the circle is
        // drawn, so those stay bright on the dimmed button.
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        QLinearGradient fill(r.topLeft(), r.bottomRight());
        QColor start = kGlow, end = kGold;
        if (isDown()) {
            start = start.darker(108);
            end = end.darker(108);
        } else if (underMouse() && isEnabled()) {
            start = start.lighter(108);
            end = end.lighter(108);
        }
        fill.setColorAt(0, start);
        fill.setColorAt(1, end);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 10, 10);
        if (hasFocus() && isEnabled()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
            p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 8, 8);
        }
        p.setOpacity(1.0);
        if (m_loading) {
            const qreal d = 20;
            const QRectF arc(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, 70), 2.5));
            p.drawEllipse(arc);
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
            // QPainter counts angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. The minus sign makes the growing m_angle turn clockwise, and 100 * 16 draws
            // an arc of 100 degrees: at m_angle 24 it starts at -384, which is 24 degrees below
            // three o'clock.
            p.drawArc(arc, -m_angle * 16, 100 * 16);
            return;
        }
        p.setPen(kInk);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    InterfaceTimer* m_spin;
    bool m_loading = false;
    int m_angle = 0;
};

// Makes one input line for the dark page. The hint disappears once something is typed, so the
// accessible name is passed separately. The colours sit in the field's own style sheet and
// placeholder palette, which keeps them apart from the active palette.
QLineEdit* makeField(const QString& hint, const QString& icon, const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(name);
    field->setFont(appFont(15));
    addFieldPicture(field, AppIcons::icon(icon, 20, kFieldIcon));
    QPalette pal = field->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 95));
    field->setPalette(pal);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgba(255,255,255,0.06); color: #FFFFFF; min-height: 48px; max-height: 48px;"
        " border: 1px solid rgba(200,160,74,0.35); border-radius: 10px; padding: 0px 12px 0px 6px;"
        " selection-background-color: #C8A04A; selection-color: #0F1923; }"
        "QLineEdit:hover { border-color: rgba(212,175,55,0.6); }"
        "QLineEdit:focus { border: 1px solid #D4AF37; background: rgba(255,255,255,0.09); }"));
    return field;
}

QPushButton* makePublicButton(const QString& text, const QString& icon, QWidget* parent)
{
    auto* b = new QPushButton(AppIcons::icon(icon, 18, kGlow), text, parent);
    b->setAccessibleName(text);
    b->setFixedHeight(42);
    b->setIconSize(QSize(18, 18));
    b->setFont(appFont(14, QFont::DemiBold));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(200,160,74,0.10); color: #D4AF37; border: 1px solid rgba(200,160,74,0.55);"
        " border-radius: 10px; padding: 0px 10px; }"
        "QPushButton:hover { background: rgba(200,160,74,0.20); }"
        "QPushButton:pressed { background: rgba(200,160,74,0.28); }"
        "QPushButton:focus { border: 1px solid #D4AF37; }"));
    return b;
}

} // namespace

// Builds the widgets from top to bottom and connects them before the store is touched. Without a
// store the page still appears, but m_auth and m_launcher stay null: submit() and render() then
// return at once, and the filing link reports that no browser could be opened.
LoginPage::LoginPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("loginPage"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport must not fill itself, or it would cover the gradient that paintEvent draws on
    // the page.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.20); border-radius: 3px; margin: 2px;"
        " min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(212,175,55,0.55); }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    outer->addWidget(scroll);

    // The page paints the background; the scroll area only moves the column over it.
    auto* canvas = new QWidget;
    canvas->setProperty("transparentViewport", true);
    canvas->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch();
    auto* column = new QWidget(canvas);
    column->setObjectName(QStringLiteral("loginColumn"));
    column->setMaximumWidth(400);
    column->setMinimumWidth(300);
    // The column has the one stretch factor in this row, so it grows first, up to its 400; the
    // plain stretches then share the rest. A 1000-pixel viewport leaves 300 on either side.
    centre->addWidget(column, 1);
    centre->addStretch();
    scroll->setWidget(canvas);

    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(24, 24, 24, 16);
    v->setSpacing(0);
    // Spare height is split two parts above to three below, where addStretch(3) follows the hint
    // button, so the content sits a little higher than the middle: of 100 spare pixels, 40 go
    // above and 60 below.
    v->addStretch(2);

    // 1-2. Logo, title, subtitle.
    v->addWidget(new Logo(column), 0, Qt::AlignHCenter);
    v->addSpacing(4);
    auto* title = new QLabel(QStringLiteral("Darvenor平台"), column);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(appFont(26, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    v->addWidget(title);
    v->addSpacing(6);
    auto* subtitle = new QLabel(QStringLiteral("Vardelo系统"), column);
    subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setFont(appFont(13));
    subtitle->setStyleSheet(QStringLiteral("color: #8A94A3; letter-spacing: 2px;"));
    v->addWidget(subtitle);
    v->addSpacing(36);

    // 3-4. Phone and password.
    m_phone = makeField(QStringLiteral("请输入手机号"), QStringLiteral("phone"), QStringLiteral("手机号"), column);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    setStartsWithFocus(m_phone);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    v->addWidget(m_phone);
    v->addSpacing(14);
    m_password = makeField(QStringLiteral("请输入密码"), QStringLiteral("lock"), QStringLiteral("密码"), column);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    // setStyleSheet replaces the whole sheet, so the field's rules are read back and the extra one
    // is added behind them. 8226 is the code point of the bullet, U+2022, drawn for each hidden
    // character.
    m_password->setStyleSheet(m_password->styleSheet()
                              + QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    connect(m_password, &QLineEdit::returnPressed, this, &LoginPage::submit);
    v->addWidget(m_password);
    v->addSpacing(24);

    // 5. Sign in.
    m_signIn = new SignInButton(QString::fromUtf8(kSignInText), column);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setAccessibleName(QString::fromUtf8(kSignInText));
    connect(m_signIn, &QPushButton::clicked, this, &LoginPage::submit);
    v->addWidget(m_signIn);
    v->addSpacing(16);

    // 6. The two forms open to everybody.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* apply = makePublicButton(QStringLiteral("用车申请"), QStringLiteral("local_shipping"), column);
    apply->setObjectName(QStringLiteral("publicApplyButton"));
    connect(apply, &QPushButton::clicked, this,
            [this] { m_ctx.router->push(QStringLiteral("/machinery/public-apply")); });
    auto* report = makePublicButton(QStringLiteral("外部报修"), QStringLiteral("build"), column);
    report->setObjectName(QStringLiteral("externalReportButton"));
    connect(report, &QPushButton::clicked, this,
            [this] { m_ctx.router->push(QStringLiteral("/external-repair/report")); });
    row->addWidget(apply, 1);
    row->addWidget(report, 1);
    v->addLayout(row);
    v->addSpacing(20);

    // 7. Passwords are changed from the personal centre after signing in.
    auto* change = new QPushButton(QStringLiteral("修改密码"), column);
    change->setObjectName(QStringLiteral("changePasswordButton"));
    change->setAccessibleName(QStringLiteral("修改密码"));
    change->setCursor(Qt::PointingHandCursor);
    change->setFont(appFont(12));
    change->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #8A94A3; border: 1px solid #3E4A5C;"
        " border-radius: 14px; padding: 5px 16px; min-height: 0px; }"
        "QPushButton:hover { color: #C3CAD4; border-color: #5A687C; }"
        "QPushButton:focus { border-color: #D4AF37; }"));
    connect(change, &QPushButton::clicked, this,
            [this] { showError(QStringLiteral("请在登录后通过个人中心修改密码")); });
    v->addWidget(change, 0, Qt::AlignHCenter);
    v->addStretch(3);

    // 8. The public filing record, when this deployment names one.
    const FilingRecord& filing = FilingRecord::current();
    m_filing = new QPushButton(filing.number, column);
    m_filing->setObjectName(QStringLiteral("filingLink"));
    m_filing->setAccessibleName(filing.number);
    m_filing->setCursor(Qt::PointingHandCursor);
    QFont linkFont = appFont(12);
    linkFont.setUnderline(true);
    m_filing->setFont(linkFont);
    m_filing->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #6B7686; border: none; padding: 4px 8px; min-height: 0px; }"
        "QPushButton:hover { color: #9AA4B2; }"));
    m_filing->setVisible(filing.isSet());
    connect(m_filing, &QPushButton::clicked, this, [this] { spawn(this, openFilingLookup()); });
    v->addSpacing(16);
    v->addWidget(m_filing, 0, Qt::AlignHCenter);

    // watch() hands back the notifier, whose address goes into a QPointer so that later code can
    // test whether it still lives. The first render() picks up a login already running. It can't
    // show an error yet, because the page is not visible during construction; showEvent() sees to
    // that.
    if (m_ctx.store) {
        m_auth = &m_ctx.store->watch(authProvider, this, [this] { render(); });
        m_launcher = m_ctx.store->appContext().urlLauncher();
        render();
    }
}

void LoginPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, kBgStart);
    g.setColorAt(0.5, kBgMiddle);
    g.setColorAt(1, kBgEnd);
    p.fillRect(rect(), g);
}

void LoginPage::showEvent(QShowEvent*)
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    // After the first frame: an error left before the router brought the user here (the
    // expired sign-in) is shown now.
    QPointer<LoginPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->showPendingError();
    });
}

// Runs after changes of the watched sign-in state and once from the constructor. The cast holds
// because the constructor puts nothing but a SignInButton into m_signIn.
void LoginPage::render()
{
    if (!m_auth)
        return;
    static_cast<SignInButton*>(m_signIn)->setLoading(m_auth->state().isLoading);
    showPendingError();
}

void LoginPage::showPendingError()
{
    // A page that is not on screen (being built, or replaced) leaves the message for the one
    // that is; a message already shown waits for its clearing, so it never shows twice.
    if (!m_auth || !isVisible() || m_clearQueued)
        return;
    const std::optional<QString> error = m_auth->state().error;
    if (!error)
        return;
    showError(*error);
    m_clearQueued = true;
    // Cleared in a later turn, so every other watcher still sees it.
    QPointer<LoginPage> self(this);
    QPointer<AuthNotifier> auth = m_auth;
    // The flag drops after clearError(), so a render() set off by the clearing itself still meets
    // it and returns early. Both pointers are tested because the page or the notifier may be gone
    // by then.
    QTimer::singleShot(0, this, [self, auth] {
        if (auth)
            auth->clearError();
        if (self)
            self->m_clearQueued = false;
    });
}

// Started by the button and by Enter in the password field. Enter does not go through the button,
// so the isEnabled() test is what stops a second login while one runs. A phone of blanks trims to
// nothing and is answered on the page, with no login started. The result is not awaited here:
// progress and errors arrive through render().
void LoginPage::submit()
{
    if (!m_auth || !m_signIn->isEnabled())
        return;
    const QString phone = m_phone->text().trimmed();
    const QString password = m_password->text().trimmed();
    if (phone.isEmpty()) {
        showError(QStringLiteral("请输入手机号"));
        return;
    }
    spawn(m_auth.data(), m_auth->login(phone, password));
}

void LoginPage::showError(const QString& text)
{
    showColoredSnackBar(this, text, PaletteColor(kErrorRed));
}

// Asks the launcher to open the filing site and reports a failure in the bar. opened starts as
// false, so a null launcher, an invalid address, a refusal and an exception all end in the same
// message. The page may be gone after co_await, so the address and the launcher are copied to
// locals beforehand and self is tested before the page is used.
QCoro::Task<> LoginPage::openFilingLookup()
{
    QPointer<LoginPage> self(this);
    const QUrl url = FilingRecord::current().lookupUrl;
    UrlLauncher* launcher = m_launcher;
    bool opened = false;
    if (launcher && url.isValid()) {
        try {
            opened = co_await launcher->launch(url);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[LoginPage] 打不开备案查询网站:" << e.what();
        }
    }
    if (!opened && self)
        self->showError(QStringLiteral("打不开浏览器"));
}

#include "moc_login_page.cpp"
