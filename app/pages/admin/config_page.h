#pragma once
// 系统配置: the three server settings administrators edit (fuel price, monthly work days, the AI
// assistant's web search) and, read-only, the other settings the server reports. The inputs are
// filled once, from the first configuration the page sees; a reload after a save refreshes only
// the read-only list, so what was typed stays.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <vector>

class AsyncView;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class APP_EXPORT ConfigPage : public QWidget {
    Q_OBJECT
public:
    explicit ConfigPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ConfigPage() override;

    AsyncView* bodyView() const { return m_view; }
    QPushButton* saveButton() const { return m_save; }
    // The input of a known key, or null before the configuration first loaded.
    QLineEdit* input(const QString& key) const;

private:
    struct Setting;

    void render();
    void fillInputs(const QList<QPair<QString, QString>>& config);
    void showOtherKeys(const QList<QPair<QString, QString>>& config);
    void updateSaveButton();
    QCoro::Task<void> save();

    PageContext m_ctx;
    AsyncView* m_view;
    QPushButton* m_save;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QVBoxLayout* m_cards;
    QVBoxLayout* m_othersSlot;
    QWidget* m_others = nullptr; // the read-only section, rebuilt on every answer
    QLabel* m_noKeys;
    std::vector<Setting> m_settings;
    bool m_inputsBuilt = false;
    bool m_saving = false;
};
