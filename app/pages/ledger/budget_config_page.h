#pragma once
// 车型增幅配置: the annual increase rate per vehicle type that the server applies to the
// baselines, changed in steps of half a percent and saved all at once by ledger managers.
#include "app_export.h"
#include "navigation/router.h"
#include "models/budget.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class QPushButton;
class QVBoxLayout;

class APP_EXPORT BudgetConfigPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStep = 0.005;

    explicit BudgetConfigPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~BudgetConfigPage() override;

    // The rate shown for a type; none for a type not loaded.
    std::optional<double> rate(const QString& type) const;
    // One step up or down, kept within 0 and 1.
    void step(const QString& type, int direction);
    // Only ledger managers may.
    void startSave();

    AppBar* appBar() const { return m_bar; }
    QPushButton* saveButton() const { return m_save; }
    AsyncView* body() const { return m_body; }

private:
    bool canWrite() const;
    void render();
    void buildRows(const QList<BudgetVehicleConfig>& configs, bool write);
    void showRates();
    QCoro::Task<void> save();

    PageContext m_ctx;
    // Every loaded type in the order first received, with the rate on screen.
    QList<QPair<QString, double>> m_rates;
    bool m_saving = false;
    // What the rows were built from.
    std::optional<QList<BudgetVehicleConfig>> m_built;
    bool m_builtForWriter = false;
    QList<QPair<QString, class QLabel*>> m_rateLabels;

    AppBar* m_bar;
    QPushButton* m_save;
    AsyncView* m_body;
    QWidget* m_list;
    QVBoxLayout* m_rows;
};
