# Run after the browser build links (cmake -P): writes the page's list of files with
# their sizes and a version made of their contents (files.json), and the service
# worker (sw.js from web/sw.js) that caches exactly these files under that version.
# A new build of any of them gives a new version, and so a new worker and cache.
#   cmake -DPAGE_DIR=<page> -DSW_TEMPLATE=<web/sw.js> -P TorvaneOffline.cmake
set(files index.html manifest.webmanifest torvane.js torvane.wasm torvane.data
          favicon.png favicon.ico icon_64.png icon_192.png icon_512.png music_theme.ogg)
set(all_hashes "")
set(sizes "")
set(listed "")
foreach(f ${files})
  if(NOT EXISTS ${PAGE_DIR}/${f})
    message(FATAL_ERROR "page: ${f} is missing from ${PAGE_DIR}")
  endif()
  file(SHA256 ${PAGE_DIR}/${f} h)
  file(SIZE ${PAGE_DIR}/${f} n)
  string(APPEND all_hashes "${f}:${h}\n")
  if(sizes)
    string(APPEND sizes ",\n")
    string(APPEND listed ",\n")
  endif()
  string(APPEND sizes "    \"${f}\": ${n}")
  string(APPEND listed "  \"${f}\"")
endforeach()
file(READ ${SW_TEMPLATE} template)
string(SHA256 template_hash "${template}")
string(APPEND all_hashes "sw.js:${template_hash}\n")
string(SHA256 version "${all_hashes}")
string(SUBSTRING ${version} 0 16 VERSION)
set(FILES "${listed}")
file(WRITE ${PAGE_DIR}/files.json.tmp "{\n  \"version\": \"${VERSION}\",\n  \"sizes\": {\n${sizes}\n  }\n}\n")
file(RENAME ${PAGE_DIR}/files.json.tmp ${PAGE_DIR}/files.json)
configure_file(${SW_TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
