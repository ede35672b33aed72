#include "content/message_box.h"

#include <memory>

namespace miraty::content {
namespace {

// The text field sits inside the box; a screen may also place it beside the box.
platform::ItemPtr messageText(platform::Stage& stage) {
    if (auto field = stage.item("msg_box.msg_txt"))
        return field;
    return stage.item("msg_txt");
}

}  // namespace

void showMsg(platform::Stage& stage, const std::string& text, bool visible) {
    if (auto field = messageText(stage)) {
        field->setText("");
        field->setText(text);
    }
    if (auto box = stage.item("msg_box"))
        box->setVisible(visible);
}

void flashMsg(platform::Stage& stage, platform::EventLoop& loop, const std::string& text) {
    showMsg(stage, text, true);
    platform::Speech* speech = stage.speech();
    const bool spoken = speech && speech->automatic();
    // hidden once both the time is up and the words were said
    auto waiting = std::make_shared<int>(spoken ? 2 : 1);
    auto hide = [&stage, waiting] {
        if (--*waiting == 0)
            showMsg(stage, "", false);
    };
    loop.after(kMessageMs, hide);
    if (spoken) {
        const platform::ItemPtr field = messageText(stage);
        speech->say(field ? field->accessibleName() : std::string(), hide);
    }
}

}  // namespace miraty::content
