/*
 * Builds the profile page's dialogs: a password change, a suggestion form, a palette picker and an
 * about box. The two forms work alike: the send button calls submit(), which checks the input and
 * a busy flag and then spawns a coroutine; that one sets the flag, awaits the request through
 * runDialogRequest and reports the outcome. The dialog may be closed or destroyed during the
 * await, so both coroutines test for that before they touch a member again. A failure clears the
 * flag and leaves the form open for another try, while a success ends in finish(true). The palette
 * sheet only hands back the chosen id, and the about box opens links through a callback from its
 * caller.
 */
#include "pages/profile/profile_dialogs.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "settings/filing_record.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/admin_provider.h"
#include "services/api_response.h"
#include "providers/suggestion_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/snack_bar.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

// Counts only A to Z in either case: accented, full-width and Chinese letters do not, though
// QChar::isLetter() would accept them. An empty text gives false.
bool hasAsciiLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// Counts only 0 to 9; QChar::isDigit() would also accept full-width digits.
bool hasAsciiDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A masked field under its label; the label names it for screen readers.
QLineEdit* passwordField(const QString& label, const char* objectName, QVBoxLayout* column, QWidget* parent)
{
    // Both widgets belong to `parent`; the column only places them, so the returned pointer is
    // good for as long as the parent lives.
    auto* caption = new QLabel(label, parent);
    caption->setProperty("fg", QStringLiteral("text2"));
    caption->setFont(appFont(12));
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setEchoMode(QLineEdit::Password);
    // Sets the mask character by its code point, so that it does not depend on the platform style.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    field->setAccessibleName(label);
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    return field;
}

// The palette's preview: its background, bordered in its border colour, holding its surface
// and gold side by side.
class PalettePreview : public QWidget {
public:
    PalettePreview(const AppPalette& palette, QWidget* parent) : QWidget(parent), m_palette(palette)
    {
        setFixedSize(44, 32);
        // Lets the mouse through to the row beneath, so that a tap on the preview is a tap on the
        // row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_palette.border(), 1));
        p.setBrush(m_palette.bg());
        // A pen 1 wide is centred on its path. The half-pixel inset puts the border exactly on the
        // outermost pixels instead of clipping half of it at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(m_palette.surface());
        // The two bars sit centred in the 44 by 32 box: 12 free, 8 of surface, 4 between, 8 of
        // gold, 12 free; and 7 above and below their height of 18.
        p.drawRoundedRect(QRectF(12, 7, 8, 18), 2, 2);
        p.setBrush(m_palette.gold());
        p.drawRoundedRect(QRectF(24, 7, 8, 18), 2, 2);
    }

private:
    // A copy, so that painting never depends on the lifetime of the constructor's argument.
    AppPalette m_palette;
};

// A palette's row: preview, label, and a gold check on the active one.
class PaletteRow : public QAbstractButton {
public:
    PaletteRow(const AppPalette& palette, bool active, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("paletteRow"));
        setText(palette.label);
        setAccessibleName(palette.label);
        // The checked state tells assistive tools which palette is active, as the gold icon alone
        // would not.
        setCheckable(true);
        setChecked(active);
        setAccessibleDescription(active ? QStringLiteral("当前") : QString());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent reads
        // underMouse() and would otherwise show a stale wash.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(48);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(12);
        row->addWidget(new PalettePreview(palette, this));
        // A label of its own is needed because paintEvent draws no text; the text set on the
        // button itself is not painted.
        auto* label = new QLabel(palette.label, this);
        label->setFont(appFont(14));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        if (active)
            row->addWidget(new IconView(QStringLiteral("check"), 20, ColorRole::Gold, this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A resting row paints nothing and shows the sheet behind it. Being pressed wins over
        // hover and focus: 10% wash against 5%.
        if (!isDown() && !underMouse() && !hasFocus())
            return;
        QPainter p(this);
        QColor wash = AppColors::text();
        wash.setAlphaF(isDown() ? 0.10 : 0.05);
        p.fillRect(rect(), wash);
    }
    // Checked marks the palette active at opening; a tap answers, it does not toggle.
    void nextCheckState() override {}
};

QLabel* aboutLine(const QString& text, int px, const char* fg, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px));
    l->setProperty("fg", QString::fromLatin1(fg));
    l->setAlignment(Qt::AlignHCenter);
    // Long lines such as the font credit break instead of forcing the dialog wider.
    l->setWordWrap(true);
    return l;
}

