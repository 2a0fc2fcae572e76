# `cpack -G DEB` in the build folder: the default install set (not our server) under /usr. The
# run-time dependencies are what dpkg-shlibdeps finds the binaries linked against, so they follow
# the libraries the build actually uses.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME visualizador)
set(CPACK_PACKAGE_VENDOR Veltrano)
set(CPACK_PACKAGE_CONTACT "${MANTENEDOR_PACOTE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tavel Quimora: veja e controle a tela de outro computador")
set(CPACK_PACKAGE_DESCRIPTION
    "Entre na sua conta, veja a lista dos seus computadores e abra a tela de\n"
    "qualquer um deles para usá-lo daqui, com o mouse e o teclado. A conexão vai\n"
    "direto entre os dois computadores quando a rede deixa, ou passa pelo\n"
    "servidor, sempre cifrada de ponta a ponta. O agente incluído liga o acesso\n"
    "a este computador.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MANTENEDOR_PACOTE}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.tavelquimora.com.br)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
