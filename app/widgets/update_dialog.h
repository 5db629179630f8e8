#pragma once
// Tells a signed-in user that a newer desktop build is published, and opens its download page.
//
// The home page starts the check once per run, right after its first frame with a signed-in
// user, with the context's service:
//
//     startUpdateCheckOncePerRun(this, store.appContext().updates());
#include "app_export.h"
#include "services/update_service.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

// "发现新版本 <name>", the change log and "下载更新"; "稍后更新" only when the update is not
// forced. A forced update stays in front: neither a click beside it nor Esc closes it.
class APP_EXPORT UpdateDialog : public ModalDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateInfo info, UpdateService& service, QWidget* parent = nullptr);

    const UpdateInfo& info() const { return m_info; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* laterButton() const { return m_later; } // null when forced
    // Shown when the download address cannot be opened.
    QLabel* addressError() const { return m_addressError; }

    // One check; when an update is found and `context` still exists, shows the dialog over
    // the current screen. Resolves once the dialog is shown (or nothing was found).
    static QCoro::Task<void> checkAndShow(QWidget* context, UpdateService* service);

protected:
    void cancelRequested() override;

private:
    UpdateInfo m_info;
    QPointer<UpdateService> m_service;
    QPushButton* m_download = nullptr;
    QPushButton* m_later = nullptr;
    QLabel* m_addressError = nullptr;
};

// Starts checkAndShow once per run of the program (once per service); later calls do nothing.
// False when it had already been started.
APP_EXPORT bool startUpdateCheckOncePerRun(QWidget* homePage, UpdateService& service);
