/*
 * Registers each icon in the runtime's tray list on construction and removes it on destruction.
 * Add, modify, remove and shown defer to the backend, and mouse events reach the handlers only
 * while the modal stack is empty.
 */
#include "ui/tray.h"

#include <algorithm>

#include "ui/form.h"
#include "ui/runtime.h"

namespace ui {

using detail::Runtime;

TrayIcon::TrayIcon() {
    Runtime::get().trays.push_back(this);
}

TrayIcon::~TrayIcon() {
    auto& rt = Runtime::get();
    // The icon is taken down before the backend and runtime forget it.
    if (shown()) remove();
    rt.backend().trayForget(*this);
    rt.forget(this);
    rt.trays.erase(std::remove(rt.trays.begin(), rt.trays.end(), this), rt.trays.end());
}

bool TrayIcon::add() {
    return Runtime::get().backend().trayAdd(*this);
}
bool TrayIcon::modify() {
    return Runtime::get().backend().trayModify(*this);
}
bool TrayIcon::remove() {
    return Runtime::get().backend().trayRemove(*this);
}
bool TrayIcon::shown() const {
    return Runtime::get().backend().trayShown(*this);
}

// While a modal form is shown the icon's owner window is disabled, so its mouse events
// go nowhere.
void TrayIcon::userMouseDown(int button) {
    if (onMouseDown && Runtime::get().modalStack.empty()) {
        // The handler runs from a copy, so it may reassign or clear onMouseDown while running.
        auto h = onMouseDown;
        h(button);
    }
}
void TrayIcon::userMouseUp(int button) {
    if (onMouseUp && Runtime::get().modalStack.empty()) {
        auto h = onMouseUp;
        h(button);
    }
}
void TrayIcon::userDblClick(int button) {
    if (onDblClick && Runtime::get().modalStack.empty()) {
        auto h = onDblClick;
        h(button);
    }
}

}  // namespace ui
