/*
 * Gives code under test a clock whose time stands still until Set replaces the stored value.
 */
#pragma once

#include "platform/datetime.h"

namespace pellmara::test {

class FixedClock final : public IClock {
public:
    explicit FixedClock(TDateTime now)
        : now_(now) {}
    TDateTime Now() const override { return now_; }
    void Set(TDateTime now) { now_ = now; }

private:
    TDateTime now_;
};

} // namespace pellmara::test
