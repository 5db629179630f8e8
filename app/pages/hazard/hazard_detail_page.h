#pragma once
// "隐患详情": one hazard with its photos before and after the rectification, and the next step
// of the workflow for whoever may take it: managers assign, the responsible person submits the
// rectification, managers and the reporter accept or reject it.
#include "app_export.h"
#include "navigation/router.h"
#include "models/hazard.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class FormSubmit;
class AsyncView;
class FilledActionButton;
class MediaSection;
class QPlainTextEdit;
class QVBoxLayout;
class Store;
class User;

class APP_EXPORT HazardDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit HazardDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 hazardId() const { return m_id; }
    AsyncView* view() const { return m_view; }

    // What the signed-in user may do with `hazard`.
    struct Offer {
        bool assign = false;
        bool rectify = false; // the rectification card
        bool verify = false;
        bool reject = false;
    };
    static Offer offerFor(const Hazard& hazard, const std::optional<User>& user);

    // The buttons' work; each completes when its dialog closed and its call finished.
    QCoro::Task<void> assign();
    QCoro::Task<void> submitRectification();
    QCoro::Task<void> verify();
    QCoro::Task<void> reject();

private:
    QCoro::Task<void> send();
    void buildSkeleton();
    void render();
    void renderHazard(const Hazard& hazard);
    void onActionsChanged();

    PageContext m_ctx;
    Store& m_store;
    qint64 m_id;

    AsyncView* m_view;
    QWidget* m_cards = nullptr; // rebuilt with each record
    QVBoxLayout* m_column;
    QWidget* m_rectifyCard;
    MediaSection* m_rectifyPhotos;
    QPlainTextEdit* m_rectifyText;
    QWidget* m_actions;
    FilledActionButton* m_assignButton;
    bool m_waitingForPersons = false; // 指定整改人 was pressed while the person list loads
    FilledActionButton* m_verifyButton;
    FilledActionButton* m_rejectButton;
    FormSubmit* m_formSubmit = nullptr;
};
