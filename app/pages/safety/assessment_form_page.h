#pragma once
// "/safety/assessment/issue" and "/safety/assessment/edit/:assessmentId": the one form of a
// safety assessment notice. A new notice is always "通报"; an edited one keeps its type and is
// submitted again after the record has been read once (the form waits on its progress
// indicator until then, for good when none comes). No draft is kept.
#include "app_export.h"
#include "navigation/router.h"
#include "models/safety.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QStringList>
#include <QWidget>
#include <optional>

class FormSubmit;
class FilledActionButton;
class MediaSection;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

// The assessment day of a form: a day, or a stored text that reads as none (kept unchanged).
struct APP_EXPORT AssessmentDay {
    std::optional<QDate> day;
    QString stored;

    // Eight digits or "yyyy-MM-dd" (a time after it ignored) give the day; an empty text
    // gives `today`; any other text is kept as stored.
    static AssessmentDay fromStored(const QString& text, QDate today);
    // "yyyy-MM-dd", or the stored text.
    QString shown() const;
    // Eight digits, or the stored text.
    QString sent() const;
};

class APP_EXPORT AssessmentFormPage : public QWidget {
    Q_OBJECT
public:
    explicit AssessmentFormPage(const PageContext& ctx, QWidget* parent = nullptr);

    bool isEdit() const { return m_id.has_value(); }
    bool isLoaded() const { return m_loaded; }
    std::optional<qint64> targetId() const { return m_targetId; }
    const QString& assessType() const { return m_type; }
    const AssessmentDay& day() const { return m_day; }
    QStringList photos() const;

    // The form, or in edit mode until the record is in, the progress indicator.
    QStackedWidget* body() const { return m_stack; }
    QWidget* form() const { return m_form; }
    // The person choice: loading, failed or the list.
    QStackedWidget* personArea() const { return m_personArea; }
    QComboBox* personBox() const { return m_personBox; }
    QLineEdit* personFailed() const { return m_personFailed; }
    QLineEdit* titleField() const { return m_title; }
    QAbstractButton* dateBox() const { return m_dateBox; }
    QPlainTextEdit* contentField() const { return m_content; }
    MediaSection* mediaSection() const { return m_media; }
    FilledActionButton* submitButton() const { return m_submit; }

    QCoro::Task<void> submit();
    QCoro::Task<void> pickDate();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> send();
    QWidget* buildForm();
    void renderPeople();
    void renderSubmit();
    void renderDate();
    void fill(const Assessment& a);
    QCoro::Task<void> load();

    PageContext m_ctx;
    std::optional<qint64> m_id;
    bool m_loaded = false;
    std::optional<qint64> m_targetId;
    QString m_loadedTargetName; // shown when the person list lacks the loaded target
    QString m_type = QStringLiteral("通报");
    AssessmentDay m_day;
    QStackedWidget* m_stack;
    QWidget* m_form;
    QStackedWidget* m_personArea;
    QComboBox* m_personBox;
    QLineEdit* m_personFailed;
    QLineEdit* m_title;
    QAbstractButton* m_dateBox;
    QPlainTextEdit* m_content;
    MediaSection* m_media;
    FilledActionButton* m_submit;
    FormSubmit* m_formSubmit = nullptr;
};
