#pragma once
// "/digital-staff/reports": the digital staff's reports as the server lists them, filtered by
// status on the client (every role but drivers), each card opening the report. A failed list
// offers "重试" and is fetched again whenever the page opens.
#include "app_export.h"
#include "theme/app_palette.h"
#include "navigation/router.h"
#include "models/digital_staff.h"

#include <QList>
#include <QWidget>
#include <optional>

class AsyncView;
class ChipRow;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class TapCard;
template<class T>
class ListQueryView;

// A card's colour: success when published, danger when rejected, warning for any other status.
APP_EXPORT ColorRole reportStatusColor(const QString& status);

class APP_EXPORT ReportCenterPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportCenterPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ReportCenterPage() override;

    // The chips' status codes in their order; "" is every report.
    static const QStringList& filterCodes();

    QString filter() const { return m_filter; }
    QWidget* filterBar() const { return m_filterBar; }
    ChipRow* filterChips() const { return m_chips; }
    AsyncView* body() const { return m_view; }
    QLabel* emptyLabel() const { return m_empty; }
    QList<TapCard*> cards() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void renderRole();
    void chooseFilter(int index);
    void renderCards();

    PageContext m_ctx;
    QString m_filter;
    QList<DigitalStaffReport> m_reports;
    QWidget* m_filterBar;
    ChipRow* m_chips;
    AsyncView* m_view;
    QStackedLayout* m_stack;
    QWidget* m_listHolder;
    QVBoxLayout* m_list;
    QLabel* m_empty;
    std::unique_ptr<ListQueryView<DigitalStaffReport>> m_query;
};
