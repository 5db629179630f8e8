#pragma once
// The hazard and notice bulletin board, opened from the home page over everything: every
// hazard ("隐患"), the approved notices ("通报"), the closed hazards ("已闭环") and who reported
// and rectified how many ("履职"). It only reads; a card closes it and opens the record's page,
// and approvers and safety officers can report a new hazard from its bar.
//
//     spawn(this, showOverlay(this, new BulletinBoard(m_ctx)));
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/hazard.h"
#include "models/safety.h"
#include "pages/home/widgets/bulletin_board_duty.h"
#include "widgets/ui/dialogs.h"

#include <QListView>
#include <QPointer>
#include <optional>

class AsyncView;
class ChipRow;
class Store;
class QComboBox;
class QLabel;
class QAbstractButton;
class QStackedWidget;
class TabRow;

// What one card of the hazard or notice lists shows.
struct APP_EXPORT BulletinCard {
    struct Line {
        QString text;
        int px = 11;
        ColorRole color = ColorRole::Text2;
        int maxLines = 1;
        QString trailing; // at the right end of the line, 10 px
    };

    qint64 id = 0;
    QString number;
    QString tag;
    PaletteColor tagColor;
    QString status; // at the right end of the first line; empty for a notice
    QList<Line> lines;

    static BulletinCard ofHazard(const Hazard& hazard);
    static BulletinCard ofNotice(const Assessment& notice);
    // Everything the card shows, in reading order, as screen readers get it.
    QString spokenText() const;
};

// The board's painted lists: transparent, scrolled by the pixel, a row opening on a click on
// its card (not on the gap beside it), Enter or Space.
class APP_EXPORT BulletinListView : public QListView {
    Q_OBJECT
public:
    // The card's box (shadow excluded) of a row, in the viewport's coordinates.
    virtual QRect cardRect(int row) const = 0;

protected:
    explicit BulletinListView(QWidget* parent = nullptr);
    // Wires the rows' clicks and keys to tapRow(); once the model is set.
    void attachRows();
    virtual void tapRow(int row) = 0;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPoint m_releasePos;
};

// The hazard and notice cards; tapped gives the record's id.
class APP_EXPORT BulletinCardView : public BulletinListView {
    Q_OBJECT
public:
    explicit BulletinCardView(QWidget* parent = nullptr);
    void setCards(const QList<BulletinCard>& cards);
    const QList<BulletinCard>& cards() const;
    QRect cardRect(int row) const override;

Q_SIGNALS:
    void tapped(qint64 id);

protected:
    void tapRow(int row) override;
};

// The "履职" rows: name, then the reported, closed and rectify counts.
class APP_EXPORT DutyRowView : public BulletinListView {
    Q_OBJECT
public:
    explicit DutyRowView(QWidget* parent = nullptr);
    void setRows(const QList<DutyRow>& rows);
    const QList<DutyRow>& rows() const;
    QRect cardRect(int row) const override;
    // "<name>，上报 n，已闭环 n，整改 n".
    static QString spokenText(const DutyRow& row);

Q_SIGNALS:
    void tapped(const DutyRow& row);

protected:
    void tapRow(int row) override;
};

// The "履职" tab: the range chips, the person drop-down and the rows of the hazard list and
// the person list (counted from the hazards alone while the person list is loading or failed).
class APP_EXPORT DutyStatsTab : public QWidget {
    Q_OBJECT
public:
    explicit DutyStatsTab(Store* store, QWidget* parent = nullptr);

    DutyRange range() const { return m_range; }
    std::optional<qint64> person() const { return m_person; }

private:
    void render();
    void chooseRange(int index);
    void choosePerson(int index);
    void fillPersons(const QList<DutyRow>& rows);
    void showDetail(const DutyRow& row);

    QPointer<Store> m_store;
    DutyRange m_range = DutyRange::Week;
    std::optional<qint64> m_person;
    QString m_personName; // as the drop-down offered it when chosen
    ChipRow* m_ranges;
    QComboBox* m_persons;
    AsyncView* m_body;
    QStackedWidget* m_stack;
    DutyRowView* m_view;
    QLabel* m_empty;
};

class BulletinCardTab;

class APP_EXPORT BulletinBoard : public FullScreenDialog {
    Q_OBJECT
public:
    enum Tab { Hazards, Notices, Closed, Duty };

    explicit BulletinBoard(const PageContext& ctx, QWidget* parent = nullptr);

    int currentTab() const;
    // Shown only to users who may report a hazard from here.
    QAbstractButton* publishButton() const { return m_publish; }

private:
    void renderHazards();
    void renderNotices();
    void renderPublish();
    // Closes the board, then opens `location` above the page beneath.
    void openRecord(const QString& location);

    PageContext m_ctx;
    TabRow* m_tabs;
    QStackedWidget* m_pages;
    BulletinCardTab* m_hazards;
    BulletinCardTab* m_notices;
    BulletinCardTab* m_closed;
    DutyStatsTab* m_duty;
    QAbstractButton* m_publish;
};
