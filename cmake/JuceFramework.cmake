# Brings in JUCE 8 from the Debian source package that scripts/setup.sh unpacks.
# add_subdirectory also builds juceaide, the framework's build helper.

set(AURELLE_JUCE_DIR "${CMAKE_SOURCE_DIR}/.deps/juce" CACHE PATH "JUCE source tree")

if(NOT EXISTS "${AURELLE_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE not found in ${AURELLE_JUCE_DIR}: run scripts/setup.sh first")
endif()

file(STRINGS "${AURELLE_JUCE_DIR}/CMakeLists.txt" juce_project_line REGEX "^project\\(JUCE VERSION")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${juce_project_line}")
if(NOT CMAKE_MATCH_1 MATCHES "^8\\.0\\.")
    message(FATAL_ERROR "JUCE 8.0.x required, found '${CMAKE_MATCH_1}' in ${AURELLE_JUCE_DIR}")
endif()
message(STATUS "Using JUCE ${CMAKE_MATCH_1} from ${AURELLE_JUCE_DIR}")

add_subdirectory("${AURELLE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
