#pragma once
// Snack bars queue behind each other, each for its full duration (4 s unless given). A test
// that waits for a later one calls this from its wait condition: the bar on screen closes as
// soon as another is queued, so the next one shows at once instead of seconds later.
class QWidget;

namespace testsupport {

void showQueuedSnackNow(QWidget* window);

} // namespace testsupport
