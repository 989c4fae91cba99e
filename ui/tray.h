#pragma once
// The notification-area icon. It works as the shell's icon record does: fill in the
// picture and the tip, then add() puts the icon up (false when it is already there),
// modify() changes the icon that is there (false when there is none, e.g. after the
// notification area was rebuilt), remove() takes it away. On a desktop without a
// notification area add() returns false and the runtime reports it once through the log
// hook; the program goes on.

#include <functional>
#include <memory>
#include <string>

#include "ui/controls.h"

namespace ui {

class TrayIcon {
public:
    TrayIcon();
    ~TrayIcon();  // removes the icon
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    const ui::Picture& Picture() const { return picture_; }
    void setPicture(const ui::Picture& p) { picture_ = p; }
    const std::string& ToolTip() const { return toolTip_; }
    void setToolTip(std::string tip) { toolTip_ = std::move(tip); }

    bool add();
    bool modify();
    bool remove();
    // The icon is up on the desktop now.
    bool shown() const;

    // The mouse on the icon, with the button (vbLeftButton, vbRightButton, vbMiddleButton).
    // While a modal form is shown these events are not delivered.
    std::function<void(int button)> onMouseDown;
    std::function<void(int button)> onMouseUp;
    std::function<void(int button)> onDblClick;

    void userMouseDown(int button);
    void userMouseUp(int button);
    void userDblClick(int button);

    detail::Peer* peer() const { return peer_.get(); }
    void setPeer(std::unique_ptr<detail::Peer> p) { peer_ = std::move(p); }

private:
    ui::Picture picture_;
    std::string toolTip_;
    std::unique_ptr<detail::Peer> peer_;
};

}  // namespace ui
