// The readable description of a music file that `sdtool mkmusic` builds
// from. One statement per line; ';' starts a comment.
//
//   offset N                 bytes before the marker (default 0)
//   song I tempo T           starts song I (0..31); T is the tempo word,
//                            of which only the low byte counts
//   voice K                  starts voice K (1..3) of the current song
//   note NOTE LEN            a note: NOTE is a name, the pitch heard (C2,
//                            F#3, Bb4: C0 is index 2, A4 index 59, A7 the
//                            highest, 95) or an index 1..95;
//                            LEN is a length in steps: 1 2 4 6 8 12 16 24 32 48
//   rest LEN                 a rest of LEN steps (the voice holds its note)
//   instrument 0 | 1         select instrument 0 (remembered: a volume
//                            change selects it again) or 1 (not remembered)
//   drum NOTE                instrument 6 and a note of length 0; NOTE is a
//                            name or a note byte (octave * 16 + semitone)
//   volume V                 0..15, 15 loudest; selects instrument 0 again
//   loop COUNT LABEL         the stretch from LABEL to the end of the voice
//                            plays COUNT times in all (0 means 255)
//   LABEL:                   marks the next word of the voice (or its end)
//   word W...                raw 16-bit words, for anything else
//   noend                    the voice has no end word
//
// Numbers are decimal or 0x hexadecimal. Labels belong to their song; a
// loop may name a label of another voice of the same song.
#pragma once

#include <string>

#include "music_file_builder.h"

namespace music_desc {

// False with "line N: ..." in `error` when the text is not a valid
// description.
bool parse_description(const std::string& text, MusicFileDesc& desc, std::string& error);

}  // namespace music_desc
