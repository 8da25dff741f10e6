// Failures of single DOS services on demand, for the paths the simulated
// DOS cannot be driven into from outside (a read error, a failed resize),
// through the simulated DOS's fault hook. While a flag is set the hooked
// service fails without doing its work.
#pragma once

namespace dos_faults {
extern bool fail_read;
extern bool fail_resize;
// DOS may enable interrupts inside a call: while set, set-vector calls
// first let "an interrupt" write another chip register, as a music step
// taken inside DOS would.
extern bool chip_write_inside_set_vector;
// Every get-vector call is counted.
extern unsigned get_vector_calls;
// Sets the hook that acts on the flags (all clear); clear() removes it.
void install();
void clear();
}  // namespace dos_faults
