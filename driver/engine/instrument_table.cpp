#include "instrument_table.h"

#include "bank_layout.h"

Position find_instrument(uint8_t n)
{
    if (n >= kInstrumentCount)
        return 0;
    return space_read16(static_cast<Position>(kInstrumentTablePos + 2 * n));
}
