#pragma once
// The hazard and notice bulletin board, opened from the home page over everything.
//
//     spawn(this, showOverlay(this, new BulletinBoard));
#include "app_export.h"
#include "widgets/ui/dialogs.h"

class APP_EXPORT BulletinBoard : public FullScreenDialog {
    Q_OBJECT
public:
    explicit BulletinBoard(QWidget* parent = nullptr);
};
