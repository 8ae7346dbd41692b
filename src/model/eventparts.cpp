/*
 * Hashes and compares persons and reminder lists by content, so that SharedParts can find an equal
 * one it already keeps. A hash may use only what the matching equality compares, or equal parts
 * could be missed and held twice.
 */
#include "model/eventparts.h"

#include <algorithm>
#include <functional>
#include <string>

namespace pellmara {

namespace {

// The shifted hash so far goes in with the value, so the order of the calls counts.
void Mix(std::size_t& hash, std::size_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

} // namespace

std::size_t EventPersonHash::operator()(const EventPerson& person) const {
    const std::hash<std::string> text;
    std::size_t hash = text(person.Email);
    Mix(hash, text(person.Id));
    Mix(hash, text(person.DisplayName));
    Mix(hash, person.IsSelf ? 1 : 0);
    return hash;
}

std::size_t RemindersHash::operator()(const ReminderList& reminders) const {
    std::size_t hash = reminders.UseDefault ? 1 : 0;
    for (const auto& reminder : reminders) {
        Mix(hash, std::hash<std::string>{}(reminder->Method));
        Mix(hash, std::hash<int>{}(reminder->Minutes));
    }
    return hash;
}

bool RemindersEqual::operator()(const ReminderList& left, const ReminderList& right) const {
    // Given both ends, std::equal also finds lists of different length unequal.
    return left.UseDefault == right.UseDefault &&
           std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](const auto& one, const auto& other) { return *one == *other; });
}

} // namespace pellmara
