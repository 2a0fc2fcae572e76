# What `cmake --install` puts under the prefix on Linux, and the desktop's view of it: the viewer
# with our agent beside it (the panel looks for the agent next to its own executable first), the
# desktop entry, the brand as icons of the hicolor theme, the AppStream record, and the Debian
# package's documents
# and the manual pages. Our server is for tests and the demo: only `--component servidor` installs it.
include(GNUInstallDirs)

# The identity the GTK layer gives every window (plataforma/gtk/iniciar_gtk.hpp): the installed
# files are named after it.
set(ID_APLICATIVO com.tavelquimora.Visualizador)
set(TAMANHOS_ICONE 16 24 32 48 64 128 256)
set(DATA_VERSAO 2026-12-17)
set(DATA_CHANGELOG "Thu, 17 Dec 2026 12:00:00 +0000")
set(MANTENEDOR_PACOTE "Veltrano <pacotes@tavelquimora.com.br>" CACHE STRING "Maintainer do pacote Debian")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS visualizador agente RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT visualizador)
install(TARGETS servidor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT servidor EXCLUDE_FROM_ALL)

# The icons come from the one large brand image at build time.
add_executable(gerar_icones ferramentas/icones/gerar_icones.cpp)
target_link_libraries(gerar_icones PRIVATE PkgConfig::CAIRO)
set(PASTA_ICONES ${CMAKE_BINARY_DIR}/icones)
set(ICONES)
foreach(t IN LISTS TAMANHOS_ICONE)
  list(APPEND ICONES ${PASTA_ICONES}/${t}x${t}/apps/${ID_APLICATIVO}.png)
endforeach()
add_custom_command(OUTPUT ${ICONES}
  COMMAND gerar_icones ${CMAKE_SOURCE_DIR}/recursos/simbolo.png ${PASTA_ICONES} ${ID_APLICATIVO} ${TAMANHOS_ICONE}
  DEPENDS gerar_icones ${CMAKE_SOURCE_DIR}/recursos/simbolo.png)

configure_file(recursos/linux/${ID_APLICATIVO}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${ID_APLICATIVO}.metainfo.xml @ONLY)
# Debian wants the changelog and the manual pages compressed, and reproducibly so (-n: no name or time stamp inside).
configure_file(recursos/linux/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog)
set(MANUAIS)
foreach(m visualizador agente)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${m}.1.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/recursos/linux/${m}.1 > ${CMAKE_BINARY_DIR}/${m}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/recursos/linux/${m}.1)
  list(APPEND MANUAIS ${CMAKE_BINARY_DIR}/${m}.1.gz)
endforeach()
add_custom_target(area_de_trabalho ALL DEPENDS ${ICONES} ${CMAKE_BINARY_DIR}/changelog.gz ${MANUAIS})

install(FILES recursos/linux/${ID_APLICATIVO}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT visualizador)
install(DIRECTORY ${PASTA_ICONES}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT visualizador)
install(FILES ${CMAKE_BINARY_DIR}/${ID_APLICATIVO}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT visualizador)
install(FILES recursos/linux/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/visualizador COMPONENT visualizador)
install(FILES ${MANUAIS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT visualizador)
