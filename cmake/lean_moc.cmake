# Every AUTOMOC target runs moc through cmake/lean_moc.sh, which passes moc Qt's include folders
# only: the same output (compared file for file over the whole tree) at a fifth of the time, and
# a change to one of our headers no longer runs moc again for every file that includes it.
# A shell script, so only where there is a shell; elsewhere AUTOMOC runs moc as it is.
#
# A target's moc step reruns when a file it has read changes, so a source added to the target
# (or removed from it) would not be moc'd until something else changed. Each moc'd target gets
# one more header, which its moc step reads: a comment with a hash of the target's source list,
# rewritten only when the list changes. The moc step then runs again and moc's own state keeps
# the work to the new sources: no other file is moc'd or compiled again.
#
# Included at the end of the top CMakeLists.txt, once every target exists. A target whose moc
# must read one of our headers (a plugin naming the interface it implements) sets the property
# TARVICO_FULL_MOC and keeps the real moc.

set(TARVICO_REAL_MOC "")
if(NOT WIN32 AND TARGET Qt6::moc)
    foreach(_property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NONE IMPORTED_LOCATION_RELWITHDEBINFO)
        get_target_property(_location Qt6::moc ${_property})
        if(_location AND NOT TARVICO_REAL_MOC)
            set(TARVICO_REAL_MOC ${_location})
        endif()
    endforeach()
endif()
if(TARVICO_REAL_MOC)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/lean_moc.sh.in ${CMAKE_BINARY_DIR}/generated/lean_moc.sh
        @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

function(tarvico_moc_targets dir)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
        get_target_property(_automoc ${_target} AUTOMOC)
        if(NOT _automoc)
            continue()
        endif()
        get_target_property(_sources ${_target} SOURCES)
        string(SHA1 _hash "${_sources}")
        set(_stamp ${CMAKE_BINARY_DIR}/generated/moc_sources/${_target}.h)
        file(CONFIGURE OUTPUT ${_stamp} CONTENT "// Sources of ${_target}: ${_hash}\n")
        target_sources(${_target} PRIVATE ${_stamp})
        get_target_property(_full_moc ${_target} TARVICO_FULL_MOC)
        if(TARVICO_REAL_MOC AND NOT _full_moc)
            set_target_properties(${_target} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/generated/lean_moc.sh)
        endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_subdir ${_subdirs})
        tarvico_moc_targets(${_subdir})
    endforeach()
endfunction()
tarvico_moc_targets(${CMAKE_SOURCE_DIR})
