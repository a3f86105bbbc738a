# cmake -DNPM=<npm> -DDIR=<dir> -P install-packages.cmake
#
# Installs the packages that DIR/package-lock.json pins into DIR/node_modules
# with `npm ci`. When the tree there was installed from the same lock file,
# nothing runs, so that a second run needs no registry.
file(SHA256 "${DIR}/package-lock.json" lock)
set(stamp "${DIR}/node_modules/.installed-from-lock")
if(EXISTS "${stamp}")
    file(READ "${stamp}" installed)
    if(installed STREQUAL lock)
        message(STATUS "node_modules already holds what package-lock.json pins")
        return()
    endif()
endif()
execute_process(COMMAND "${NPM}" ci --prefer-offline --no-audit --no-fund
    WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci in ${DIR} failed (${status})")
endif()
file(WRITE "${stamp}" "${lock}")
