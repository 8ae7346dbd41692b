#pragma once
// Sets the process-wide date formats for the life of the object and restores the previous ones afterwards.

#include "platform/formatsettings.h"

namespace pellmara::test {

class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings& settings)
        : saved_(DefaultFormatSettings()) {
        SetDefaultFormatSettings(settings);
    }
    ~ScopedFormatSettings() { SetDefaultFormatSettings(saved_); }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    FormatSettings saved_;
};

} // namespace pellmara::test
