#include "platform/message_box.h"

namespace miraty::platform {
namespace {

// The text field sits inside the box; a screen may also place it beside the box.
ItemPtr messageText(Stage& stage) {
    if (auto field = stage.item("msg_box.msg_txt"))
        return field;
    return stage.item("msg_txt");
}

}  // namespace

void showMsg(Stage& stage, const std::string& text, bool visible) {
    if (auto field = messageText(stage)) {
        field->setText("");
        field->setText(text);
    }
    if (auto box = stage.item("msg_box")) {
        // Above what the app laid over the screen (a movie on the player screen).
        if (visible)
            box->bringToFront();
        box->setVisible(visible);
    }
}

void flashMsg(Stage& stage, EventLoop& loop, const std::string& text) {
    showMsg(stage, text, true);
    loop.after(kMessageMs, [&stage] { showMsg(stage, "", false); });
}

}  // namespace miraty::platform
