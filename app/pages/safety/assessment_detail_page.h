#pragma once
// "/safety/assessment/detail/:assessmentId": one notice with its fields, the rejection's
// reason, its text and photos; the PDF of an approved notice, and for the issuer of a rejected
// one the way back into the form.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/safety.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPushButton>
#include <QWidget>
#include <optional>

class AsyncView;
class QVBoxLayout;

// One line of the information card; without a colour the value is in the text colour.
struct APP_EXPORT AssessmentInfoRow {
    QString label;
    QString value;
    std::optional<PaletteColor> valueColor;
};

class APP_EXPORT AssessmentDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit AssessmentDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The rows of the information card, in order; the approver and the decision's time only
    // when the record has them.
    static QList<AssessmentInfoRow> infoRows(const Assessment& a);
    // "考核通报_<assess_no>.pdf"; the download service makes it safe for the folder.
    static QString pdfFileName(const Assessment& a);

    AsyncView* view() const { return m_view; }
    // The rows on screen; empty while no notice is shown.
    const QList<AssessmentInfoRow>& shownRows() const { return m_rows; }
    // Null while not shown.
    QWidget* reasonBox() const { return m_reasonBox; }
    QPushButton* pdfButton() const { return m_pdf; }
    QPushButton* editButton() const { return m_edit; }
    // The notice shown; none while loading, after a failure or without a record.
    const std::optional<Assessment>& notice() const { return m_notice; }

    // The PDF button: one download per call.
    QCoro::Task<void> downloadPdf();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showNotice(const Assessment& a);
    qint64 signedInUserId() const;

    PageContext m_ctx;
    qint64 m_id;
    AsyncView* m_view;
    QWidget* m_body;
    QVBoxLayout* m_sections;
    QWidget* m_reasonBox = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_edit = nullptr;
    QList<AssessmentInfoRow> m_rows;
    std::optional<Assessment> m_notice;
};
