// The description of the slots (function_slots.h), from which the game
// programmer's header and guide are made, against the driver's behaviour:
// a slot described without a result gives back its slot number in AX.
#include "driver_fixture.h"

namespace driver_test {
namespace {

class FunctionSlots : public Driver {
protected:
    void SetUp() override
    {
        Driver::SetUp();
        install();
    }
};

TEST_F(FunctionSlots, ASlotWithoutAResultAnswersItsSlotNumber)
{
    // Not the removal's two: the driver would be gone.
    const uint16_t removal[] = {0xC001, 0xC010};
    for (const FunctionSlot& slot : kFunctionSlots) {
        const bool removes = std::find(std::begin(removal), std::end(removal), slot.number) != std::end(removal);
        if (slot.ax != nullptr || slot.waits || removes)
            continue;
        SCOPED_TRACE(slot.name);
        EXPECT_EQ(call(slot.number, 0, 0).ax, slot.number - kFirstFunction);
    }
}

}  // namespace
}  // namespace driver_test
