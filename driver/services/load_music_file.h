// LoadMusicFile (driver function C00Bh): converts the music file named by
// the caller into songs 8 onwards.
#pragma once

#include "driver/engine/data_space.h"
#include "driver/music/converter/file_buffer.h"
#include "driver/music/converter/music_conversion.h"
#include "platform/platform.h"

// The longest path DOS takes, terminating zero included.
constexpr unsigned kPathCapacity = 128;

// Reads the file named by the zero-terminated string at `name` through
// DOS, as the driver's own process, converts it and frees its buffer on
// every path. A name longer than DOS takes is not opened (status no_file).
// What is kept on each failure: see convert_music and read_music_file.
ConversionReport load_music_file(platform::FarPtr name);

// The conversion as the driver runs it: when the file has a marker, every
// channel that still reads the output area from `output_start` is stopped
// first (stop_output_readers, counted in channels_stopped), then the file
// is converted into it.
ConversionReport convert_into_output_area(const FileBuffer& file, Position output_start);

// The register form: DS:DX = file name. Reports nothing (AX undefined).
void LoadMusicFile(platform::Registers& regs);
