# The core's small sources (models, services, platform layers, widgets, the application's
# screens and providers) are compiled a few to a unit: most of their compile time is the
# headers they share (Qt, QCoro, nlohmann), which a unit parses once. The pages stay one to a
# unit, so that a change to a page recompiles that page alone. A source with options of its
# own (the -O3 pixel loops) is left out of the units by CMake itself.
#
# Included from src/CMakeLists.txt after the core's sources are final (cmake/modules.cmake).
# Only where the units are compiled and tested: the Windows build keeps one source to a unit
# (its own layers are compiled here only one by one, for their syntax).
if(WIN32)
    return()
endif()

# folder of src/ → sources per unit
set(TARVICO_UNITY_FOLDERS models=7 services=5 platform=6 widgets=6 core=6 providers=6 screens=6 pontessa=6)

get_target_property(_core_sources tarvico_core SOURCES)
list(FILTER _core_sources INCLUDE REGEX "\\.cpp$")
list(SORT _core_sources)
foreach(_entry ${TARVICO_UNITY_FOLDERS})
    string(REPLACE "=" ";" _entry ${_entry})
    list(GET _entry 0 _folder)
    list(GET _entry 1 _size)
    set(_sources ${_core_sources})
    list(FILTER _sources INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/${_folder}/[^/]+\\.cpp$")
    set(_index 0)
    foreach(_source ${_sources})
        math(EXPR _unit "${_index} / ${_size}")
        set_source_files_properties(${_source} PROPERTIES UNITY_GROUP ${_folder}_${_unit})
        math(EXPR _index "${_index} + 1")
    endforeach()
endforeach()
set_target_properties(tarvico_core PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
# In a unit the sources are included files, so g++ takes every coroutine frame that holds a
# lambda or a type of the source's own anonymous namespace for one defined in a header.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tarvico_core PRIVATE -Wno-subobject-linkage)
endif()
