#pragma once
// The one way a form sends. The form (a page or a dialog) owns a FormSubmit made with its
// send coroutine; its submit button and any other way to send go through submit(), which
//  - refuses with "照片上传中，请稍候" while anything uploads for the form, and with
//    "有照片上传失败，请重试或删除" while a photo whose upload failed is still shown;
//  - ignores a press while the form is sending;
//  - sends under the form's attempt key (SubmitAttempt): a resend after an answer that never
//    came carries the same Idempotency-Key, a new one only once the server has answered.
// A photo belongs to its form from the moment it is picked until its address is in the form or
// it failed and shows 重试: a control that adds photos is an UploadSource, which runs the
// control's whole pick (choosing, reading, resizing, uploading each file) with the form held,
// and a retry of a failed one runs the same way (FailedUploads). No page registers by hand;
// runForForm() is the one way to run such work, and the kit's own pieces (the picker, the
// failed tiles) report through setUploads() and setFailed().
//
//   m_form = new FormSubmit(this, [this] { return send(); });
//   m_form->bind(m_submitButton);
//   QCoro::Task<void> MyPage::submit() { return m_form->submit(); }
#include "app_export.h"
#include "services/http_hooks.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;

class APP_EXPORT FormSubmit : public QObject {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<void>()>;

    FormSubmit(QWidget* form, Send send);
    ~FormSubmit() override;

    // The form `inside` belongs to: the FormSubmit of the nearest widget holding one, from
    // `inside` up; null when it is in no form.
    static FormSubmit* of(const QObject* inside);

    QWidget* form() const;
    // Sends as described above; completes when the send has.
    QCoro::Task<void> submit();
    // A click on `button` submits; the button is the form's (a sweep presses it).
    void bind(QAbstractButton* button);
    QAbstractButton* button() const { return m_button; }
    bool isSending() const { return m_sending; }
    // For a send that waits (a confirmation, a reading) before its post: starts the post under
    // the attempt's key. Two statements, as the coroutine rules want:
    //   QCoro::Task<R> posting = m_form->underAttempt([&] { return actions->submitX(x); });
    //   R result = co_await std::move(posting);
    template<class Start>
    auto underAttempt(Start start) -> decltype(start())
    {
        SubmitAttemptScope scope(m_sending ? m_attempt : nullptr);
        return start();
    }

    // Running and failed uploads of `source` (any stable address), replacing its last counts.
    void setUploads(const void* source, int running);
    void setFailed(const void* source, int failed);
    int uploads() const;
    int failedUploads() const;
    // The controls under the form marked as adding photos to it.
    QList<class UploadSource*> sources() const;

    static QString uploadingText();
    static QString failedText();

Q_SIGNALS:
    void uploadsChanged();
    void sendingChanged(bool sending);

private:
    Send m_send;
    QPointer<QAbstractButton> m_button;
    QHash<const void*, int> m_running;
    QHash<const void*, int> m_failed;
    std::shared_ptr<SubmitAttempt> m_attempt;
    bool m_sending = false;
};

// One piece of photo work running for the form that holds `inside` (none: nothing is counted),
// for as long as it lives.
class APP_EXPORT FormUpload {
public:
    explicit FormUpload(const QObject* inside);
    ~FormUpload();
    FormUpload(const FormUpload&) = delete;
    FormUpload& operator=(const FormUpload&) = delete;

private:
    QPointer<FormSubmit> m_form;
};

using PhotoWork = std::function<QCoro::Task<void>()>;

// Starts `work` with the form of `inside` held until it has ended (detached, as spawn() does,
// with `inside` as its context). The hold is taken before the work starts.
APP_EXPORT void runForForm(QObject* inside, PhotoWork work);
// The same, awaited.
APP_EXPORT QCoro::Task<void> runForFormAwaited(QObject* inside, PhotoWork work);

// A control (a "相册" tile, a photo button, "拍照") that adds photos to its form: a click runs
// `add` through runForForm, so the page connects nothing itself. `fromDisk` adds photos from
// the files the platform's file picker gives, as the control's own choice "from the album"
// does without the sheet in between (a test picks through it); the one-argument form uses
// `add` for both.
class APP_EXPORT UploadSource : public QObject {
    Q_OBJECT
public:
    UploadSource(QAbstractButton* control, PhotoWork add);
    UploadSource(QAbstractButton* control, PhotoWork add, PhotoWork fromDisk);
    // A camera control: it takes no files from disk.
    static UploadSource* camera(QAbstractButton* control, PhotoWork add);

    QWidget* control() const;
    bool picksFromDisk() const { return bool(m_fromDisk); }
    // Held as a click's pick is; completes when the photos are in (or failed).
    QCoro::Task<void> pickFromDisk();

private:
    PhotoWork m_add;
    PhotoWork m_fromDisk;
};
