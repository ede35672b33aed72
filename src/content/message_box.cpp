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

void flashMsg(context::Context& ctx, const std::string& text) {
    platform::Stage& stage = ctx.platform.stage;
    showMsg(stage, text, true);
    ctx.platform.loop.after(kMessageMs, [&stage] { showMsg(stage, "", false); });
}

}  // namespace miraty::content
