#pragma once
// What the morning, mid and evening check forms share: the page under its app bar with the
// form scrolled below, the photos and videos and the submit button at the form's end, the
// driver's messages, the submission's end (the draft dropped, the page closed) and, for the
// forms that keep one, the draft of the signed-in user.
#include "app_export.h"
#include "navigation/router.h"
#include "pages/inspection/check_form_parts.h"
#include "services/draft_fields.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class AsyncView;
class QComboBox;
class FilledActionButton;
class FormDraft;
class FormSubmit;
class MediaSection;
class Store;

class APP_EXPORT CheckFormPage : public QWidget {
    Q_OBJECT
public:
    bool isSubmitting() const { return m_submitting; }
    bool isDraftSavePending() const;
    std::optional<qint64> vehicleId() const { return m_vehicleId; }
    // The chosen vehicle is read in kilometres (by its type).
    bool isKmVehicle() const;
    MediaSection* media() const { return m_media; }

    // Checks the form and sends it through the form's submit path; completes when the answer
    // is in.
    QCoro::Task<void> submit();
    FormSubmit* form() const { return m_form; }

Q_SIGNALS:
    // The draft was written (tests count saves).
    void draftSaved();

protected:
    // `name` is the check's ("早检"): the app bar's title and the button's "提交<name>".
    CheckFormPage(const PageContext& ctx, QString name, QWidget* parent);

    void paintEvent(QPaintEvent*) override;
    // The check's own checks and post, run by the form's submit path.
    virtual QCoro::Task<void> send() = 0;

    // Keeps the form as the draft `draftKeyOf(signed-in user id)`, written `delayMs` after a
    // change. The draft belongs to the user the page was opened for, also when it closes on
    // sign-out. The page flushes it in its own destructor, while its fields still stand.
    void keepDraft(const std::function<QString(std::optional<qint64>)>& draftKeyOf, std::function<DraftFields()> fields);
    void scheduleDraftSave();

    CheckFormFrame buildFrame();
    // Photos and videos and the submit button end the form; the form is shown under a view of
    // the driver's vehicles (`m_view`), or bare.
    void finishFrame(const CheckFormFrame& frame, bool vehiclesView);

    // The chosen vehicle takes the plate and type the driver's list gives it; one the list
    // lacks keeps what it was named by when it is the one already chosen (a restored draft's).
    void takeListedVehicle(qint64 vehicleId);
    // The form under the driver's vehicles (see showVehicleList); a vehicle of a restored draft
    // the driver no longer has stays listed as the draft names it.
    void renderVehicleList();
    // What the server says of the vehicle the driver has today; none when it could not be read,
    // then logged as "<logTag> <failure>: <error>" and `notice` told the driver.
    QCoro::Task<std::optional<TodayVehicle>> fetchTodayVehicle(QString logTag, QString failure, QString notice);

    // No submission under way and a vehicle chosen (else "请选择车辆").
    bool mayStartSubmit();
    void updateSubmitButton();
    void message(const QString& text);
    // The end of a submission: what the office answered said, the draft dropped and the page
    // closed; or, when nothing was said, the failure said and the button back.
    void finishSubmit(const std::optional<QString>& said, const QString& failure);

    PageContext m_ctx;
    Store& m_store;
    bool m_submitting = false;
    FormDraft* m_draft = nullptr;
    std::optional<qint64> m_vehicleId;
    std::optional<QString> m_plate;
    std::optional<QString> m_vehicleType;
    QComboBox* m_vehicleCombo = nullptr;
    AsyncView* m_view = nullptr;
    MediaSection* m_media = nullptr;
    FilledActionButton* m_submit = nullptr;
    FormSubmit* m_form = nullptr;

private:
    QString m_name;
};
