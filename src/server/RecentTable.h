#pragma once
// Records by name, bounded: kept in the order they were last touched, so that
// forgetting the quiet ones and making room look only at the oldest few, never
// at the whole table. Room is made by dropping the oldest record that is not
// held (a running lock), so a flood of new names lifts no lock.

#include <chrono>
#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>

namespace irt::server {

template <class Value>
class RecentTable {
public:
    using Clock = std::chrono::steady_clock;
    // Held: whether a record must be kept at a time.
    using Held = bool (*)(const Value&, Clock::time_point);
    RecentTable(size_t Max, Held IsHeld) : max_(Max ? Max : 1), held_(IsHeld) {}

    Value* Find(const std::string& Key) {
        auto it = map_.find(Key);
        return it == map_.end() ? nullptr : &it->second.V;
    }
    // Key's record as the newest (made when there is none).
    Value& Touch(const std::string& Key, Clock::time_point Now) {
        auto it = map_.find(Key);
        if (it == map_.end()) {
            if (map_.size() >= max_) makeRoom(Now);
            order_.push_back(Key);
            it = map_.emplace(Key, Entry{Value{}, Now, std::prev(order_.end())}).first;
        } else {
            order_.splice(order_.end(), order_, it->second.At);
            it->second.Last = Now;
        }
        return it->second.V;
    }
    void Erase(const std::string& Key) {
        auto it = map_.find(Key);
        if (it == map_.end()) return;
        order_.erase(it->second.At);
        map_.erase(it);
    }
    // Forgets the records untouched for longer than Quiet, oldest first.
    void ForgetQuiet(Clock::time_point Now, Clock::duration Quiet) {
        for (size_t looked = 0; !order_.empty() && looked < map_.size(); ++looked) {
            auto it = map_.find(order_.front());
            if (Now - it->second.Last <= Quiet) return;
            if (held_(it->second.V, Now)) order_.splice(order_.end(), order_, it->second.At);
            else erase(it);
        }
    }
    size_t Size() const { return map_.size(); }

private:
    struct Entry {
        Value V;
        Clock::time_point Last;
        std::list<std::string>::iterator At;
    };
    using Map = std::unordered_map<std::string, Entry>;
    void erase(typename Map::iterator It) {
        order_.erase(It->second.At);
        map_.erase(It);
    }
    void makeRoom(Clock::time_point Now) {
        // Held ones among the oldest go to the back; a table of nothing but held
        // records gives up its oldest.
        for (int looked = 0; looked < 32; ++looked) {
            auto it = map_.find(order_.front());
            if (!held_(it->second.V, Now)) return erase(it);
            order_.splice(order_.end(), order_, it->second.At);
        }
        erase(map_.find(order_.front()));
    }

    size_t max_;
    Held held_;
    Map map_;
    std::list<std::string> order_; // oldest first
};

} // namespace irt::server
