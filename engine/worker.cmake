# The update worker: the connection loop, both passes and their messages, on top of the
# protocol operations. Included by engine/CMakeLists.txt.
add_library(norvane_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/update_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bootloader_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loader_version_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_messages.cpp
)
target_link_libraries(norvane_engine PUBLIC norvane_protocol norvane_core PRIVATE norvane_warnings)
