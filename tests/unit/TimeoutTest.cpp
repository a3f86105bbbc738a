// What a TIMEOUT value means, as the connection, the toolkit's limits and
// the tool's --check all take it.

#include "Timeout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

namespace {

TEST(Timeout, ValuesMeanSecondsMicrosecondsOrNoLimit) {
    using std::chrono::microseconds;
    struct Case {
        int timeout;
        microseconds duration;  // each wait
        int transferSeconds;    // the whole transfer, as the toolkit takes it
        int representable;      // as the toolkit can take it
    };
    const Case cases[] = {
        {0, microseconds(0), 0, 0},  // no limit
        {1, microseconds(1000000), 1, 1},
        {30, microseconds(30000000), 30, 30},
        {INT_MAX, microseconds(INT_MAX * 1000000LL), INT_MAX, INT_MAX},
        {-1, microseconds(1), 1, -1},  // microseconds, rounded up to whole seconds
        {-1000000, microseconds(1000000), 1, -1000000},
        {-1000001, microseconds(1000001), 2, -1000001},
        {-1500000, microseconds(1500000), 2, -1500000},
        {INT_MIN + 1, microseconds(2147483647), 2148, INT_MIN + 1},
        // The toolkit negates a microsecond limit: INT_MIN is kept out of it.
        {INT_MIN, microseconds(2147483648LL), 2148, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("TIMEOUT=" + std::to_string(c.timeout));
        EXPECT_EQ(valdrin::timeoutDuration(c.timeout), c.duration);
        EXPECT_EQ(valdrin::transferSeconds(c.timeout), c.transferSeconds);
        EXPECT_EQ(valdrin::representableTimeout(c.timeout), c.representable);
    }
}

}  // namespace
