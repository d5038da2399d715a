# 2D drawing, fonts and the retained UI toolkit: canvas + its GLES3 backend, fonts
# with the built-in default font, controls, themes, tweens and timers.

# The default font's bytes become a C array at configure time (no tool needed).
set(_torvane_font_ttf ${CMAKE_CURRENT_LIST_DIR}/default_font.ttf)
set(_torvane_font_cpp ${CMAKE_BINARY_DIR}/generated/default_font_data.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_torvane_font_ttf})
file(READ ${_torvane_font_ttf} _torvane_font_hex HEX)
string(LENGTH "${_torvane_font_hex}" _torvane_font_len)
math(EXPR _torvane_font_bytes "${_torvane_font_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _torvane_font_hex "${_torvane_font_hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" _torvane_font_hex "${_torvane_font_hex}")
file(CONFIGURE OUTPUT ${_torvane_font_cpp} CONTENT "// Generated from default_font.ttf; do not edit.
#include \"platform/default_font.h\"
static const unsigned char DATA[] = {
${_torvane_font_hex}
};
const unsigned char* default_font_data() { return DATA; }
size_t default_font_size() { return ${_torvane_font_bytes}; }
")

target_sources(torvane_platform PRIVATE
  ${_torvane_font_cpp}
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tween.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_containers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_slider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_rects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_root.cpp
)
