/*
 * Declarations append to two ordered lists, each entry pairing its help text with a callback that
 * takes the raw string. parse walks the command line once, running those callbacks as it goes,
 * then looks for required entries that were not given; usage prints the same lists in declaration
 * order. Because callbacks run during the walk, some targets may already have changed when a later
 * argument ends it with Error or Help. Targets are held by reference and must outlive parsing.
 */
#include "common/arguments.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>

namespace miraty::tools {

Arguments::Arguments(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {}

Arguments& Arguments::value(const std::string& flag, const std::string& valueName,
                            const std::string& help, std::function<bool(const std::string&)> apply,
                            Need need) {
    // The waiting heading moves into this option and is then cleared, so it is printed once, above
    // the first flag declared after section().
    options_.push_back({flag, valueName, help, std::move(apply), need, pendingHeading_});
    pendingHeading_.clear();
    return *this;
}

Arguments& Arguments::value(const std::string& flag, const std::string& valueName,
                            const std::string& help, std::string& target, Need need) {
    return value(
        flag, valueName, help,
        [&target](const std::string& v) {
            target = v;
            return true;
        },
        need);
}

Arguments& Arguments::toggle(const std::string& flag, const std::string& help,
                             std::function<void()> apply) {
    // The empty valueName is what makes a flag a toggle: parse then leaves the next argument alone
    // and hands over an empty string, ignored here.
    return value(flag, "", help, [apply = std::move(apply)](const std::string&) {
        apply();
        return true;
    });
}

Arguments& Arguments::toggle(const std::string& flag, const std::string& help, bool& target) {
    return toggle(flag, help, [&target] { target = true; });
}

Arguments& Arguments::positional(const std::string& name, const std::string& help,
                                 std::string& target, Need need) {
    // Positionals are filled in declaration order, so an optional one declared before a required
    // one takes the first argument.
    positionals_.push_back({name, help,
                            [&target](const std::string& v) {
                                target = v;
                                return true;
                            },
                            need});
    return *this;
}

Arguments& Arguments::positional(const std::string& name, const std::string& help, int& target,
                                 int low, int high, Need need) {
    positionals_.push_back({name, help,
                            [&target, low, high](const std::string& v) {
                                // target is written after the number has passed, so a refused one
                                // leaves it unchanged.
                                const std::optional<int> number = wholeNumber(v, low, high);
                                if (number)
                                    target = *number;
                                return number.has_value();
                            },
                            need});
    return *this;
}

Arguments& Arguments::section(const std::string& heading) {
    pendingHeading_ = heading;
    return *this;
}

const Arguments::Option* Arguments::find(const std::string& flag) const {
    // The whole argument must match, so "--port=80" does not find "--port".
    const auto it = std::find_if(options_.begin(), options_.end(),
                                 [&](const Option& o) { return o.flag == flag; });
    return it == options_.end() ? nullptr : &*it;
}

Arguments::Outcome Arguments::parse(const std::vector<std::string>& args,
                                    std::string* error) const {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return Outcome::Error;
    };
    std::set<std::string> given;
    std::size_t positional = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the walk before the required checks, so it works on an otherwise incomplete
        // line; an error further left is still reported first.
        if (arg == "--help" || arg == "-h")
            return Outcome::Help;
        // A lone "-" and an empty string go on as positionals, while "-5" is looked up as a flag.
        if (arg.size() > 1 && arg[0] == '-') {
            const Option* option = find(arg);
            if (!option)
                return fail("unknown argument " + arg);
            std::string value;
            if (!option->valueName.empty()) {
                if (i + 1 >= args.size())
                    return fail(arg + " needs a value (" + option->valueName + ")");
                // The next argument is taken as it stands, even with a leading dash: in "--name
                // --help" the second word is the value.
                value = args[++i];
            }
            if (!option->apply(value))
                return fail("malformed value for " + arg + ": " + value);
            given.insert(arg);
            continue;
        }
        if (positional >= positionals_.size())
            return fail("unexpected argument " + arg);
        const Positional& p = positionals_[positional++];
        if (!p.apply(arg))
            return fail("malformed value for " + p.name + ": " + arg);
    }
    for (const Option& option : options_)
        if (option.need == Need::Required && !given.count(option.flag))
            return fail(option.flag + " is required");
    // positional now counts those filled, so with one of three given the check starts at index 1.
    for (std::size_t p = positional; p < positionals_.size(); ++p)
        if (positionals_[p].need == Need::Required)
            return fail(positionals_[p].name + " is required");
    return Outcome::Run;
}

std::string Arguments::usage() const {
    std::string line = "usage: " + program_;
    for (const Positional& p : positionals_)
        line += p.need == Need::Required ? " " + p.name : " [" + p.name + "]";
    if (!options_.empty())
        line += " [options]";
    std::string text = line + "\n";
    if (!summary_.empty())
        text += summary_ + "\n";
    auto row = [&text](const std::string& left, const std::string& help) {
        std::string padded = "  " + left;
        // Help starts at column 26, or two spaces after a longer left part: 8 characters plus the
        // indent make 10 and are padded to 26, while 30 make 32 and are padded to 34.
        padded.resize(std::max<std::size_t>(padded.size() + 2, 26), ' ');
        text += padded + help + "\n";
    };
    for (const Positional& p : positionals_)
        row(p.name, p.help);
    for (const Option& o : options_) {
        if (!o.heading.empty())
            text += o.heading + "\n";
        row(o.flag + (o.valueName.empty() ? "" : " " + o.valueName),
            o.help + (o.need == Need::Required ? " (required)" : ""));
    }
    return text;
}

std::optional<int> Arguments::parseOrExit(int argc, char** argv) const {
    std::string error;
    // The range skips the program name, so argc must be at least 1.
    switch (parse({argv + 1, argv + argc}, &error)) {
        case Outcome::Run:
            return std::nullopt;
        case Outcome::Help:
            std::cout << usage();
            return 0;
        case Outcome::Error:
            break;
    }
    std::cerr << program_ << ": " << error << "\n" << usage();
    return 2;
}

std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check is what refuses
    // "80x"; empty text and numbers too large for int come back through ec. A leading minus is
    // accepted, a plus or a space is not.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace miraty::tools
