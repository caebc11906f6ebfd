# The windows tree runs a few of our native tools while it builds: vorn-uiart draws the
# user-interface pictures, vorn-town builds the scene, vorn-rar packs them, vorn-text
# turns the settings texts into Windows-1251, vorn-scr swaps the archives of a built saver
# for the tests and vorn-scene writes them a small scene that is not the town. They come
# from a nested native build of this same project with VORN_HOST_TOOLS_ONLY, which holds
# just the engine library and the tools: the host compiler, release, no sanitizers. It
# sits in host-tools/ under the windows tree and is brought up to date on every build (a
# no-op when nothing changed); the paths below are its outputs, so commands that run a
# tool depend on them directly.
include(ExternalProject)

set(VORN_HOST_TOOLS vorn-rar vorn-scene vorn-scr vorn-text vorn-town vorn-uiart)
set(VORN_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(VORN_HOST_RAR ${VORN_HOST_TOOLS_DIR}/tools/vorn-rar)
set(VORN_HOST_UIART ${VORN_HOST_TOOLS_DIR}/tools/vorn-uiart)
set(VORN_HOST_TEXT ${VORN_HOST_TOOLS_DIR}/tools/vorn-text)
set(VORN_HOST_SCR ${VORN_HOST_TOOLS_DIR}/tools/vorn-scr)
set(VORN_HOST_TOWN ${VORN_HOST_TOOLS_DIR}/tools/vorn-town)
set(VORN_HOST_SCENE ${VORN_HOST_TOOLS_DIR}/tools/vorn-scene)

ExternalProject_Add(vorn_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VORN_HOST_TOOLS_DIR}
  PREFIX ${CMAKE_BINARY_DIR}/host-tools-steps
  CMAKE_ARGS -DVORN_HOST_TOOLS_ONLY=ON -DVORN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${VORN_HOST_TOOLS_DIR} --target ${VORN_HOST_TOOLS}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VORN_HOST_RAR} ${VORN_HOST_UIART} ${VORN_HOST_TEXT} ${VORN_HOST_SCR} ${VORN_HOST_TOWN} ${VORN_HOST_SCENE}
  INSTALL_COMMAND ""
  TEST_COMMAND "")
