#pragma once
// "/dev/export-icon": a developer page that shows the app icon at 1024, 256 and 64 px and
// saves the 1024 px drawing as the PNG the platform icons are made from. Its texts are English.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppBar;
class FilledActionButton;

class APP_EXPORT IconExportPage : public QWidget {
    Q_OBJECT
public:
    explicit IconExportPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    FilledActionButton* saveButton() const { return m_saveButton; }
    bool isSaving() const { return m_saving; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> save();
    void setSaving(bool saving);
    void toast(const QString& text);

    PageContext m_ctx;
    AppBar* m_bar;
    FilledActionButton* m_saveButton;
    // The 1024 px preview, whose drawing is what gets saved.
    QPointer<QWidget> m_captureRegion;
    bool m_saving = false;
};
