// Every text of the hand-written screens stands out from what is drawn behind it by 4.5:1 (3:1
// where it is large: 31 units bold, 40 regular), at both text sizes: each text is measured
// against the screen drawn without it, over the text's own rectangle, so gradients, faces and
// backdrops count as they are drawn. A few stars of the space backdrop may pass behind a text;
// nine in ten of the pixels behind it must pass.
#include <gtest/gtest.h>

#include <QFont>
#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "access/access_support.h"
#include "platform/qt/stage/qt_item.h"
#include "support/stage_driver.h"

namespace miraty::test {
namespace {

struct Screen {
    std::string name;
    std::function<void(StageDriver&)> show;
};

void showLabel(StageDriver& d, const std::string& label) {
    d.stage().gotoAndStop(label);
}

void showAll(StageDriver& d, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (auto item = d.stage().item(n))
            item->setVisible(true);
}

const std::vector<Screen> kScreens = {
    {"first screen", [](StageDriver& d) { d.stage().gotoPositionAndStop(1); }},
    {"second screen", [](StageDriver& d) { d.stage().gotoPositionAndStop(2); }},
    {"main menu",
     [](StageDriver& d) {
         showLabel(d, "maina");
         // a planet as the carousel shows it
         auto planet = d.stage().createLibraryClip("PLANET3");
         auto holder = d.stage().createContainer();
         holder->addChild(planet, 640, 360);
     }},
    {"report card",
     [](StageDriver& d) {
         showLabel(d, "karnameh");
         showAll(d, {"sendcomp", "errorsend"});
     }},
    {"player", [](StageDriver& d) { showLabel(d, "loader"); }},
};

struct Measured {
    std::string text;
    double ratio = 0;
    double needed = 0;
};

// The visible texts under root.
std::vector<QQuickItem*> texts(QQuickItem* root) {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        const char* kind = item->metaObject()->className();
        if (std::string_view(kind).starts_with("QQuickText") &&
            !item->property("text").toString().trimmed().isEmpty() && item->width() > 0)
            found.push_back(item);
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(root);
    return found;
}

// The pixel size a text is drawn at (after fitting it into its width).
int shownSize(QQuickItem* text) {
    return text->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
}

std::vector<Measured> measure(StageDriver& d) {
    std::vector<Measured> out;
    QQuickWindow* window = d.stage().window();
    for (QQuickItem* text : texts(d.stage().pointerInput().stageRoot())) {
        const QColor colour = text->property("color").value<QColor>();
        const QFont font = text->property("font").value<QFont>();
        const double size = font.pixelSize() * text->scale();
        const double needed = (font.bold() && size >= 31) || size >= 40 ? 3.0 : 4.5;
        // what lies behind it: the screen drawn without its letters (a pill it carries stays)
        const QVariant styleColour = text->property("styleColor");
        text->setProperty("color", QColor(Qt::transparent));
        text->setProperty("styleColor", QColor(Qt::transparent));
        d.displayUpdates(1);
        const QImage behind = window->grabWindow();
        text->setProperty("color", colour);
        text->setProperty("styleColor", styleColour);
        const QRect rect = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()))
                               .toAlignedRect()
                               .intersected(behind.rect());
        if (std::getenv("MIRATY_CONTRAST_DEBUG")) {
            std::printf("image %dx%d dpr %.2f window %dx%d rect %d,%d %dx%d\n", behind.width(),
                        behind.height(), behind.devicePixelRatio(), window->width(),
                        window->height(), rect.x(), rect.y(), rect.width(), rect.height());
            behind.save(QString("/tmp/i29-behind-%1.png").arg(out.size()));
        }
        std::vector<double> ratios;
        for (int y = rect.top(); y <= rect.bottom(); y += 2)
            for (int x = rect.left(); x <= rect.right(); x += 2)
                ratios.push_back(contrast(colour, behind.pixelColor(x, y)));
        if (ratios.empty())
            continue;
        std::sort(ratios.begin(), ratios.end());
        out.push_back(
            {text->property("text").toString().toStdString(), ratios[ratios.size() / 10], needed});
    }
    d.displayUpdates(1);
    return out;
}

TEST(Contrast, EveryTextOfTheHandWrittenScreensStandsOutAtBothTextSizes) {
    for (double scale : {1.0, 1.3}) {
        StageDriver::Options options;
        options.textScale = scale;
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(screen.name + " at text size " + std::to_string(scale));
            StageDriver d(options);
            screen.show(d);
            d.displayUpdates(2);
            const std::vector<Measured> measured = measure(d);
            EXPECT_FALSE(measured.empty());
            for (const Measured& m : measured) {
                EXPECT_GE(m.ratio, m.needed) << m.text;
                if (scale == 1.0)
                    std::printf("| %s | %s | %.2f | %.1f |\n", screen.name.c_str(), m.text.c_str(),
                                m.ratio, m.needed);
            }
        }
    }
}

