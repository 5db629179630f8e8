/*
 * A full-screen dialog with a fixed title and a body holding only a stretch.
 */
#include "widgets/bulletin_board.h"

BulletinBoard::BulletinBoard(QWidget* parent) : FullScreenDialog(QStringLiteral("隐患通报公示板"), parent)
{
    setObjectName(QStringLiteral("bulletinBoard"));
    body()->addStretch(1);
}

#include "moc_bulletin_board.cpp"
