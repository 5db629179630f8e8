#pragma once
// "/inspection/detail/:recordId?type=<check>": one check of one inspection record, read-only:
// the header, the basic facts, the chosen check's answers and readings, then its photos and
// videos. "morning" when the type is left out; any other type shows no check section.
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AsyncView;
class QVBoxLayout;
class Store;

// How the detail names a morning answer (a code outside its table unchanged, none as "-").
// `field` is the record's key ("oil_level", "toolkit_check" ...).
APP_EXPORT QString detailAnswerLabel(const QString& field, const std::optional<QString>& code);

class APP_EXPORT InspectionDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit InspectionDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 recordId() const { return m_recordId; }
    const QString& type() const { return m_type; }
    QString title() const;
    AsyncView* bodyArea() const { return m_view; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> read();
    void showRecord(const InspectionRecord& r);
    void addMorning(const InspectionRecord& r);
    void addMid(const InspectionRecord& r);
    void addEvening(const InspectionRecord& r);
    void addMedia(const InspectionRecord& r);

    Store& m_store;
    qint64 m_recordId;
    QString m_type;
    AsyncView* m_view;
    QWidget* m_content;
    QVBoxLayout* m_blocks;
};
