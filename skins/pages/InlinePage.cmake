# cmake -DSOURCE=page.html -DOUTPUT=out.html [-DLEAFLET_DIR=dir] -P InlinePage.cmake
#
# Writes a skin page with Leaflet's style sheet and script in place of the
# markers "/*@LEAFLET_CSS@*/" and "/*@LEAFLET_JS@*/", so that the page needs
# no file beside it. A page without the markers is copied as it stands;
# without LEAFLET_DIR the markers are left empty.
file(READ "${SOURCE}" page)
set(css "")
set(js "")
if(LEAFLET_DIR)
  file(READ "${LEAFLET_DIR}/leaflet.css" css)
  file(READ "${LEAFLET_DIR}/leaflet.min.js" js)
  # The source maps are not shipped with the page.
  string(REGEX REPLACE "/\\*# sourceMappingURL=[^*]*\\*/" "" css "${css}")
  string(REGEX REPLACE "//# sourceMappingURL=[^\n]*" "" js "${js}")
  string(FIND "${js}" "</script" script_end)
  if(NOT script_end EQUAL -1)
    message(FATAL_ERROR "${LEAFLET_DIR}/leaflet.min.js holds \"</script\": it cannot go inline")
  endif()
endif()
string(REPLACE "/*@LEAFLET_CSS@*/" "${css}" page "${page}")
string(REPLACE "/*@LEAFLET_JS@*/" "${js}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
