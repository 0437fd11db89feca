# python3-gammu as an independent decoder of the PDUs, for any test to link;
# each tst_<name>.cmake that links it includes this file (a second include does nothing).
if(NOT TARGET gammupeer)
  add_library(gammupeer STATIC gammupeer.cpp gammupeer.h gammu_decode.py)
  target_include_directories(gammupeer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(gammupeer PUBLIC Qt6::Core)
  target_compile_definitions(gammupeer PRIVATE
    GAMMU_DECODE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/gammu_decode.py")
endif()
