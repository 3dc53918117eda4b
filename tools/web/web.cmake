# The browser build, configured by tools/web/build with emcmake: the game's
# layers from the same sources as the desktop build, the libraries that are
# not header-only from build-web/deps (Bullet and SQLite compiled from
# Debian's source packages), the header-only ones from the installed -dev
# packages, and the content the native build generated.
#   haulway.js/.wasm/.data  the page's game (WebGL 2, Web Audio, fetch, IndexedDB)
#   haulway-node.js/.wasm   the same game under node (headless, the real file system)
#   haulway-script.js/.wasm/.data  the headless game in a Web Worker, for the page's ?script=URL
if(NOT HAULWAY_WEB_DEPS OR NOT HAULWAY_NATIVE_BUILD)
  message(FATAL_ERROR "the web build is configured by tools/web/build")
endif()
set(deps ${HAULWAY_WEB_DEPS})
enable_language(C)

# Clang spells GCC's -Wshadow=local differently.
get_directory_property(options COMPILE_OPTIONS)
list(TRANSFORM options REPLACE "^-Wshadow=local$" "-Wshadow-uncaptured-local")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
# Warnings only clang gives: the desktop's GCC build is the one that keeps
# these clean. Coroutines come from libc++ 14's experimental header.
add_compile_options(-Wno-unused-const-variable -Wno-deprecated-experimental-coroutine)
# The game throws and catches (level files, stored values): with
# WebAssembly's own exceptions (every browser since 2021, node 17 and
# later), not emscripten's JavaScript ones, which route every call that may
# throw through a JavaScript trampoline (invoke_*): the code is 10% smaller
# and its frames run without leaving WebAssembly.
set(HAULWAY_WEB_EXCEPTIONS -fwasm-exceptions)
add_compile_options(${HAULWAY_WEB_EXCEPTIONS})
add_link_options(${HAULWAY_WEB_EXCEPTIONS})
add_compile_definitions(GLM_FORCE_CTOR_INIT)
include_directories(${PROJECT_SOURCE_DIR})
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/include)

