#include "opl_port.h"

void OplPort::short_settle()
{
    for (uint8_t i = 0; i < kShortSettleReads; ++i)
        read_status();
}

void OplPort::long_settle()
{
    for (uint8_t i = 0; i < kLongSettleReads; ++i)
        read_status();
}

void OplPort::write_register(uint8_t index, uint8_t value)
{
    write_index(index);
    short_settle();
    write_data(value);
    long_settle();
}

namespace {
// Until start-up (or a test) names a chip, writes go nowhere.
class NoChip final : public OplPort {
public:
    void write_index(uint8_t) override {}
    void write_data(uint8_t) override {}
    uint8_t read_status() override { return 0; }
    void short_settle() override {}
    void long_settle() override {}
};

constinit NoChip no_chip;
}  // namespace

constinit OplPort* opl_port = &no_chip;