// Underlined gold text that opens an address.
QPushButton* aboutLink(const QString& label, const QUrl& url, const std::function<void(QUrl)>& open, QWidget* parent)
{
    auto* link = new QPushButton(label, parent);
    link->setObjectName(QStringLiteral("aboutLink"));
    link->setAccessibleName(label);
    // The visible label does not show where the link leads, so the address goes into the
    // description.
    link->setAccessibleDescription(url.toString());
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont font = appFont(13);
    font.setUnderline(true);
    link->setFont(font);
    link->setProperty("fg", AppPalette::roleName(ColorRole::Gold));
    link->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 2px 6px; }"));
    // The lambda keeps its own copies of the callback and the address, as both references end with
    // this function. Calling an empty std::function would throw, so a tap without a callback does
    // nothing.
    QObject::connect(link, &QPushButton::clicked, link, [open, url] {
        if (open)
            open(url);
    });
    return link;
}

} // namespace

// Returns the message of the first broken rule, or nullopt when all hold. The order decides what
// the user reads: "12345" lacks a letter too, but is reported as too short. Both texts are trimmed
// first, so " abc123 " matches "abc123", while "ab1" followed by five spaces has only three
// characters and fails.
std::optional<QString> passwordRuleFailure(const QString& newPassword, const QString& confirmation)
{
    const QString pwd = newPassword.trimmed();
    if (pwd.size() < 6)
        return QStringLiteral("新密码至少6位");
    if (!hasAsciiLetter(pwd))
        return QStringLiteral("密码必须包含字母");
    if (!hasAsciiDigit(pwd))
        return QStringLiteral("密码必须包含数字");
    if (pwd != confirmation.trimmed())
        return QStringLiteral("两次密码输入不一致");
    return std::nullopt;
}

// ---- ChangePasswordDialog ---------------------------------------------------------------------

ChangePasswordDialog::ChangePasswordDialog(Store* store, QWidget* parent)
    : ModalDialog(QStringLiteral("修改密码"), parent), m_store(store)
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    setMaximumPanelWidth(420);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(6);
    m_old = passwordField(QStringLiteral("原密码"), "oldPasswordField", fields, this);
    fields->addSpacing(6);
    m_new = passwordField(QStringLiteral("新密码（6位以上，需含字母+数字）"), "newPasswordField", fields, this);
    fields->addSpacing(6);
    m_confirm = passwordField(QStringLiteral("确认新密码"), "confirmPasswordField", fields, this);
    body()->addLayout(fields);

    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    m_cancel->setObjectName(QStringLiteral("cancelPasswordButton"));
    setCancelButton(m_cancel);
    m_send = addButton(QStringLiteral("确认修改"), [this] { submit(); }, DialogButton::Filled);
    m_send->setObjectName(QStringLiteral("confirmPasswordButton"));
    // Focus is set from the event loop, after the constructor has returned. The field is the
    // timer's context object, so nothing runs if it is destroyed before then.
    QTimer::singleShot(0, m_old, [old = m_old] { old->setFocus(Qt::OtherFocusReason); });
}

void ChangePasswordDialog::submit()
{
    // The button is not disabled during a request; this test is what drops a second tap.
    if (m_changing)
        return;
    if (const std::optional<QString> broken = passwordRuleFailure(m_new->text(), m_confirm->text())) {
        showDangerSnackBar(this, *broken);
        return;
    }
    // The new password is sent trimmed, just as the rules judged it. The old one goes exactly as
    // typed, since spaces may belong to it.
    spawn(this, change(m_old->text(), m_new->text().trimmed()));
}

void ChangePasswordDialog::setChanging(bool changing)
{
    m_changing = changing;
    m_send->setText(changing ? QStringLiteral("修改中...") : QStringLiteral("确认修改"));
    // The accessible name follows the label, so that a screen reader hears the busy state as well.
    m_send->setAccessibleName(m_send->text());
}

