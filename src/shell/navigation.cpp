#include "shell/navigation.h"

#include "platform/trace.h"

namespace miraty::shell {

namespace {

constexpr const char* kTag = "shell";
constexpr int kPlanets = 8;

// The planet digit at position `at` of a label, or 0 when there is none in 1..8.
int planetDigit(const std::string& label, std::size_t at) {
    if (label.size() <= at)
        return 0;
    const int digit = label[at] - '0';
    return digit >= 1 && digit <= kPlanets ? digit : 0;
}

}  // namespace

Navigation::Navigation(platform::Stage& stage, platform::System& system,
                       const catalogue::Catalogue& catalogue, CarouselPosition& carousel,
                       context::LessonPlayer& player)
    : stage_(stage), system_(system), catalogue_(catalogue), carousel_(carousel), player_(player) {}

void Navigation::tarnsationfxto(const std::string& label) {
    stage_.gotoAndStop(label);
}

void Navigation::back_Clicked() {
    gotobacksatage(stage_.currentLabel());
}

void Navigation::wireBackButtons() {
    for (const char* name : {"back", "panel_mc.back"}) {
        if (auto back = stage_.item(name))
            back->onClick("back_Clicked",
                          [this](const platform::PointerEvent&) { back_Clicked(); });
    }
}

void Navigation::onKey(platform::KeyEvent& event) {
    if (!event.isBack)
        return;
    if (event.suppressDefault)
        event.suppressDefault();
    gotobacksatage(stage_.currentLabel());
}

// First two characters of the label:
//   "ma"        "maina"          end the app
//   "PL"        "PLANET1".."8"   carousel index = planet digit - 1, then "maina"
//   "ka"        "karnameh"       "maina"
//   "p1".."p8"  lesson pages     the hub of that planet (the catalogue's hub label)
//   "k_"        report pages     "karnameh"
//   "lo"        "loader"         leave the player, then the back target
//   anything else, or no label: nothing happens.
void Navigation::gotobacksatage(const std::string& label) {
    system_.collectGarbage();
    const std::string head = label.substr(0, 2);
    if (head == "ma") {
        system_.exitApp();
    } else if (head == "PL") {
        const int planet = planetDigit(label, 6);
        if (planet == 0)
            return;
        carousel_.index = planet - 1;
        trace(kTag, std::to_string(carousel_.index));
        tarnsationfxto("maina");
    } else if (head == "ka") {
        tarnsationfxto("maina");
    } else if (head.size() == 2 && head[0] == 'p' && planetDigit(head, 1) != 0) {
        if (const auto* subject = catalogue_.subjectByPlanet(planetDigit(head, 1)))
            tarnsationfxto(subject->hubLabel);
    } else if (head == "k_") {
        tarnsationfxto("karnameh");
    } else if (head == "lo") {
        leavePlayerAndReturn();
    }
}

void Navigation::leavePlayerAndReturn() {
    player_.leavePlayerForBack();
    const std::string target = player_.backTarget();
    if (!target.empty())
        tarnsationfxto(target);
}

void Navigation::home_Clicked() {
    trace(kTag, "home clicked");
    if (stage_.currentLabel() == "loader") {
        player_.leavePlayerForHome();
    }
    tarnsationfxto("maina");
}

}  // namespace miraty::shell
