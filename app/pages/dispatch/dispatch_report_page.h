#pragma once
// "/dispatch/report": any signed-in user reports a matter to the production dispatch section
// (category, title, description, location, photos, anonymity for tip-offs and sensitive
// information) and follows his own matters on the second tab, each opening its progress in a
// dialog. A report that cannot be sent is not kept: the form stays filled for another try.
#include "app_export.h"
#include "navigation/router.h"
#include "models/dispatch.h"
#include "pages/dispatch/dispatch_detail_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class FailedUploads;
struct FailedUpload;

class FormSubmit;
template<class T>
class ListQueryView;
class AsyncView;
class ChipButton;
class FlowLayout;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class RefreshButton;
class Store;

// My matter's progress: category and status, description, who follows it up and the lines.
class APP_EXPORT DispatchMineDialog : public DispatchDetailDialog {
    Q_OBJECT
public:
    DispatchMineDialog(Store& store, DispatchReport card, QWidget* parent = nullptr);

protected:
    void renderRecord(QVBoxLayout* column) override;
};

class APP_EXPORT DispatchReportPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPhotos = 6;

    explicit DispatchReportPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~DispatchReportPage() override;

    // 0: the form, 1: my matters.
    int currentTab() const;
    void showTab(int index);
    RefreshButton* refreshButton() const { return m_refresh; }
    const QString& category() const { return m_category; }
    const QStringList& photos() const { return m_photos; }
    bool isSubmitting() const { return m_submitting; }
    ChipButton* tile(const QString& category) const;
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QLineEdit* locationField() const { return m_location; }
    QWidget* emergencyBanner() const { return m_banner; }
    QWidget* anonymityRow() const { return m_anonymityRow; }
    QCheckBox* anonymitySwitch() const { return m_anonymous; }
    QLabel* photoCaption() const { return m_photoCaption; }
    QWidget* addPhotoTile() const { return m_addPhoto; }
    QPushButton* submitButton() const { return m_submit; }
    AsyncView* mineView() const { return m_mineView; }
    QVBoxLayout* mineColumn() const { return m_mineColumn; }

    // The photos picked, as the picker hands them over (tests add them without a picker).
    void addPhotos(const QStringList& paths);
    void selectCategory(const QString& code);
    // The user's actions, as the buttons start them; each completes when its work is over.
    QCoro::Task<void> pickPhotos(bool sheet = true);
    QCoro::Task<void> retryUpload(FailedUpload item);
    QCoro::Task<void> submit();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QCoro::Task<void> send();
    void buildForm(QWidget* form);
    void buildMine(QWidget* mine);
    void renderCategory();
    void renderPhotos();
    void renderSubmit();
    void showMine(const QList<DispatchReport>& reports);
    void openMine(const DispatchReport& report);
    void layoutTiles();

    PageContext m_ctx;
    Store& m_store;

    QString m_category = QStringLiteral("coordination");
    QStringList m_photos;
    FailedUploads* m_failedUploads = nullptr;
    bool m_submitting = false;
    bool m_mineWatched = false;

    QList<ChipButton*> m_tabs;
    RefreshButton* m_refresh;
    QStackedLayout* m_pages;
    QList<ChipButton*> m_tiles;
    QGridLayout* m_tileGrid;
    QWidget* m_banner;
    QLineEdit* m_title;
    QPlainTextEdit* m_description;
    QLineEdit* m_location;
    QLabel* m_photoCaption;
    QWidget* m_photoRow;
    FlowLayout* m_photoFlow;
    QWidget* m_addPhoto;
    QWidget* m_anonymityRow;
    QCheckBox* m_anonymous;
    QPushButton* m_submit;
    AsyncView* m_mineView;
    QWidget* m_mineList;
    QVBoxLayout* m_mineColumn;
    std::shared_ptr<ListQueryView<DispatchReport>> m_mineQuery;
    FormSubmit* m_formSubmit = nullptr;
};
