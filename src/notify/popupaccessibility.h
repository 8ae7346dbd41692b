#pragma once
// Makes every reminder popup an alert to screen readers: named by the event's title, described by its time and
// description, with its buttons inside. Every PopupWindow calls it; it installs its factory once.

namespace pellmara {

void InstallPopupAccessibility();

} // namespace pellmara
