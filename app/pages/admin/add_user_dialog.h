#pragma once
// 添加用户: name, phone, one of nine roles (no administrator), an optional department and, for a
// repair-shop account, its shop. Departments and shops come from their providers; a list that
// cannot be loaded leaves its choice empty. A successful add runs `onAdded`, then closes.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QPointer>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class Store;

class APP_EXPORT AddUserDialog : public ModalDialog {
    Q_OBJECT
public:
    AddUserDialog(Store* store, std::function<void()> onAdded, QWidget* parent = nullptr);

    // The role codes offered, in order.
    static const QStringList& roleChoices();

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* phoneField() const { return m_phone; }
    QComboBox* roleBox() const { return m_role; }
    QComboBox* departmentBox() const { return m_department; }
    QComboBox* shopBox() const { return m_shop; }
    QWidget* shopSection() const { return m_shopSection; }
    QPushButton* addButton() const { return m_add; }

private:
    void renderDepartments();
    void renderShops();
    void roleChanged();
    void submit();
    QCoro::Task<void> save(QString name, QString phone, QString role, std::optional<qint64> shopId,
                           std::optional<qint64> departmentId);
    void setSaving(bool saving);
    // The scrolling box takes the content's height, up to what the window allows.
    void fitContent();

    Store* m_store;
    QScrollArea* m_scroll;
    QWidget* m_content;
    std::function<void()> m_onAdded;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QComboBox* m_role;
    QStackedLayout* m_departmentStack;
    QComboBox* m_department;
    QWidget* m_shopSection;
    QStackedLayout* m_shopStack;
    QComboBox* m_shop;
    QPushButton* m_add;
    bool m_saving = false;
};
