#pragma once
// Handlers kept under keys, in the order their keys were first attached. Attaching a key that
// is attached already leaves the first handler, so each key's handler runs once.
#include <algorithm>
#include <string>
#include <vector>

namespace miraty::platform::qt {

template <class Fn>
class KeyedHandlers {
  public:
    void attach(const std::string& key, Fn fn) {
        if (!find(key))
            entries_.push_back({key, std::move(fn)});
    }
    void detach(const std::string& key) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.key == key; }),
                       entries_.end());
    }
    // The handler of key, or nullptr.
    const Fn* find(const std::string& key) const {
        for (const Entry& e : entries_)
            if (e.key == key)
                return &e.fn;
        return nullptr;
    }
    // Copies of the handlers as they are now: a run over them is not disturbed by handlers
    // that attach or detach others meanwhile.
    std::vector<Fn> snapshot() const {
        std::vector<Fn> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_)
            out.push_back(e.fn);
        return out;
    }
    // Whether pred holds for some handler.
    template <class Pred>
    bool any(Pred pred) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return pred(e.fn); });
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_)
            out.push_back(e.key);
        return out;
    }

  private:
    struct Entry {
        std::string key;
        Fn fn;
    };
    std::vector<Entry> entries_;
};

}  // namespace miraty::platform::qt
