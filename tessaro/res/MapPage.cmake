# The GPS viewer's map page: our own page, with the tile settings of this build placed
# into it, compiled into the library's Qt resources as HTML resource 4005.
# Both settings are empty by default: a tile service may be used only with its
# provider's consent or key, which each installation arranges for itself.
set(VELTRIN_MAP_TILE_ADDRESS "" CACHE STRING
    "Tile address template of the GPS viewer's map, with {z}, {x} and {y} (256-pixel tiles)")
set(VELTRIN_MAP_TILE_ATTRIBUTION "" CACHE STRING
    "Attribution that the tile provider requires, shown on the map")

add_executable(veltrin_make_map_page ${CMAKE_CURRENT_SOURCE_DIR}/res/MakeMapPage.cpp)
target_include_directories(veltrin_make_map_page PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(veltrin_make_map_page PRIVATE tessaro_map_page Qt6::Core veltrin_platform)

set(_map_settings ${CMAKE_CURRENT_BINARY_DIR}/map_page)
file(CONFIGURE OUTPUT ${_map_settings}/tile_address.txt CONTENT "${VELTRIN_MAP_TILE_ADDRESS}" @ONLY)
file(CONFIGURE OUTPUT ${_map_settings}/tile_attribution.txt CONTENT "${VELTRIN_MAP_TILE_ATTRIBUTION}" @ONLY)
add_custom_command(
  OUTPUT ${_map_settings}/MapPage.html
  COMMAND veltrin_make_map_page ${CMAKE_CURRENT_SOURCE_DIR}/res/MapPage.html ${_map_settings}/tile_address.txt
          ${_map_settings}/tile_attribution.txt ${_map_settings}/MapPage.html
  DEPENDS veltrin_make_map_page ${CMAKE_CURRENT_SOURCE_DIR}/res/MapPage.html ${_map_settings}/tile_address.txt
          ${_map_settings}/tile_attribution.txt
  COMMENT "Placing the tile settings into the map page"
  VERBATIM)
set_source_files_properties(${_map_settings}/MapPage.html PROPERTIES QT_RESOURCE_ALIAS 4005)
qt_add_resources(tessaro tessaro_html
  PREFIX /tessaro/html
  BASE ${_map_settings}
  FILES ${_map_settings}/MapPage.html)
