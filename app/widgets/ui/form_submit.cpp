/*
 * Lets a form send once at a time, and only when no photo work stands in the way. Photo work holds
 * a FormUpload, which finds its form by walking up the parents and counts against it until it is
 * destroyed; submit() checks those counts before it starts the send coroutine. The attempt is
 * stored in the form, so it can outlast a submit() that got no answer. Failures of a send or of
 * photo work are caught for the cleanup, then rethrown to the awaiting caller.
 */
#include "widgets/ui/form_submit.h"

#include "core/spawn.h"
#include "services/http_hooks.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QWidget>
#include <exception>
#include <numeric>

namespace {

int total(const QHash<const void*, int>& counts)
{
    return std::accumulate(counts.cbegin(), counts.cend(), 0);
}

// The send, started with `attempt` current: the posts it makes before its first wait take the
// attempt's key.
QCoro::Task<void> startWith(const FormSubmit::Send& send, std::shared_ptr<SubmitAttempt> attempt)
{
    // As this is no coroutine, the scope ends when send() first waits and hands back its task, so
    // the attempt is not left current for other code.
    SubmitAttemptScope scope(std::move(attempt));
    return send();
}

} // namespace

FormSubmit::FormSubmit(QWidget* form, Send send) : QObject(form), m_send(std::move(send))
{
    setObjectName(QStringLiteral("formSubmit"));
}

FormSubmit::~FormSubmit() = default;

FormSubmit* FormSubmit::of(const QObject* inside)
{
    // A FormSubmit is a child of its form, not an ancestor of the controls, so each widget on the
    // way up is searched for a direct child. With nested forms the inner one wins.
    for (const QObject* o = inside; o; o = o->parent()) {
        if (auto* own = qobject_cast<FormSubmit*>(const_cast<QObject*>(o)))
            return own;
        if (o->isWidgetType())
            if (auto* found = o->findChild<FormSubmit*>(QString(), Qt::FindDirectChildrenOnly))
                return found;
    }
    return nullptr;
}

QWidget* FormSubmit::form() const
{
    return static_cast<QWidget*>(parent());
}

QCoro::Task<void> FormSubmit::submit()
{
    if (m_sending)
        co_return;
    if (uploads() > 0) {
        showSnackBar(form(), uploadingText());
        co_return;
    }
    if (failedUploads() > 0) {
        showSnackBar(form(), failedText());
        co_return;
    }
    // An attempt left from an unanswered post is reused: posted true and answered false keep it
    // below, so the next press sends the same key.
    if (!m_attempt)
        m_attempt = std::make_shared<SubmitAttempt>();
    const std::shared_ptr<SubmitAttempt> attempt = m_attempt;
    // The form may be deleted while the send waits, so after the wait members are reached only
    // through this pointer.
    QPointer<FormSubmit> self(this);
    m_sending = true;
    Q_EMIT sendingChanged(true);
    std::exception_ptr failure;
    // The exception is stored so that the sending state is cleared on failure too, before the
    // caller sees the error.
    try {
        co_await startWith(m_send, attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Kept while a post went out and no answer came back: the user's resend is the same.
        if (self->m_attempt == attempt && (attempt->answered || !attempt->posted))
            self->m_attempt.reset();
        self->m_sending = false;
        Q_EMIT self->sendingChanged(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void FormSubmit::bind(QAbstractButton* button)
{
    m_button = button;
    connect(button, &QAbstractButton::clicked, this, [this] { spawn(this, submit()); });
}

void FormSubmit::setUploads(const void* source, int running)
{
    // The count replaces the source's last one: 3, then 1, leaves 1. Zero removes the entry, so no
    // key stays behind for a source that is gone.
    if (running > 0)
        m_running.insert(source, running);
    else
        m_running.remove(source);
    Q_EMIT uploadsChanged();
}

void FormSubmit::setFailed(const void* source, int failed)
{
    if (failed > 0)
        m_failed.insert(source, failed);
    else
        m_failed.remove(source);
    Q_EMIT uploadsChanged();
}

int FormSubmit::uploads() const
{
    return total(m_running);
}

int FormSubmit::failedUploads() const
{
    return total(m_failed);
}

QList<UploadSource*> FormSubmit::sources() const
{
    // The search goes through all depths and would also find the sources of a form nested in this
    // one; of() leaves those out.
    QList<UploadSource*> out;
    for (UploadSource* s : form()->findChildren<UploadSource*>())
        if (FormSubmit::of(s) == this)
            out << s;
    return out;
}

QString FormSubmit::uploadingText()
{
    return QStringLiteral("照片上传中，请稍候");
}

QString FormSubmit::failedText()
{
    return QStringLiteral("有照片上传失败，请重试或删除");
}

FormUpload::FormUpload(const QObject* inside) : m_form(FormSubmit::of(inside))
{
    if (m_form)
        m_form->setUploads(this, 1);
}

FormUpload::~FormUpload()
{
    if (m_form)
        m_form->setUploads(this, 0);
}

namespace {

// Let go when the work has ended, not when its frame goes (an awaiting caller may keep the
// task long after).
QCoro::Task<void> keepFormHeld(std::shared_ptr<FormUpload> hold, QCoro::Task<void> work)
{
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }
    // Released before the rethrow, so the form is no longer held when the caller handles the
    // failure.
    hold.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Not a coroutine: the hold is taken before `work` starts (a task runs at once up to its
// first wait), then kept by the frame that awaits it.
QCoro::Task<void> startFormHeld(QObject* inside, const PhotoWork& work)
{
    auto hold = std::make_shared<FormUpload>(inside);
    return keepFormHeld(std::move(hold), work());
}

} // namespace

void runForForm(QObject* inside, PhotoWork work)
{
    spawn(inside, startFormHeld(inside, work));
}

QCoro::Task<void> runForFormAwaited(QObject* inside, PhotoWork work)
{
    return startFormHeld(inside, work);
}

UploadSource::UploadSource(QAbstractButton* control, PhotoWork add) : UploadSource(control, add, add) {}

UploadSource::UploadSource(QAbstractButton* control, PhotoWork add, PhotoWork fromDisk)
    : QObject(control), m_add(std::move(add)), m_fromDisk(std::move(fromDisk))
{
    setObjectName(QStringLiteral("uploadSource"));
    connect(control, &QAbstractButton::clicked, this, [this] { runForForm(this->control(), m_add); });
}

UploadSource* UploadSource::camera(QAbstractButton* control, PhotoWork add)
{
    // The empty third argument is what makes picksFromDisk() false.
    return new UploadSource(control, std::move(add), PhotoWork());
}

QCoro::Task<void> UploadSource::pickFromDisk()
{
    return startFormHeld(control(), m_fromDisk ? m_fromDisk : m_add);
}

QWidget* UploadSource::control() const
{
    return static_cast<QWidget*>(parent());
}

#include "moc_form_submit.cpp"