// Takes its strings by value: they live in the coroutine frame, whereas references to submit()'s
// temporaries would dangle after the first suspension.
QCoro::Task<void> ChangePasswordDialog::change(QString oldPassword, QString newPassword)
{
    QPointer<ChangePasswordDialog> self(this);
    // Where the outcome still shows when a navigation took the dialog away meanwhile.
    QPointer<QWidget> host(window());
    // Set before the first suspension, so that submit() already sees the flag when the event loop
    // runs again.
    setChanging(true);
    QCoro::Task<QString> request = m_store->read(adminActionsProvider).changePassword(oldPassword, newPassword);
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request));
    // The order matters: isClosed() is a call on this dialog and may only run once `self` shows
    // that it still exists.
    if (!self || isClosed()) {
        // A failure is on the window already.
        if (host && !failure)
            showColoredSnackBar(host, QStringLiteral("密码修改成功"), ColorRole::Success);
        co_return;
    }
    if (failure) {
        // The fields keep their text, so the user can correct one and send again.
        setChanging(false);
        showDangerSnackBar(this, *failure);
        co_return;
    }
    // The busy flag stays set on success, so no further tap can send while the dialog finishes.
    showColoredSnackBar(this, QStringLiteral("密码修改成功"), ColorRole::Success);
    finish(true);
}

// ---- SuggestionDialog -------------------------------------------------------------------------

SuggestionDialog::SuggestionDialog(Store* store, QWidget* parent)
    : ModalDialog(QStringLiteral("意见与建议"), parent), m_store(store)
{
    setObjectName(QStringLiteral("suggestionDialog"));
    setMaximumPanelWidth(460);
    QLabel* intro = addMessage(QStringLiteral("团队的进步需要你的付出，感谢你的意见，让我们一起进步。"));
    intro->setWordWrap(true);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("suggestionText"));
    m_text->setPlaceholderText(QStringLiteral("请写下你的建议..."));
    m_text->setAccessibleName(QStringLiteral("建议内容"));
    // Tab leaves the field instead of typing a tab, so the keyboard reaches the switch and the
    // buttons.
    m_text->setTabChangesFocus(true);
    // The height follows the field's own font: with a line spacing of 20 it is 5 × 20 + 16 = 116.
    const QFontMetrics fm(m_text->font());
    m_text->setFixedHeight(fm.lineSpacing() * 5 + 16); // five lines; more scroll inside
    body()->addWidget(m_text);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const QString switchText = QStringLiteral("匿名提交");
    auto* label = new QLabel(switchText, this);
    label->setFont(appFont(13));
    row->addWidget(label, 1);
    m_anonymous = new QCheckBox(this);
    m_anonymous->setObjectName(QStringLiteral("anonymousSwitch"));
    m_anonymous->setProperty("switch", true);
    m_anonymous->setAccessibleName(switchText);
    label->setBuddy(m_anonymous);
    row->addWidget(m_anonymous);
    body()->addLayout(row);

    m_cancel = addButton(QStringLiteral("取消"), [this] { dismiss(); });
    m_cancel->setObjectName(QStringLiteral("suggestionCancel"));
    setCancelButton(m_cancel);
    m_submit = addButton(QStringLiteral("提交"), [this] { submit(); }, DialogButton::Filled);
    m_submit->setObjectName(QStringLiteral("suggestionSubmit"));
    QTimer::singleShot(0, m_text, [text = m_text] { text->setFocus(Qt::OtherFocusReason); });
}

void SuggestionDialog::submit()
{
    const QString content = m_text->toPlainText().trimmed();
    // A blank text, a request under way or a missing store ends here without a message. send()
    // uses the store unchecked and relies on this test.
    if (content.isEmpty() || m_sending || !m_store)
        return;
    // The switch is read now, so toggling it during the request changes nothing.
    spawn(this, send(content, m_anonymous->isChecked()));
}

void SuggestionDialog::setSending(bool sending)
{
    m_sending = sending; // one request at a time, so a double tap does not send twice
}

