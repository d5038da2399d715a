# Window, frame loop, events, 3D scene model, meshes, materials, textures and the
# GL renderer. GLSL sources in shaders/ are embedded into the binary at configure
# time (editing one re-runs the configure step).
set(_gfx ${CMAKE_CURRENT_LIST_DIR})
target_sources(torvane_platform PRIVATE
  ${_gfx}/math3d.cpp
  ${_gfx}/camera.cpp
  ${_gfx}/scene.cpp
  ${_gfx}/mesh.cpp
  ${_gfx}/polygon.cpp
  ${_gfx}/material.cpp
  ${_gfx}/texture.cpp
  ${_gfx}/stb_impl.cpp
  ${_gfx}/headless_window.cpp
  ${_gfx}/app_loop.cpp
  ${_gfx}/glfw_window.cpp
  ${_gfx}/renderer.cpp
  ${_gfx}/gl_program.cpp
  ${_gfx}/gles3_renderer.cpp)

# Shaders as C++ string constants: shaders/<name>.glsl -> SHADER_<NAME>.
file(GLOB _gfx_shaders CONFIGURE_DEPENDS ${_gfx}/shaders/*.glsl)
set(_gfx_gen ${CMAKE_BINARY_DIR}/generated/platform/shader_sources.cpp)
set(_gfx_text "// Generated from src/platform/shaders/*.glsl; do not edit.\n#include \"platform/shader_sources.h\"\n")
foreach(_s ${_gfx_shaders})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_s})
  get_filename_component(_n ${_s} NAME_WE)
  string(TOUPPER ${_n} _n)
  file(READ ${_s} _body)
  string(APPEND _gfx_text "const char* const SHADER_${_n} = R\"glsl(${_body})glsl\";\n")
endforeach()
file(CONFIGURE OUTPUT ${_gfx_gen} CONTENT "${_gfx_text}" @ONLY)
target_sources(torvane_platform PRIVATE ${_gfx_gen})

if(EMSCRIPTEN)
  target_link_options(torvane_platform INTERFACE -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
                      -sALLOW_MEMORY_GROWTH=1)
else()
  find_package(glfw3 3.3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
  target_link_libraries(torvane_platform PUBLIC glfw PkgConfig::GLES)
endif()
