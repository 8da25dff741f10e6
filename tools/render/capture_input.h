// Reading a capture file of any of the formats we know: DRO (by its
// signature), VGM (by its signature), otherwise the plain text log.
#pragma once

#include <string>

#include "tools/render/capture.h"

namespace render {

enum class CaptureFormat { dro, vgm, text_log };

bool read_capture_file(const std::string& path, Capture& capture, CaptureFormat& format, std::string& error);

}  // namespace render