QCoro::Task<void> SuggestionDialog::send(QString content, bool anonymous)
{
    QPointer<SuggestionDialog> self(this);
    QPointer<QWidget> host(window());
    setSending(true);
    bool queued = false;
    // Held as a local so that the service lives in the coroutine frame until the request is over;
    // a temporary would be destroyed at the end of its statement, before the await.
    SuggestionService service = m_store->read(suggestionServiceProvider);
    QCoro::Task<bool> request = service.submit(content, anonymous);
    const std::optional<QString> failure = co_await runDialogRequest(this, std::move(request), &queued);
    // Worked out ahead of the closed test because both the window and the dialog may have to show
    // it. A queued suggestion gets its own text instead of the thanks; after a failure the text
    // goes unused.
    const QString done = queued ? ApiResponse::queuedText() : QStringLiteral("感谢你的建议！");
    if (!self || isClosed()) {
        // Taken away by a navigation meanwhile: the outcome still shows (a failure already does).
        if (host && !failure)
            showSnackBar(host, done);
        co_return;
    }
    // Cleared on either outcome, but only below the test above, since it writes to a member.
    setSending(false);
    if (failure) {
        showDangerSnackBar(this, *failure);
        co_return;
    }
    showSnackBar(this, done);
    finish(true);
}

// ---- PaletteSheet -----------------------------------------------------------------------------

PaletteSheet::PaletteSheet(const QString& activeId, QWidget* parent) : BottomSheet(QString(), parent)
{
    setObjectName(QStringLiteral("paletteSheet"));
    setTitle(QStringLiteral("外观"));
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("外观"), this);
    title->setFont(appFont(16, QFont::DemiBold));
    head->addWidget(title);
    head->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("选完立刻生效"), this);
    hint->setFont(appFont(12));
    hint->setProperty("fg", QStringLiteral("text2"));
    head->addWidget(hint);
    body()->addLayout(head);
    body()->setSpacing(2);
    for (const AppPalette& palette : AppPalette::all()) {
        auto* row = new PaletteRow(palette, palette.id == activeId, this);
        // Captures the id by value, since the loop's reference is gone when the click comes.
        // Tapping the active palette also finishes the sheet, with the same id.
        connect(row, &QAbstractButton::clicked, this, [this, id = palette.id] { finish(id); });
        body()->addWidget(row);
        m_rows << row;
    }
}

// ---- AboutDialog ------------------------------------------------------------------------------

QString AboutDialog::productLine()
{
    return QStringLiteral("Keltor铜业 · Darvenor系统");
}

QString AboutDialog::fontCredit()
{
    return QStringLiteral("字体：Noto Sans CJK（SIL Open Font License 1.1）、Material Icons（Apache License 2.0）");
}

// Stacks its lines from top to bottom; version, filing number, privacy policy and maker each leave
// no gap when they have no value, while product and font credit are always there.
AboutDialog::AboutDialog(const std::optional<QString>& versionLine, std::function<void(QUrl)> open, QWidget* parent)
    : ModalDialog(QStringLiteral("关于"), parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setMaximumPanelWidth(420);
    QWidget* host = this;
    auto* product = aboutLine(productLine(), 15, "text", host);
    product->setObjectName(QStringLiteral("aboutProduct"));
    body()->addWidget(product);
    if (versionLine) {
        auto* version = aboutLine(*versionLine, 13, "text2", host);
        version->setObjectName(QStringLiteral("aboutVersion"));
        body()->addWidget(version);
    }
    const FilingRecord& filing = FilingRecord::current();
    if (filing.isSet())
        body()->addWidget(aboutLink(filing.number, filing.lookupUrl, open, host), 0, Qt::AlignHCenter);
    const AboutSettings& about = AboutSettings::current();
    // A default-constructed QUrl is not valid, so without a configured address the link is left
    // out.
    if (about.privacyPolicyUrl.isValid())
        body()->addWidget(aboutLink(QStringLiteral("隐私政策"), about.privacyPolicyUrl, open, host), 0,
                          Qt::AlignHCenter);
    if (!about.makerLine.isEmpty()) {
        auto* maker = aboutLine(about.makerLine, 12, "text2", host);
        maker->setObjectName(QStringLiteral("aboutMaker"));
        body()->addWidget(maker);
    }
    auto* fonts = aboutLine(fontCredit(), 11, "text2", host);
    fonts->setObjectName(QStringLiteral("aboutFonts"));
    body()->addWidget(fonts);
    setDefaultButton(addButton(QStringLiteral("关闭"), QVariant(true)));
}

#include "moc_profile_dialogs.cpp"
