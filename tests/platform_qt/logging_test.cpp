// The trace on Qt's logging: each line goes to its subsystem's category with its text exactly,
// a category rule filters it out, and trace watchers see every line regardless.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/loop/qt_trace.h"
#include "platform/trace.h"

namespace miraty::test {
namespace {

using Logged = std::vector<std::pair<std::string, std::string>>;  // category, message

// Qt takes a plain function as its message handler, which can capture nothing, so keep() and the
// tests share this one list.
Logged& logged() {
    static Logged lines;
    return lines;
}

void keep(QtMsgType, const QMessageLogContext& context, const QString& message) {
    // The category may be null, and a std::string must not be built from a null pointer.
    logged().emplace_back(context.category ? context.category : "", message.toStdString());
}

// Qt's message handler and filter rules of one test.
class LoggingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::qt::installQtTrace();
        logged().clear();
        previous_ = qInstallMessageHandler(keep);
    }
    void TearDown() override {
        // The handler, the rules and the sink belong to the whole process and would carry over
        // into the next test. The sink also refers to a list local to the test body, which is gone
        // by now.
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        setTraceSink(nullptr);
    }

  private:
    QtMessageHandler previous_ = nullptr;
};

TEST_F(LoggingTest, LinesGoToTheirSubsystemsCategoryAndRulesFilterThem) {
    std::vector<std::string> watched;
    setTraceSink([&](std::string_view, std::string_view line) { watched.emplace_back(line); });
    // Two of the six lines are dropped: "content" by the first rule and "stage" by the second,
    // since its lines go to miraty.platform.
    QLoggingCategory::setFilterRules("miraty.content=false\nmiraty.platform.info=false");
    const std::vector<std::pair<const char*, const char*>> lines = {
        {"shell", "Banner : default.jpg"},
        {"content", "DIR  --->olum/f2/"},
        {"player", "  spaced  text kept as it is "},
        {"progress", "An error occured while executing the statement."},
        {"stage", "no screen labelled p9_9"},
        {"tools_probe", "a tag of no subsystem"},
    };
    for (const auto& [tag, line] : lines)
        trace(tag, line);
    // The tag "player" maps to miraty.lessons, while a tag with no subsystem becomes a category of
    // its own name.
    const Logged expected = {
        {"miraty.shell", "Banner : default.jpg"},
        {"miraty.lessons", "  spaced  text kept as it is "},
        {"miraty.progress", "An error occured while executing the statement."},
        {"miraty.tools_probe", "a tag of no subsystem"},
    };
    EXPECT_EQ(logged(), expected);
    // The sink saw all six lines, the two filtered ones included.
    EXPECT_EQ(watched.size(), lines.size());

    logged().clear();
    // Dropping the rules lets "content" through again without installing the trace anew.
    QLoggingCategory::setFilterRules(QString());
    trace("content", "FILE --->olum/f2/o_f2_a1.mmv");
    EXPECT_EQ(logged(), (Logged{{"miraty.content", "FILE --->olum/f2/o_f2_a1.mmv"}}));
}

}  // namespace
}  // namespace miraty::test
