# Facilities that the login screen never needs, and the libraries they bring: on Linux each is a
# module of its own (libtarvico_<name>.so, beside the core library), loaded by the core on first
# use (src/platform/modules.h), so that start-up neither loads nor relocates those libraries.
# Windows builds the core static with everything linked in: there the tables are called directly.
#
#   spooler_cups   the CUPS half of the print spooler                       CUPS
#   media_pdf      the PDF raster, the media viewer's PDF and video pages     QtPdf, QtMultimedia
#   bluetooth      the LE printer transport, the classic serial channel       QtBluetooth
#   svg            the line icons drawn from SVG text                         QtSvg
#   net            the web API's exchanges, the point of sale's WebSocket,    QtNetwork, QtWebSockets
#                  network printers, connectivity, the interface facts
#   keychain       the protected store of the saved password                  QtKeychain
#
# Included from src/CMakeLists.txt after tarvico_core is defined.

set(TARVICO_MODULE_SOURCES_spooler_cups src/modules/spooler_cups.cpp)
set(TARVICO_MODULE_SOURCES_media_pdf src/modules/media_pdf.cpp)
set(TARVICO_MODULE_SOURCES_bluetooth src/modules/bluetooth_ble.cpp src/modules/bluetooth_serial.cpp)
set(TARVICO_MODULE_SOURCES_svg src/modules/svg.cpp)
set(TARVICO_MODULE_SOURCES_net src/modules/net.cpp)
set(TARVICO_MODULE_SOURCES_keychain src/modules/keychain.cpp)
set(TARVICO_MODULES spooler_cups media_pdf bluetooth svg net keychain)
# The Qt libraries of the modules, which the core links itself where it is static.
set(TARVICO_MODULE_QT_LIBRARIES Qt6::Pdf Qt6::PdfWidgets Qt6::Multimedia Qt6::MultimediaWidgets Qt6::Bluetooth Qt6::Svg
    Qt6::Network Qt6::WebSockets QCoro6::Network QCoro6::WebSockets ZLIB::ZLIB qt6keychain)

if(WIN32)
    # Printing goes through winspool there: no CUPS. The rest is part of the core.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/modules/spooler_cups.cpp PROPERTIES HEADER_FILE_ONLY ON)
    target_link_libraries(tarvico_core PUBLIC ${TARVICO_MODULE_QT_LIBRARIES})
    return()
endif()

# The module sources are not part of the core here (the core's glob picked them up).
get_target_property(_core_sources tarvico_core SOURCES)
foreach(_module ${TARVICO_MODULES})
    foreach(_source ${TARVICO_MODULE_SOURCES_${_module}})
        list(REMOVE_ITEM _core_sources ${CMAKE_SOURCE_DIR}/${_source})
    endforeach()
endforeach()
set_property(TARGET tarvico_core PROPERTY SOURCES ${_core_sources})

target_compile_definitions(tarvico_core PRIVATE TARVICO_LOADABLE_MODULES)
target_link_libraries(tarvico_core PRIVATE ${CMAKE_DL_LIBS})

# A module is compiled with the core's headers and settings but does not link the core: the
# core's symbols it uses are those of the process that loads it, and so the core can depend on
# its modules (every target that links the core gets them built).
function(tarvico_module name)
    list(TRANSFORM TARVICO_MODULE_SOURCES_${name} PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE _sources)
    add_library(tarvico_${name} MODULE ${_sources})
    target_include_directories(tarvico_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_definitions(tarvico_${name} PRIVATE $<TARGET_PROPERTY:tarvico_core,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(tarvico_${name} PRIVATE ${TARVICO_WARNING_FLAGS})
    target_link_libraries(tarvico_${name} PRIVATE Qt6::Core nlohmann_json::nlohmann_json ${ARGN})
    set_target_properties(tarvico_${name} PROPERTIES PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(tarvico_core tarvico_${name})
endfunction()

find_package(Cups REQUIRED)
tarvico_module(spooler_cups Cups::Cups)
tarvico_module(media_pdf Qt6::Widgets Qt6::Pdf Qt6::PdfWidgets Qt6::Multimedia Qt6::MultimediaWidgets)
tarvico_module(bluetooth Qt6::Bluetooth QCoro6::Core)
tarvico_module(svg Qt6::Gui Qt6::Svg)
tarvico_module(keychain qt6keychain QCoro6::Core)
tarvico_module(net Qt6::Network Qt6::WebSockets QCoro6::Core QCoro6::Network QCoro6::WebSockets ZLIB::ZLIB)