// Empty stars and empty grade boxes are graphics that carry meaning: their outlines stand out
// 3:1 against the white they are drawn on and against their own fill.
TEST(Contrast, EmptyStarsAndGradeBoxesStandOutAsGraphics) {
    struct Case {
        std::string label;
        std::string fill;  // the fill of the empty shape
    };
    for (const Case& c : std::vector<Case>{{"p5_2", "#f2f4f7"}, {"k_olum", "#ffffff"}}) {
        SCOPED_TRACE(c.label);
        StageDriver d;
        showLabel(d, c.label);
        d.displayUpdates(2);
        int checked = 0;
        std::function<void(QObject*)> visit = [&](QObject* o) {
            auto* item = qobject_cast<QQuickItem*>(o);
            if (item && !item->isVisible())
                return;
            // a star's outline path, or a grade box's border
            const QVariant stroke = o->property("strokeColor");
            const QVariant fill = o->property("fillColor");
            if (stroke.isValid() && fill.isValid() &&
                fill.value<QColor>() == QColor(c.fill.c_str())) {
                ++checked;
                EXPECT_GE(contrast(stroke.value<QColor>(), Qt::white), 3.0);
                EXPECT_GE(contrast(stroke.value<QColor>(), fill.value<QColor>()), 3.0);
            }
            if (item && o->inherits("QQuickRectangle") &&
                item->parentItem() && item->parentItem()->property("frame").toInt() == 1 &&
                item->property("border").value<QObject*>() &&
                item->property("color").value<QColor>() == QColor(Qt::white)) {
                ++checked;
                const QColor border =
                    item->property("border").value<QObject*>()->property("color").value<QColor>();
                EXPECT_GE(contrast(border, Qt::white), 3.0);
            }
            if (item)
                for (QQuickItem* child : item->childItems())
                    visit(child);
            // a shape's paths are in its data, not among its children
            if (item && o->inherits("QQuickShape")) {
                QQmlListReference paths(o, "data");
                for (qsizetype i = 0; i < paths.count(); ++i)
                    if (paths.at(i) && !paths.at(i)->inherits("QQuickItem"))
                        visit(paths.at(i));
            }
        };
        visit(d.stage().currentScreen());
        EXPECT_GT(checked, 0);
    }
}

// Large text stays inside its control: a caption grows as far as its button holds it, and
// never below its plain size.
TEST(Contrast, LargeTextStaysInsideItsButton) {
    StageDriver::Options options;
    options.textScale = 1.3;
    StageDriver d(options);
    showLabel(d, "maina");
    d.displayUpdates(2);
    for (const char* name : {"karnameh", "aboutbt", "helpbt", "sokhanbt", "friendbt"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = platform::qt::quickItemOf(d.stage().item(name).get());
        ASSERT_NE(button, nullptr);
        bool captioned = false;
        for (QQuickItem* t : texts(button)) {
            if (t->property("text").toString().size() < 2)
                continue;  // the symbol
            captioned = true;
            const QRectF drawn(0, 0, t->property("contentWidth").toDouble(),
                               t->property("contentHeight").toDouble());
            EXPECT_TRUE(QRectF(0, 0, button->width(), button->height())
                            .contains(button->mapRectFromItem(t, drawn)))
                << t->property("text").toString().toStdString();
            const int plain = button->property("fontSize").toInt();
            const int shown = shownSize(t);
            EXPECT_GE(shown, plain);
            EXPECT_LE(shown, plain * 1.3 + 1);
        }
        EXPECT_TRUE(captioned);
    }
    // every text of the hand-written screens stays on the stage and inside the control or named
    // box it is in
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        StageDriver large(options);
        screen.show(large);
        large.displayUpdates(2);
        QQuickItem* root = large.stage().pointerInput().stageRoot();
        for (QQuickItem* t : texts(root)) {
            const QString words = t->property("text").toString();
            const double w = t->property("contentWidth").toDouble();
            const double h = t->property("contentHeight").toDouble();
            const int align = t->property("horizontalAlignment").toInt();
            const double x = align == Qt::AlignHCenter ? (t->width() - w) / 2
                             : align == Qt::AlignRight ? t->width() - w
                                                       : 0;
            const QRectF drawn = root->mapRectFromItem(t, QRectF(x, 0, w, h));
            EXPECT_TRUE(QRectF(-1, -1, 1282, 722).contains(drawn)) << words.toStdString();
            // the control or named box it belongs to
            QQuickItem* box = t->parentItem();
            while (box && box->objectName().isEmpty())
                box = box->parentItem();
            if (box && box != large.stage().currentScreen() && box->width() > 0 &&
                box->height() > 0 && !box->clip()) {
                const QRectF inBox =
                    root->mapRectFromItem(box, QRectF(0, 0, box->width(), box->height()))
                        .adjusted(-2, -2, 2, 2);
                EXPECT_TRUE(inBox.contains(drawn)) << words.toStdString();
            }
        }
    }
    // a short caption takes the whole larger size
    QQuickItem* help = platform::qt::quickItemOf(d.stage().item("helpbt").get());
    for (QQuickItem* t : texts(help)) {
        if (t->property("text").toString().size() > 1) {
            EXPECT_GE(shownSize(t), 26 * 1.3 - 1);
        }
    }
}

}  // namespace
}  // namespace miraty::test
