#include "tools/render/capture_input.h"

#include <cstring>

#include "tools/common/file_io.h"
#include "tools/render/dro_format.h"
#include "tools/render/text_log_format.h"
#include "tools/render/vgm_format.h"

namespace render {

bool read_capture_file(const std::string& path, Capture& capture, CaptureFormat& format, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!tools::read_whole_file(path, bytes, error))
        return false;
    bool ok;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "DBRAWOPL", 8) == 0) {
        format = CaptureFormat::dro;
        ok = read_dro(bytes, capture, error);
    } else if ((bytes.size() >= 4 && std::memcmp(bytes.data(), "Vgm ", 4) == 0) ||
               (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B)) {
        format = CaptureFormat::vgm;
        ok = read_vgm(bytes, capture, error);
    } else {
        format = CaptureFormat::text_log;
        ok = read_text_log(bytes, capture, error);
    }
    if (!ok)
        error = "'" + path + "': " + error;
    return ok;
}

}  // namespace render
