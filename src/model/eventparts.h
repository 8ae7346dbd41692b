#pragma once
// The parts that nearly every event of one calendar has alike (the same creator and organizer, the same reminders),
// handed out as one shared object per distinct content while the calendar's events are read, so that a calendar of
// thousands of events holds each of them once. The objects are never changed after they are handed out.

#include "model/calendarevent.h"
#include "model/calendarinfo.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

namespace pellmara {

// The first so many distinct contents of one kind of part are kept for sharing; a calendar whose parts keep
// differing gets an object of its own for each further one (shared only with the parts right after it that are
// alike, such as the same event's organizer), and the table stays small however many there are.
inline constexpr std::size_t kMaxSharedParts = 256;

// The contents of one kind of part seen so far.
template <typename T, typename Hash, typename Equal> class SharedParts {
public:
    std::shared_ptr<const T> Share(T&& part) {
        // The one handed out last first: the organizer after the creator, or the next event's, is most often it.
        if (last_ && Equal{}(*last_, part)) {
            return last_;
        }
        if (const auto kept = kept_.find(part); kept != kept_.end()) {
            last_ = *kept;
            return last_;
        }
        last_ = std::make_shared<const T>(std::move(part));
        if (kept_.size() < kMaxSharedParts) {
            kept_.insert(last_);
        }
        return last_;
    }

private:
    static const T& Content(const T& part) { return part; }
    static const T& Content(const std::shared_ptr<const T>& part) { return *part; }

    struct ContentHash {
        using is_transparent = void;
        template <typename Part> std::size_t operator()(const Part& part) const { return Hash{}(Content(part)); }
    };
    struct ContentEqual {
        using is_transparent = void;
        template <typename Left, typename Right> bool operator()(const Left& left, const Right& right) const {
            return Equal{}(Content(left), Content(right));
        }
    };

    std::unordered_set<std::shared_ptr<const T>, ContentHash, ContentEqual> kept_;
    std::shared_ptr<const T> last_;
};

struct EventPersonHash {
    std::size_t operator()(const EventPerson& person) const;
};
struct RemindersHash {
    std::size_t operator()(const ReminderList& reminders) const;
};
struct RemindersEqual {
    bool operator()(const ReminderList& left, const ReminderList& right) const;
};

// The shared parts of the events of one calendar as they are read.
class EventParts {
public:
    // A creator or an organizer: the same person is often both.
    std::shared_ptr<const EventPerson> Person(EventPerson person) { return people_.Share(std::move(person)); }
    std::shared_ptr<const ReminderList> Reminders(ReminderList reminders) {
        return reminders_.Share(std::move(reminders));
    }

private:
    SharedParts<EventPerson, EventPersonHash, std::equal_to<EventPerson>> people_;
    SharedParts<ReminderList, RemindersHash, RemindersEqual> reminders_;
};

} // namespace pellmara
