#include "content/message_box.h"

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
    loop.after(kMessageMs, [&stage] { showMsg(stage, "", false); });
}

}  // namespace miraty::content
