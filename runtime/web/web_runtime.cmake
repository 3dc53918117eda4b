# The runtime for the browser: render/, audio/ and headless/ as on the
# desktop, web/ in place of desktop/ (SDL2) and of the in-process services
# host; GL from WebGL 2 (GLES 3 headers), sound from OpenAL over Web Audio.
get_target_property(runtime_sources runtime SOURCES)
list(FILTER runtime_sources EXCLUDE REGEX "^desktop/")
set_property(TARGET runtime PROPERTY SOURCES ${runtime_sources}
  web/browser_input.cpp
  web/browser_runtime.cpp
  web/browser_storage.cpp
  web/fast_strtod.cpp
  web/fetch_transport.cpp
  web/page.cpp
)
# render/ includes <epoxy/gl.h>; here that header is GLES 3.
target_include_directories(runtime PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(runtime PUBLIC engine PRIVATE PkgConfig::OPENAL ${STB_LIBRARY})
# The font files are the system's; the game's own content comes from its content root.
target_compile_definitions(runtime PRIVATE HAULWAY_FONT_DIR="${HAULWAY_FONT_DIR}")
# render/ calls WebGL 2's own functions (uniform blocks): every program that
# links the runtime gets them, the headless ones too (which never draw).
target_link_options(runtime INTERFACE -sMAX_WEBGL_VERSION=2)
