#include "driver/services/load_music_file.h"

#include "driver/music/builtin_bank.h"
#include "driver/music/converter/marker_scan.h"
#include "driver/services/music_file_reader.h"
#include "driver/services/output_readers.h"
#include "driver/services/resident.h"

namespace {
// DOS takes the path from near memory. A static buffer, since the driver
// runs on its caller's stack.
char path[kPathCapacity];
}  // namespace

ConversionReport convert_into_output_area(const FileBuffer& file, Position output_start)
{
    uint16_t marker = 0;
    const uint8_t stopped = find_marker(file, marker) ? stop_output_readers(output_start) : 0;
    ConversionReport report = convert_music(file, output_start);
    report.channels_stopped = stopped;
    return report;
}

ConversionReport load_music_file(platform::FarPtr name)
{
    ConversionReport report = {};
    report.status = ConversionStatus::no_file;
    report.output_start = report.output_end = builtin_bank_end();
    if (!platform::far_read_string(name, path, sizeof path))
        return report;
    // New blocks and handles belong to the driver, not to the game.
    enter_driver_process();
    FileBuffer file = {};
    ConversionStatus failure = ConversionStatus::no_file;
    if (read_music_file(path, file, failure)) {
        report = convert_into_output_area(file, builtin_bank_end());
        release_music_file(file);
    } else {
        report.status = failure;
    }
    leave_driver_process();
    return report;
}

void LoadMusicFile(platform::Registers& regs) { load_music_file({regs.dx, regs.ds}); }
