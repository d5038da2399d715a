# Header-only system libraries (stb, nlohmann json) reached through a directory of
# symlinks, so that em++ never sees -I/usr/include (glibc headers would win there).
set(SYSDEPS_DIR ${CMAKE_BINARY_DIR}/sysdeps/include)
file(MAKE_DIRECTORY ${SYSDEPS_DIR})
foreach(dep stb nlohmann)
  if(NOT EXISTS ${SYSDEPS_DIR}/${dep})
    file(CREATE_LINK /usr/include/${dep} ${SYSDEPS_DIR}/${dep} SYMBOLIC)
  endif()
endforeach()
add_library(sysdeps INTERFACE)
target_include_directories(sysdeps SYSTEM INTERFACE ${SYSDEPS_DIR})
