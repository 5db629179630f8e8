#pragma once
// The personal centre's dialogs: the password change, the suggestion, the palette picker and
// About. Each is an overlay entry the profile page shows and forgets; the password and
// suggestion dialogs do their own sending and close themselves on success.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class Store;

// The first rule the new password breaks (both texts trimmed first), in the order they are
// checked; none when it may be sent.
APP_EXPORT std::optional<QString> passwordRuleFailure(const QString& newPassword, const QString& confirmation);

class APP_EXPORT ChangePasswordDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(Store* store, QWidget* parent = nullptr);

    QLineEdit* oldField() const { return m_old; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* confirmField() const { return m_confirm; }
    QPushButton* confirmButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void submit();
    QCoro::Task<void> change(QString oldPassword, QString newPassword);
    void setChanging(bool changing);

    Store* m_store;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    QPushButton* m_cancel;
    QPushButton* m_send;
    bool m_changing = false;
};

class APP_EXPORT SuggestionDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit SuggestionDialog(Store* store, QWidget* parent = nullptr);

    QPlainTextEdit* textField() const { return m_text; }
    QCheckBox* anonymousSwitch() const { return m_anonymous; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isSending() const { return m_sending; }

private:
    void submit();
    QCoro::Task<void> send(QString content, bool anonymous);
    void setSending(bool sending);

    Store* m_store;
    QPlainTextEdit* m_text;
    QCheckBox* m_anonymous;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    bool m_sending = false;
};

// One row per palette, the one active at opening checked; a tap answers with the palette's id.
class APP_EXPORT PaletteSheet : public BottomSheet {
    Q_OBJECT
public:
    explicit PaletteSheet(const QString& activeId, QWidget* parent = nullptr);
    QList<QAbstractButton*> rows() const { return m_rows; }

private:
    QList<QAbstractButton*> m_rows;
};

// The product line, the version line when known, the filing link, the privacy-policy link and
// the maker's line when the deployment names them, and the font credit. A link runs `open`.
class APP_EXPORT AboutDialog : public ModalDialog {
    Q_OBJECT
public:
    AboutDialog(const std::optional<QString>& versionLine, std::function<void(QUrl)> open, QWidget* parent = nullptr);

    static QString productLine();
    static QString fontCredit();
};
