// Reading a music file into a DOS memory block of its own, with the DOS
// file and memory services of the current process.
#pragma once

#include <cstdint>

#include "driver/music/converter/file_buffer.h"
#include "driver/music/converter/music_conversion.h"

// Opens the file, takes its size from the position at its end, allocates
// size div 16 + 1 paragraphs, reads the whole file into the block from its
// start and closes the file. On success `file` names the block (offset 0)
// and the size, and the caller owns the block. On any failure nothing is
// left open or allocated, and `failure` says why: no_file (cannot be
// opened, positioned or read completely), file_too_large (65,536 bytes or
// more: the 16-bit size would not be the file's), no_memory.
bool read_music_file(const char* path, FileBuffer& file, ConversionStatus& failure);

// Gives the block back.
void release_music_file(const FileBuffer& file);