function(haulway_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${deps}/include")
endfunction()
foreach(name glm::glm CLI11::CLI11 nlohmann_json::nlohmann_json fmt::fmt PkgConfig::BULLET PkgConfig::SQLITE3 PkgConfig::OPENAL)
  haulway_web_library(${name})
endforeach()
set_property(TARGET fmt::fmt PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${deps}/include/bullet")
set_property(TARGET PkgConfig::BULLET PROPERTY INTERFACE_LINK_LIBRARIES
  ${deps}/lib/libBulletSoftBody.a ${deps}/lib/libBulletDynamics.a ${deps}/lib/libBulletCollision.a ${deps}/lib/libLinearMath.a)
set_property(TARGET PkgConfig::SQLITE3 PROPERTY INTERFACE_LINK_LIBRARIES ${deps}/lib/libsqlite3.a)
# OpenAL over Web Audio is part of emscripten's own JS library.
set_property(TARGET PkgConfig::OPENAL PROPERTY INTERFACE_LINK_LIBRARIES -lopenal)
# Layers' find_package calls find the targets above.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cmake CACHE PATH "" FORCE)
# stb's implementations, which Debian ships as libstb, built here from its headers.
add_library(web_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/stb.c)
target_include_directories(web_stb SYSTEM PRIVATE ${deps}/include)
target_compile_options(web_stb PRIVATE -w)
set(STB_LIBRARY web_stb)

# Content as the native build made it: the page carries it in its data as
# /content, beside the page's program (/this.program), and the node build
# finds it beside its own file (build-web/content), so the content root is
# found as on the desktop.
set(HAULWAY_NATIVE_CONTENT ${HAULWAY_NATIVE_BUILD}/content)
set(HAULWAY_SERVICES_DIR ${HAULWAY_NATIVE_CONTENT}/services)
set(HAULWAY_FONT_DIR /usr/share/fonts/truetype/dejavu)
file(CREATE_LINK ${HAULWAY_NATIVE_CONTENT} ${PROJECT_BINARY_DIR}/../content SYMBOLIC)

foreach(layer engine vehicle minimap core gameplay ads imageloader promo rewards menus scenes runtime scripting app)
  add_subdirectory(${layer})
endforeach()

# malloc and free for the page's probes (tests/web), which nothing else exports with WebAssembly's exceptions.
# strtod: short decimals read without the C library's software long double (runtime/web/fast_strtod.cpp).
set(web_link -Wl,--wrap=strtod -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1
             -sEXPORTED_RUNTIME_METHODS=[callMain,FS,ccall] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free] --js-library ${PROJECT_SOURCE_DIR}/runtime/web/haulway_lib.js)
# The page: WebGL 2 only, the save store in IndexedDB, content preloaded.
target_link_options(haulway PRIVATE ${web_link} -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -lidbfs.js -sINVOKE_RUN=0 --pre-js ${PROJECT_SOURCE_DIR}/runtime/web/web_pre.js
  "SHELL:--preload-file ${HAULWAY_NATIVE_CONTENT}@/content"
  "SHELL:--preload-file ${HAULWAY_FONT_DIR}/DejaVuSans.ttf@${HAULWAY_FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${HAULWAY_FONT_DIR}/DejaVuSans-Bold.ttf@${HAULWAY_FONT_DIR}/DejaVuSans-Bold.ttf"
  "SHELL:--exclude-file ${HAULWAY_NATIVE_CONTENT}/services"
  # The baked height fields would make the page's download megabytes larger: there the ground is made at load.
  "SHELL:--exclude-file ${HAULWAY_NATIVE_CONTENT}/terrain")
set_target_properties(haulway PROPERTIES SUFFIX .js
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/runtime/web/haulway_lib.js;${PROJECT_SOURCE_DIR}/runtime/web/web_pre.js")
# Under node: headless, scripts, content and the data folder on the real disk.
add_executable(haulway-node ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(haulway-node PRIVATE runtime scripting scenes CLI11::CLI11)
target_link_options(haulway-node PRIVATE ${web_link} -sENVIRONMENT=node -sNODERAWFS=1
  --pre-js ${PROJECT_SOURCE_DIR}/runtime/web/node_pre.js)
set_target_properties(haulway-node PROPERTIES SUFFIX .js
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/runtime/web/haulway_lib.js;${PROJECT_SOURCE_DIR}/runtime/web/node_pre.js")

# The page's script runner (?script=URL): the headless game in a Web Worker,
# its content packed as the page's is (the fonts aside: it draws nothing).
add_executable(haulway-script ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(haulway-script PRIVATE runtime scripting scenes CLI11::CLI11)
target_link_options(haulway-script PRIVATE ${web_link} -sENVIRONMENT=worker -sINVOKE_RUN=0
  --pre-js ${PROJECT_SOURCE_DIR}/runtime/web/script_worker_pre.js
  "SHELL:--preload-file ${HAULWAY_NATIVE_CONTENT}@/content"
  "SHELL:--exclude-file ${HAULWAY_NATIVE_CONTENT}/services"
  "SHELL:--exclude-file ${HAULWAY_NATIVE_CONTENT}/terrain")
set_target_properties(haulway-script PROPERTIES SUFFIX .js
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/runtime/web/haulway_lib.js;${PROJECT_SOURCE_DIR}/runtime/web/script_worker_pre.js")

# The site: page, code, data and the services tree, as hosted.
set(site ${HAULWAY_SITE})
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:haulway>/haulway.js $<TARGET_FILE_DIR:haulway>/haulway.wasm
          $<TARGET_FILE_DIR:haulway>/haulway.data ${PROJECT_SOURCE_DIR}/web/index.html ${site}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:haulway-script>/haulway-script.js
          $<TARGET_FILE_DIR:haulway-script>/haulway-script.wasm $<TARGET_FILE_DIR:haulway-script>/haulway-script.data ${site}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${HAULWAY_SERVICES_DIR} ${site}/services
  DEPENDS haulway haulway-script ${PROJECT_SOURCE_DIR}/web/index.html
  COMMENT "Assembling the site in ${site}")
