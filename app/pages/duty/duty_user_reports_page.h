#pragma once
// Every report of one person, newest as the server orders them, each with its place and, when
// it has a position, the way to the map. Has no path: the duty views page pushes it.
#include "app_export.h"
#include "theme/app_palette.h"
#include "navigation/router.h"
#include "models/duty.h"

#include <QList>
#include <QString>
#include <QWidget>

class AsyncView;
class QVBoxLayout;
class Store;

class APP_EXPORT DutyUserReportsPage : public QWidget {
    Q_OBJECT
public:
    DutyUserReportsPage(const PageContext& ctx, qint64 userId, QString userName, QWidget* parent = nullptr);

    // A card's colour: overtime warning, working gold, every other status success.
    static ColorRole cardColor(const QString& status);
    // "坐标：<longitude>, <latitude>", four decimals each; "" without both coordinates.
    static QString coordinateText(const DutyReport& report);

    qint64 userId() const { return m_userId; }
    AsyncView* bodyView() const { return m_view; }
    QList<QWidget*> cards() const { return m_cards; }

private:
    void render();

    PageContext m_ctx;
    Store& m_store;
    qint64 m_userId;
    AsyncView* m_view;
    QWidget* m_list;
    QVBoxLayout* m_column;
    QList<QWidget*> m_cards;
};
