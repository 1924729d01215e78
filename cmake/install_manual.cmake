# install_manual.cmake -- run by cmake --install for one manual page: fills in the version
# and the folders of the prefix being installed, then writes the page gzip-compressed.
# Takes calverin_page, calverin_stage, calverin_version, calverin_datadir, calverin_localedir,
# calverin_libdir, calverin_mandir (share/man, or share/man/<lang> for a translated page).

get_filename_component(name "${calverin_page}" NAME)
string(REGEX MATCH "[0-9]$" section "${name}")

# The names the page's source uses.
set(PROJECT_VERSION "${calverin_version}")
set(CMAKE_INSTALL_FULL_DATADIR "${CMAKE_INSTALL_PREFIX}/${calverin_datadir}")
set(CMAKE_INSTALL_FULL_LOCALEDIR "${CMAKE_INSTALL_PREFIX}/${calverin_localedir}")
set(CMAKE_INSTALL_FULL_LIBDIR "${CMAKE_INSTALL_PREFIX}/${calverin_libdir}")
configure_file("${calverin_page}" "${calverin_stage}/${name}" @ONLY)

set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${calverin_mandir}/man${section}")
file(MAKE_DIRECTORY "${dir}")
message(STATUS "Installing: ${dir}/${name}.gz")
# -n keeps the name and the time out of the compressed file, so it is reproducible.
execute_process(COMMAND gzip -9n -c "${calverin_stage}/${name}"
                OUTPUT_FILE "${dir}/${name}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${calverin_stage}/${name}")
endif()
file(CHMOD "${dir}/${name}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/${name}.gz")
