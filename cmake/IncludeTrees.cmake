# cmake/IncludeTrees.cmake — the layers' include trees, shared by the desktop and browser builds.
# Every layer's headers are reached through a tree of links of its own under the build directory,
# so that an include across a forbidden edge (game → backends, engine → game, ...) finds no file.
# Includes are still written from the repository root: "platform/core/Log.h".
set(PULLSTAR_INCLUDE_TREES ${CMAKE_BINARY_DIR}/include)
function(pullstar_include_tree tree)
  foreach(dir ${ARGN})
    get_filename_component(parent ${PULLSTAR_INCLUDE_TREES}/${tree}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${PULLSTAR_INCLUDE_TREES}/${tree}/${dir} SYMBOLIC)
  endforeach()
endfunction()

# The engine is these subsystems of platform/; ENGINE_DIRS is where its sources live.
set(ENGINE_SUBSYSTEMS core scene engine physics render ui input audio services)
list(TRANSFORM ENGINE_SUBSYSTEMS PREPEND platform/ OUTPUT_VARIABLE ENGINE_DIRS)
pullstar_include_tree(engine ${ENGINE_DIRS})
pullstar_include_tree(game game)
pullstar_include_tree(app app)

# One tree per backend a build uses, each holding platform/backends/NAME alone.
function(pullstar_backend_include_trees)
  foreach(backend ${ARGN})
    pullstar_include_tree(backend-${backend} platform/backends/${backend})
  endforeach()
endfunction()
