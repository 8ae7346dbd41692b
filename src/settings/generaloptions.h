#pragma once
// The user options and their edit transaction: while an edit is open the setters change pending copies that
// Commit makes current and Rollback drops. Start-with-the-system reaches the desktop's autostart when it becomes
// current: at once outside an edit, at Commit inside one, so a cancelled edit leaves the autostart entry alone.

#include "platform/autostart.h"

#include <cstdint>
#include <string>

namespace pellmara {

class GeneralOptions {
public:
    static constexpr std::uint8_t kMinimumOpacity = 20; // below this the calendar can hardly be found again
    static constexpr std::uint8_t kMaximumOpacity = 100;

    explicit GeneralOptions(Autostart autostart);

    bool InTransaction() const { return inTransaction_; }
    std::uint8_t FirstDay() const { return committed_.firstDay; } // 0 Monday, anything else Sunday
    const std::string& Language() const { return committed_.language; }
    bool StartWithOS() const { return committed_.startWithOS; }
    // The calendar's opacity in percent, kMinimumOpacity..kMaximumOpacity once read from the file.
    std::uint8_t Opacity() const { return committed_.opacity; }
    // A reminder pops up with a short sound.
    bool ReminderSound() const { return committed_.reminderSound; }
    // Reminders go to the desktop's notification server instead of the program's own popups.
    bool DesktopNotifications() const { return committed_.desktopNotifications; }
    // The calendar shows the ISO week number beside each row of days.
    bool ShowWeekNumbers() const { return committed_.showWeekNumbers; }

    void SetFirstDay(std::uint8_t value);
    void SetLanguage(const std::string& value);
    // Outside an edit the value is applied to the autostart entry at once (its result is not looked at).
    void SetStartWithOS(bool value);
    void SetOpacity(std::uint8_t value);
    void SetReminderSound(bool value);
    void SetDesktopNotifications(bool value);
    void SetShowWeekNumbers(bool value);

    // Starts an edit from the committed values, dropping whatever an unfinished edit left.
    void BeginTransaction();
    // Makes the pending values current; a changed start-with-the-system is applied to the autostart entry.
    void Commit();
    void Rollback();

    // Creates or removes the autostart entry. Enabling is true when the entry reads back with this program's path;
    // disabling is true when an entry was removed.
    bool SetAutostart(bool enabled) const;

private:
    struct Values {
        std::uint8_t firstDay = 0;
        std::string language;
        bool startWithOS = false;
        std::uint8_t opacity = 0;
        bool reminderSound = true;
        bool desktopNotifications = false;
        bool showWeekNumbers = false;
    };
    Values& Target() { return inTransaction_ ? pending_ : committed_; }

    Autostart autostart_;
    bool inTransaction_ = false;
    Values committed_;
    Values pending_;
};

} // namespace pellmara
