#pragma once
// Runs a test in another local zone.

#include "fakes/temp_dir.h"

#include <ctime>
#include <memory>

namespace pellmara::test {

class InZone {
public:
    explicit InZone(const char* zone)
        : env_(std::make_unique<ScopedEnv>("TZ", zone)) {
        tzset();
    }
    ~InZone() {
        env_.reset(); // TZ back first, then the C library reads it again
        tzset();
    }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

private:
    std::unique_ptr<ScopedEnv> env_;
};

} // namespace pellmara::test
