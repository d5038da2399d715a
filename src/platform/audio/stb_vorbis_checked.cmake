# stb_vorbis as Debian ships it, with its allocation sizes checked: the setup
# allocators take 64-bit sizes and refuse 0 and anything over 256 MiB, and the
# size products that read counts from the file are widened before they can wrap
# (on wasm32 too). Without this a damaged or hostile Ogg Vorbis file can make the
# decoder write outside its memory. Writes TORVANE_STB_VORBIS_C, the source to
# compile. Safe to include more than once; touches no target.
include_guard(GLOBAL)

set(_stb_vorbis_in /usr/include/stb/stb_vorbis.h)
set(TORVANE_STB_VORBIS_C ${CMAKE_BINARY_DIR}/generated/stb_vorbis_checked.c)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_stb_vorbis_in} ${CMAKE_CURRENT_LIST_FILE})
file(READ ${_stb_vorbis_in} _stb_vorbis)

# torvane_stb_vorbis_fix(<text in the header> <replacement>): every fix must apply.
function(torvane_stb_vorbis_fix from to)
  string(FIND "${_stb_vorbis}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "stb_vorbis.h has changed: cannot apply the size check for '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" _fixed "${_stb_vorbis}")
  set(_stb_vorbis "${_fixed}" PARENT_SCOPE)
endfunction()

# A zero-sized setup block would hand out memory that is not reserved (the arena
# case), and the vendor and comment strings ask for length + 1 with length read
# from the file.
set(_limit "if (sz64 > (1ull << 28)) return NULL;")
torvane_stb_vorbis_fix(
  "static void *setup_malloc(vorb *f, int sz)\n{\n   sz = (sz+7) & ~7;"
  "static void *setup_malloc(vorb *f, unsigned long long sz64)\n{\n   int sz;\n   if (sz64 == 0) return NULL;\n   ${_limit}\n   sz = (int) ((sz64+7) & ~7ull);")
torvane_stb_vorbis_fix(
  "static void *setup_temp_malloc(vorb *f, int sz)\n{\n   sz = (sz+7) & ~7;"
  "static void *setup_temp_malloc(vorb *f, unsigned long long sz64)\n{\n   int sz;\n   ${_limit}\n   sz = (int) ((sz64+7) & ~7ull);")
torvane_stb_vorbis_fix("sizeof(char) * (len+1)" "((unsigned long long) (unsigned) len + 1)")
torvane_stb_vorbis_fix("sizeof(char*) * (f->comment_list_length)"
  "sizeof(char*) * (unsigned long long) (unsigned) f->comment_list_length")
torvane_stb_vorbis_fix("setup_malloc(f, sizeof(c->multiplicands[0]) * c->"
  "setup_malloc(f, (unsigned long long) sizeof(c->multiplicands[0]) * c->")

# A codebook's entries x dimensions (up to 2^40) overflowed an int.
torvane_stb_vorbis_fix("c->lookup_values = c->entries * c->dimensions;"
  "unsigned long long n = (unsigned long long) c->entries * (unsigned) c->dimensions;\n            c->lookup_values = n > 0x7fffffffull ? 0 : (uint32) n;")
torvane_stb_vorbis_fix("setup_temp_malloc(f, sizeof(mults[0]) * c->lookup_values)"
  "setup_temp_malloc(f, (unsigned long long) sizeof(mults[0]) * c->lookup_values)")
# Freeing a comment list whose allocation failed walks a null pointer.
torvane_stb_vorbis_fix("for (i=0; i < p->comment_list_length; ++i) {"
  "for (i=0; p->comment_list && i < p->comment_list_length; ++i) {")
# End of packet (-1) shifted left is undefined behaviour.
torvane_stb_vorbis_fix("x += get8_packet(f) << 8;\n   x += get8_packet(f) << 16;"
  "x += (uint32) get8_packet(f) << 8;\n   x += (uint32) get8_packet(f) << 16;")

file(CONFIGURE OUTPUT ${TORVANE_STB_VORBIS_C} CONTENT "${_stb_vorbis}" @ONLY)
