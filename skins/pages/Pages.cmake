# Included by skins/CMakeLists.txt. The pack is built from a folder in the
# build tree: "skins" links to the skin descriptions as they stand, "pages"
# holds each web page of pages/ with Leaflet inlined (InlinePage.cmake).
# Sets pack_source_dir (the folder to build the pack from) and pack_pages
# (the written pages, for the pack's dependencies).
find_path(LEAFLET_DIR leaflet.min.js PATHS /usr/share/javascript/leaflet NO_DEFAULT_PATH
  DOC "Folder with leaflet.min.js and leaflet.css (Debian: libjs-leaflet)")
if(NOT LEAFLET_DIR)
  message(WARNING "Leaflet not found (install libjs-leaflet): the map page is packed without its map library")
  set(LEAFLET_DIR "")
endif()

set(pack_source_dir ${CMAKE_CURRENT_BINARY_DIR}/pack-source)
file(MAKE_DIRECTORY ${pack_source_dir}/pages)
if(NOT EXISTS ${pack_source_dir}/skins)
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/skins ${pack_source_dir}/skins SYMBOLIC)
endif()

file(GLOB page_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pages/*.html)
# A page taken out of pages/ must not linger in the pack.
file(GLOB written_pages ${pack_source_dir}/pages/*)
foreach(written ${written_pages})
  get_filename_component(name ${written} NAME)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/pages/${name})
    file(REMOVE ${written})
  endif()
endforeach()

set(leaflet_files "")
if(LEAFLET_DIR)
  set(leaflet_files ${LEAFLET_DIR}/leaflet.css ${LEAFLET_DIR}/leaflet.min.js)
endif()
set(pack_pages "")
foreach(page ${page_sources})
  get_filename_component(name ${page} NAME)
  set(out ${pack_source_dir}/pages/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${page} -DOUTPUT=${out} -DLEAFLET_DIR=${LEAFLET_DIR}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/pages/InlinePage.cmake
    DEPENDS ${page} ${leaflet_files} ${CMAKE_CURRENT_SOURCE_DIR}/pages/InlinePage.cmake
    COMMENT "Writing the skin page ${name}"
    VERBATIM)
  list(APPEND pack_pages ${out})
endforeach()
add_custom_target(skin_pages ALL DEPENDS ${pack_pages})
