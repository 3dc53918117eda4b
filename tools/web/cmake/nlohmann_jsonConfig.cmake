# The web build's nlohmann-json: the target tools/web/web.cmake defined.
if(NOT TARGET nlohmann_json::nlohmann_json)
  message(FATAL_ERROR "nlohmann_json::nlohmann_json comes from tools/web/web.cmake")
endif()
set(nlohmann_json_FOUND TRUE)
