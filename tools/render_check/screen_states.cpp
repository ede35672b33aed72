#include "screen_states.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <functional>
#include <iostream>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/stage/qt_stage.h"
#include "shell/shared_packs.h"

namespace miraty::render {
namespace {

using platform::qt::QtStage;

// Instances of a QML component answer "<Component>_QMLTYPE_<n>" as their class name.
bool isA(const QQuickItem* item, const char* component) {
    return QString::fromLatin1(item->metaObject()->className())
        .startsWith(QLatin1String(component) + QLatin1String("_QMLTYPE"));
}

void eachItem(QQuickItem* root, const std::function<void(QQuickItem*)>& visit) {
    for (QQuickItem* child : root->childItems()) {
        visit(child);
        eachItem(child, visit);
    }
}

void setText(QtStage& stage, const std::string& name, const std::string& text) {
    if (auto item = stage.item(name))
        item->setText(text);
}

// Stars, grade gradeSlots and lesson markers: each state in turn over the screen's items.
void spreadStates(QQuickItem* screen) {
    int stars = 0, gradeSlots = 0, downloads = 0, progresses = 0;
    eachItem(screen, [&](QQuickItem* item) {
        if (isA(item, "StarDisplay")) {
            item->setProperty("frame", 1 + stars++ % 5);
        } else if (isA(item, "GradeSlot")) {
            // one slot marked per row of four, a different one on each row
            const int column = gradeSlots % 4, row = gradeSlots / 4;
            item->setProperty("frame", column == row % 4 ? 2 : 1);
            ++gradeSlots;
        } else if (isA(item, "DownloadMarker")) {
            // lessons in turn: not downloaded, downloading, ready
            item->setVisible(downloads++ % 3 == 0);
        } else if (isA(item, "ProgressMarker")) {
            item->setVisible(progresses++ % 3 == 1);
            if (QQuickItem* bar = QtStage::findNamed(item, "prog"))
                bar->setProperty("progress", 0.6);
        }
    });
}

}  // namespace

// The main menu's carousel on planet 1, and its progress box while the shared packs come.
void ScreenStates::mainMenu() {
    QtStage& stage = runtime_.stage();
    if (auto box = stage.item("content")) {
        box->setVisible(true);
        setText(stage, "content_txt", shell::kContentRunningText);
        if (QQuickItem* bar = QtStage::findNamed(stage.currentScreen(), "content_prog"))
            bar->setProperty("progress", 0.45);
    }
    holder_ = stage.createContainer();
    const double w = stage.width(), h = stage.height();
    for (int n = 1; n <= planetCount_; ++n)
        if (auto planet = stage.createLibraryClip("PLANET" + std::to_string(n)))
            holder_->addChild(planet, w * (n - 1) + w / 2, h / 2);
    holder_->setWindow({0, 0, w, h});
}

// The player with a lesson movie a second in, its panel raised with the seek bar (or lowered
// by its toggle).
bool ScreenStates::player(Variant variant) {
    QtStage& stage = runtime_.stage();
    QFile file(QString::fromStdString(movieFile_));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "render check: cannot read the movie " << movieFile_ << "\n";
        return false;
    }
    const QByteArray data = file.readAll();
    display_ = runtime_.movies().createDisplay();
    display_->bringToFront();
    // Above the movie, as the player stacks them; they stay there until taken off.
    const bool lowered = variant == Variant::PanelLowered;
    if ((panel_ = stage.item("panel_mc"))) {
        panel_->bringToFront();
        panel_->setY(lowered ? 610.8 : 540.8);
    }
    if (auto toggle = stage.item("panel_mc.updnbt"))
        toggle->setState(lowered ? 2 : 1);
    if ((back_ = stage.item("back"))) {
        back_->bringToFront();
        back_->setY(-90);
    }
    bool loaded = false;
    display_->load(platform::Bytes(data.begin(), data.end()), [&loaded] { loaded = true; });
    display_->setScale(1.2, 1.2);
    display_->setX(20);
    QElapsedTimer clock;
    clock.start();
    // Its host answers the load on a display update.
    while (!loaded && clock.elapsed() < 10000)
        runtime_.loop().displayUpdate();
    if (!loaded) {
        std::cerr << "render check: the movie " << movieFile_ << " did not load\n";
        return false;
    }
    for (int i = 0; i < platform::kDisplayRate; ++i)
        runtime_.loop().displayUpdate();
    display_->stop();
    if (auto knob = stage.item("panel_mc.prog_mc.drag"))
        knob->setX(240);
    return true;
}

bool ScreenStates::apply(Variant variant) {
    QtStage& stage = runtime_.stage();
    QQuickItem* screen = stage.currentScreen();
    if (!screen)
        return false;
    spreadStates(screen);
    setText(stage, "loader_txt", "100%");
    const std::string label = stage.currentLabel();
    if (label == "maina")
        mainMenu();
    if (label == "loader")
        return player(variant);
    return true;
}

void ScreenStates::clear() {
    if (holder_)
        holder_->remove();
    holder_.reset();
    if (display_) {
        display_->unload();
        display_->remove();
    }
    display_.reset();
    for (platform::ItemPtr* item : {&panel_, &back_}) {
        if (*item && (*item)->onScreen())
            (*item)->remove();
        item->reset();
    }
}

}  // namespace miraty::render
