#pragma once
// "隐患上报": a new hazard with its location, severity, an optional responsible person and
// deadline, the description and photos. Everything typed and chosen is kept as a draft of the
// signed-in user until the report went through (or into the offline queue).
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>

class FormSubmit;
class FilledActionButton;
class FormDraft;
class HazardDeadlineField;
struct HazardReportDraft;
class MediaSection;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class Store;

class APP_EXPORT HazardReportPage : public QWidget {
    Q_OBJECT
public:
    static const QStringList& severities(); // "低", "一般", "高", "紧急"

    explicit HazardReportPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~HazardReportPage() override;

    // "hazard_report_<user id>", 0 when nobody is signed in.
    static QString draftKey(std::optional<qint64> userId);

    QString severity() const { return m_severity; }
    std::optional<qint64> responsibleId() const { return m_responsibleId; }
    QString deadline() const;
    QStringList photos() const;
    MediaSection* media() const { return m_media; }
    bool isDraftSavePending() const;

    QCoro::Task<void> submit();

Q_SIGNALS:
    // The draft was written (tests count saves).
    void draftSaved();

private:
    QCoro::Task<void> send();
    void buildSkeleton();
    void renderPersons();
    void renderSubmit();
    void chooseSeverity(const QString& severity);
    void scheduleDraftSave();
    HazardReportDraft draftFields() const;
    void restoreDraft();

    PageContext m_ctx;
    Store& m_store;
    FormDraft* m_draft;

    QString m_severity = QStringLiteral("一般");
    std::optional<qint64> m_responsibleId;

    QLineEdit* m_location;
    QButtonGroup* m_severityGroup;
    QWidget* m_personSection;
    QWidget* m_personsLoading;
    QComboBox* m_persons;
    QLineEdit* m_personsFailed;
    HazardDeadlineField* m_deadline;
    QPlainTextEdit* m_description;
    MediaSection* m_media;
    FilledActionButton* m_submit;
    FormSubmit* m_formSubmit = nullptr;
};
