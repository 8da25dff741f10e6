// The fixture itself: whatever port it finds, it leaves behind, never its
// own recorder, which goes with the fixture (a later test writing to the
// chip would write into freed memory).
#include "driver/engine/opl_port.h"
#include "engine_fixture.h"

namespace {

class OneEngineTest : public EngineTest {
public:
    using EngineTest::SetUp;
    using EngineTest::TearDown;
    using EngineTest::chip;
    void TestBody() override {}
};

// Set up twice (as a test once did to start each case afresh), it still
// hands back the port from before it was made.
TEST(EngineFixture, LeavesThePortItFound)
{
    OplPort* const before = opl_port;
    {
        OneEngineTest test;
        test.SetUp();
        test.SetUp();
        EXPECT_EQ(opl_port, &test.chip);
        test.TearDown();
    }
    EXPECT_EQ(opl_port, before);
}

}  // namespace
