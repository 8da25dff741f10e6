// libFuzzer harness: any bytes into the text-log reader, and what it accepts
// written out and read again (fuzz/capture_round_trip.h).
#include "fuzz/capture_round_trip.h"
#include "tools/render/text_log_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::check_capture_round_trip(data, size, render::read_text_log, render::write_text_log);
}
