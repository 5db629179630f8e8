#include "pages/repair/order_detail_page.h"

void OrderDetailPage::buildActionBar(const RepairOrder&, const User&) {}
