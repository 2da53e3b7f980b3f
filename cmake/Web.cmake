# cmake/Web.cmake — the browser build, configured by tools/web with emcmake: the same engine,
# game and scene as the desktop, Bullet and SQLite built with em++ into PULLSTAR_WEB_DEPS, and
# the web backends in place of SDL. The page's files go to PULLSTAR_WEB_OUT.
set(PULLSTAR_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH "Bullet, SQLite and headers built by tools/web")
set(PULLSTAR_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "The folder the page is served from")
set(PULLSTAR_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH "The font the page draws with")

# libc++ 13 has the coroutines only under std::experimental, which clang 14 warns about
add_compile_options(-Wno-deprecated-experimental-coroutine -fwasm-exceptions)
add_link_options(-fwasm-exceptions)

include(cmake/IncludeTrees.cmake)
pullstar_backend_include_trees(bullet sqlite sdl gl openal http web)

set(DEPS_INCLUDE ${PULLSTAR_WEB_DEPS}/include) # nlohmann and stb, linked from the system's headers
set(BULLET_INCLUDE ${PULLSTAR_WEB_DEPS}/bullet/include/bullet)
set(BULLET_LIBRARIES ${PULLSTAR_WEB_DEPS}/bullet/lib/libBulletDynamics.a
  ${PULLSTAR_WEB_DEPS}/bullet/lib/libBulletCollision.a ${PULLSTAR_WEB_DEPS}/bullet/lib/libLinearMath.a)

# --- engine and the Bullet backend, as on the desktop ---
list(TRANSFORM ENGINE_DIRS APPEND /*.cpp OUTPUT_VARIABLE ENGINE_GLOBS)
file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS ${ENGINE_GLOBS})
add_library(pullstar_engine STATIC ${ENGINE_SOURCES})
target_include_directories(pullstar_engine PUBLIC ${PULLSTAR_INCLUDE_TREES}/engine)
target_include_directories(pullstar_engine SYSTEM PRIVATE ${DEPS_INCLUDE})

file(GLOB BULLET_SOURCES CONFIGURE_DEPENDS platform/backends/bullet/*.cpp)
add_library(pullstar_bullet STATIC ${BULLET_SOURCES})
target_include_directories(pullstar_bullet PUBLIC ${PULLSTAR_INCLUDE_TREES}/backend-bullet)
target_include_directories(pullstar_bullet SYSTEM PRIVATE ${BULLET_INCLUDE})
target_link_libraries(pullstar_bullet PUBLIC pullstar_engine ${BULLET_LIBRARIES})

# --- backends: SQLite for the stores (kept in IndexedDB), WebGL 2, OpenAL and the page ---
file(GLOB SQLITE_SOURCES CONFIGURE_DEPENDS platform/backends/sqlite/*.cpp)
add_library(pullstar_sqlite STATIC ${SQLITE_SOURCES})
target_include_directories(pullstar_sqlite PUBLIC ${PULLSTAR_INCLUDE_TREES}/backend-sqlite)
target_include_directories(pullstar_sqlite SYSTEM PRIVATE ${PULLSTAR_WEB_DEPS}/sqlite/include)
target_link_libraries(pullstar_sqlite PUBLIC pullstar_engine ${PULLSTAR_WEB_DEPS}/sqlite/lib/libsqlite3.a)

# the online leaderboard's protocol and files as on the desktop; the page's fetch carries it
file(GLOB HTTP_SOURCES CONFIGURE_DEPENDS platform/backends/http/*.cpp)
list(REMOVE_ITEM HTTP_SOURCES ${CMAKE_SOURCE_DIR}/platform/backends/http/ServiceConnection.cpp
  ${CMAKE_SOURCE_DIR}/platform/backends/http/ThreadedLeaderboardWorker.cpp)
add_library(pullstar_http STATIC ${HTTP_SOURCES})
target_include_directories(pullstar_http PUBLIC ${PULLSTAR_INCLUDE_TREES}/backend-http)
target_include_directories(pullstar_http SYSTEM PRIVATE ${DEPS_INCLUDE})
target_link_libraries(pullstar_http PUBLIC pullstar_engine)

file(GLOB WEB_BACKEND_SOURCES CONFIGURE_DEPENDS
  platform/backends/gl/*.cpp platform/backends/openal/*.cpp platform/backends/sdl/ScreenFit.cpp
  platform/backends/web/*.cpp)
# fontconfig's font finder gives way to the page's own
list(REMOVE_ITEM WEB_BACKEND_SOURCES ${CMAKE_SOURCE_DIR}/platform/backends/gl/FontFinder.cpp)
add_library(pullstar_web STATIC ${WEB_BACKEND_SOURCES})
target_include_directories(pullstar_web PUBLIC
  ${PULLSTAR_INCLUDE_TREES}/backend-gl ${PULLSTAR_INCLUDE_TREES}/backend-openal
  ${PULLSTAR_INCLUDE_TREES}/backend-sdl ${PULLSTAR_INCLUDE_TREES}/backend-web)
target_include_directories(pullstar_web SYSTEM PRIVATE ${DEPS_INCLUDE} ${DEPS_INCLUDE}/stb)
target_link_libraries(pullstar_web PUBLIC pullstar_engine pullstar_http)

# --- game and app ---
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_library(pullstar_game STATIC ${GAME_SOURCES})
target_include_directories(pullstar_game PUBLIC ${PULLSTAR_INCLUDE_TREES}/game)
target_link_libraries(pullstar_game PUBLIC pullstar_engine)

file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
list(REMOVE_ITEM APP_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
add_library(pullstar_app STATIC ${APP_SOURCES})
target_include_directories(pullstar_app PUBLIC ${PULLSTAR_INCLUDE_TREES}/app)
target_include_directories(pullstar_app SYSTEM PRIVATE ${DEPS_INCLUDE})
target_link_libraries(pullstar_app PUBLIC pullstar_game pullstar_sqlite pullstar_bullet pullstar_http)
target_compile_definitions(pullstar_app PRIVATE PULLSTAR_VERSION="${PROJECT_VERSION}"
  PULLSTAR_SOURCE_ASSETS="/assets" PULLSTAR_BUILD_DIR="/" PULLSTAR_INSTALLED_ASSETS="assets")

file(GLOB PAGE_SOURCES CONFIGURE_DEPENDS app/web/*.cpp)
add_executable(pullstar ${PAGE_SOURCES})
target_link_libraries(pullstar PRIVATE pullstar_app pullstar_web)
target_compile_definitions(pullstar PRIVATE PULLSTAR_VERSION="${PROJECT_VERSION}")
set_target_properties(pullstar PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PULLSTAR_WEB_OUT})
target_link_options(pullstar PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_PullstarBack','_PullstarDump']"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${PULLSTAR_WEB_FONT}@/fonts/DejaVuSans.ttf")
set_property(TARGET pullstar APPEND PROPERTY LINK_DEPENDS ${PULLSTAR_WEB_FONT})
