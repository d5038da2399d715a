// The font built into the program, so text shows even when no font file can be
// read: DejaVu Sans (Bitstream Vera licence, DejaVu changes public domain), cut
// down to Latin-1 and common punctuation. The bytes are embedded at build time.
#pragma once

#include <cstddef>

const unsigned char* default_font_data();
size_t default_font_size();
