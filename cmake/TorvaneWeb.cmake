# The browser build of `torvane`: WebGL 2 through emscripten's GLFW, OpenAL on Web
# Audio, an IndexedDB file system for the data directory, the assets and data/
# packaged into torvane.data, and the page of web/ (with the game's icons) beside
# the program. Everything the page needs ends up in <build>/page:
#   index.html  manifest.webmanifest  torvane.js  torvane.wasm  torvane.data  favicon.png
#   favicon.ico  icon_64.png  icon_192.png  icon_512.png, and what lets it be installed
#   and start offline: files.json (sizes and version) and sw.js (the service worker).
set(TORVANE_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set_target_properties(torvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TORVANE_PAGE_DIR})

target_link_options(torvane PRIVATE
  -sUSE_GLFW=3
  -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web
  -lopenal
  -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/README.md"
  # The music is fetched after the first frame (it would hold up the start).
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/audio/music_theme.ogg")

# The packaged files are inputs of the link: a changed asset repackages.
file(GLOB_RECURSE TORVANE_PACKAGED_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/* ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET torvane APPEND PROPERTY LINK_DEPENDS ${TORVANE_PACKAGED_FILES})

# The page shell and its icons, copied whenever they change.
set(TORVANE_PAGE_FILES
  ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
  ${CMAKE_SOURCE_DIR}/assets/icons/favicon.png
  ${CMAKE_SOURCE_DIR}/assets/icons/favicon.ico
  ${CMAKE_SOURCE_DIR}/assets/icons/icon_64.png
  ${CMAKE_SOURCE_DIR}/assets/icons/icon_192.png
  ${CMAKE_SOURCE_DIR}/assets/icons/icon_512.png
  ${CMAKE_SOURCE_DIR}/assets/audio/music_theme.ogg)
set(TORVANE_PAGE_COPIES "")
foreach(src ${TORVANE_PAGE_FILES})
  get_filename_component(file_name ${src} NAME)
  add_custom_command(OUTPUT ${TORVANE_PAGE_DIR}/${file_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVANE_PAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${TORVANE_PAGE_DIR}/${file_name}
    DEPENDS ${src}
    COMMENT "Page: ${file_name}")
  list(APPEND TORVANE_PAGE_COPIES ${TORVANE_PAGE_DIR}/${file_name})
endforeach()
add_custom_target(torvane_page ALL DEPENDS ${TORVANE_PAGE_COPIES})
add_dependencies(torvane torvane_page)

# The offline files, made from what was just built: a changed page file relinks so
# that they are made again.
set_property(TARGET torvane APPEND PROPERTY LINK_DEPENDS ${TORVANE_PAGE_FILES} ${CMAKE_SOURCE_DIR}/web/sw.js)
add_custom_command(TARGET torvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${TORVANE_PAGE_DIR} -DSW_TEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
          -P ${CMAKE_SOURCE_DIR}/cmake/TorvaneOffline.cmake
  COMMENT "Page: files.json and sw.js")
