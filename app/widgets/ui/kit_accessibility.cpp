#include "widgets/ui/kit_accessibility.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace {
// A chip of a single-choice row reads as a radio button: checked state and a press action.
class ChipAccessible : public QAccessibleWidget {
public:
    explicit ChipAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::RadioButton) {}
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object)
{
    static const QHash<QString, QAccessible::Role> roles{
        {QStringLiteral("Card"), QAccessible::Grouping},
        {QStringLiteral("Pill"), QAccessible::StaticText},
        {QStringLiteral("IconView"), QAccessible::Graphic},
        {QStringLiteral("BusyIndicator"), QAccessible::ProgressBar},
        {QStringLiteral("OverlayEntry"), QAccessible::Dialog},
        {QStringLiteral("SnackBar"), QAccessible::AlertMessage},
        {QStringLiteral("OfflineBanner"), QAccessible::AlertMessage},
        {QStringLiteral("ChipRow"), QAccessible::Grouping},
        {QStringLiteral("EmptyState"), QAccessible::Grouping},
    };
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("ChipButton"))
        return new ChipAccessible(widget);
    const auto it = roles.constFind(className);
    if (it == roles.constEnd())
        return nullptr;
    return new QAccessibleWidget(widget, *it);
}
} // namespace

void installKitAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(kitFactory);
}
