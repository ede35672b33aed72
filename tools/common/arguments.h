#pragma once
// The command line of every tool: flags declared with their value and help text, positional
// arguments, "--help". A flag that is not declared, a flag without its value, a value its
// flag refuses, a missing required argument or one positional too many is an error, so a
// misspelt flag never passes unnoticed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace miraty::tools {

class Arguments {
  public:
    enum class Need { Optional, Required };

    // program is the tool's name; summary (may be empty) is printed below the usage line.
    Arguments(std::string program, std::string summary = "");

    // A flag with a value. apply answers whether the value is well formed; a flag declared
    // this way may be given more than once.
    Arguments& value(const std::string& flag, const std::string& valueName, const std::string& help,
                     std::function<bool(const std::string&)> apply, Need need = Need::Optional);
    // A flag whose value is stored in target, the last one given winning.
    Arguments& value(const std::string& flag, const std::string& valueName, const std::string& help,
                     std::string& target, Need need = Need::Optional);
    // A flag without a value.
    Arguments& toggle(const std::string& flag, const std::string& help,
                      std::function<void()> apply);
    Arguments& toggle(const std::string& flag, const std::string& help, bool& target);
    // The next positional argument, stored in target.
    Arguments& positional(const std::string& name, const std::string& help, std::string& target,
                          Need need = Need::Required);
    // The next positional argument, a whole number within [low, high], stored in target
    // (which keeps its value when an optional one is not given).
    Arguments& positional(const std::string& name, const std::string& help, int& target, int low,
                          int high, Need need = Need::Required);
    // A heading in the usage text above the flags declared after it.
    Arguments& section(const std::string& heading);

    enum class Outcome { Run, Help, Error };
    // Parses the arguments after the program name; on Error, *error says why.
    Outcome parse(const std::vector<std::string>& args, std::string* error) const;
    std::string usage() const;

    // For main(): parses argv; prints the usage on --help (exit status 0) and the error with
    // the usage on a bad command line (exit status 2). nullopt: the tool goes on.
    std::optional<int> parseOrExit(int argc, char** argv) const;

  private:
    struct Option {
        std::string flag;
        std::string valueName;  // empty for a toggle
        std::string help;
        std::function<bool(const std::string&)> apply;
        Need need = Need::Optional;
        std::string heading;  // printed before this option
    };
    struct Positional {
        std::string name;
        std::string help;
        std::function<bool(const std::string&)> apply;  // false: malformed
        Need need;
    };
    const Option* find(const std::string& flag) const;

    std::string program_;
    std::string summary_;
    std::string pendingHeading_;
    std::vector<Option> options_;
    std::vector<Positional> positionals_;
};

// A whole decimal number within [low, high], or nullopt.
std::optional<int> wholeNumber(const std::string& text, int low, int high);

}  // namespace miraty::tools
