#include "platform/message_box.h"

#include <memory>

#include "platform/stage.h"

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
    Speech* speech = stage.speech();
    const bool spoken = speech && speech->automatic();
    // hidden once both the time is up and the words were said
    auto waiting = std::make_shared<int>(spoken ? 2 : 1);
    auto hide = [&stage, waiting] {
        if (--*waiting == 0)
            showMsg(stage, "", false);
    };
    loop.after(kMessageMs, hide);
    if (spoken) {
        const ItemPtr field = messageText(stage);
        speech->say(field ? field->accessibleName() : std::string(), hide);
    }
}

}  // namespace miraty::platform
