#pragma once
// A tile that folds its body away under a header row: a click on the header (or Enter/Space
// while it has the focus) opens or closes it; a chevron at the right end says which. The header
// reads as an expandable button with its expanded state. No frame of its own: whoever places
// it paints one around it when wanted.
#include "app_export.h"

#include <QAbstractButton>
#include <QWidget>

class IconView;
class QHBoxLayout;
class QVBoxLayout;

// The header row; what the caller adds shows the header and takes no clicks.
class APP_EXPORT ExpansionHeader : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool expanded READ isExpanded)
public:
    explicit ExpansionHeader(QWidget* parent = nullptr);
    // Before the chevron, left to right.
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = {});
    QHBoxLayout* row() const { return m_row; }
    bool isExpanded() const { return m_expanded; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class ExpansionTile;
    void setExpandedState(bool expanded);

    QHBoxLayout* m_row;
    IconView* m_chevron;
    bool m_expanded = false;
};

class APP_EXPORT ExpansionTile : public QWidget {
    Q_OBJECT
public:
    explicit ExpansionTile(QWidget* parent = nullptr);

    ExpansionHeader* header() const { return m_header; }
    // What shows while open.
    QVBoxLayout* body() const { return m_body; }
    QWidget* bodyWidget() const { return m_bodyWidget; }
    bool isExpanded() const { return m_header->isExpanded(); }
    void setExpanded(bool expanded);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    ExpansionHeader* m_header;
    QWidget* m_bodyWidget;
    QVBoxLayout* m_body;
};
