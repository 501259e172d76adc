# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after its staging install, before the .deb is made: Debian keeps the programs of
# its games section in /usr/games, where cmake --install puts them in bin/.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${usr}/bin/quelpy-bird-game")
  message(FATAL_ERROR "the staged program is not at ${usr}/bin/quelpy-bird-game")
endif()
file(MAKE_DIRECTORY "${usr}/games")
file(RENAME "${usr}/bin/quelpy-bird-game" "${usr}/games/quelpy-bird-game")
file(GLOB left "${usr}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${usr}/bin")
endif()
