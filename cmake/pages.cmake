# The screens of a logged-in employee: the pages (src/pages/) and the home screens that hold them
# (src/screens/home_*). They are half of the client's code, and none of it is needed before the
# login: on Linux they are a library of their own, libtarvico_pages.so beside the core, that the
# core loads when it first shows a home screen (src/modules/pages.h), so that start-up neither
# maps nor relocates them. The tests and the demo API link it as they link the core. Windows
# keeps them in the static core, and tarvico_pages only stands for it there.
#
# Included from src/CMakeLists.txt after tarvico_core is defined, before its sources are grouped
# into units.

if(WIN32)
    add_library(tarvico_pages INTERFACE)
    target_link_libraries(tarvico_pages INTERFACE tarvico_core)
    return()
endif()

get_target_property(_core_sources tarvico_core SOURCES)
set(_page_sources ${_core_sources})
list(FILTER _page_sources INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/(pages/.*|screens/home_[^/]*)\\.(cpp|h)$")
list(REMOVE_ITEM _core_sources ${_page_sources})
set_property(TARGET tarvico_core PROPERTY SOURCES ${_core_sources})

add_library(tarvico_pages SHARED ${_page_sources})
target_link_libraries(tarvico_pages PUBLIC tarvico_core)
target_compile_options(tarvico_pages PRIVATE ${TARVICO_WARNING_FLAGS})
set_target_properties(tarvico_pages PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(tarvico_pages PRIVATE -Wl,-Bsymbolic-functions)
# The program does not link it, but must find it beside the core.
add_dependencies(tarvico tarvico_pages)
