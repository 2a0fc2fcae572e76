# The Windows side of installing: the brand icon and the version information as resources of the
# executables, and the setup program (target `instalador`, NSIS's makensis from the host).
enable_language(RC)
set(ICONE_WINDOWS ${CMAKE_BINARY_DIR}/simbolo.ico)
# Made at build time from the one brand image, every size Windows picks from (Explorer's largest
# view down to the title bar).
find_program(CONVERTER_IMAGEM convert REQUIRED)
add_custom_command(OUTPUT ${ICONE_WINDOWS}
  COMMAND ${CONVERTER_IMAGEM} ${CMAKE_SOURCE_DIR}/recursos/simbolo.png
          -define icon:auto-resize=256,128,64,48,32,24,16 ${ICONE_WINDOWS}
  DEPENDS ${CMAKE_SOURCE_DIR}/recursos/simbolo.png)
add_custom_target(icone_windows DEPENDS ${ICONE_WINDOWS})

function(recursos_windows alvo descricao)
  set(NOME ${alvo})
  set(DESCRICAO "${descricao}")
  configure_file(${CMAKE_SOURCE_DIR}/recursos/windows/programa.rc.in ${CMAKE_BINARY_DIR}/${alvo}.rc @ONLY)
  target_sources(${alvo} PRIVATE ${CMAKE_BINARY_DIR}/${alvo}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${alvo}.rc PROPERTIES OBJECT_DEPENDS ${ICONE_WINDOWS})
  add_dependencies(${alvo} icone_windows)
endfunction()
recursos_windows(visualizador "Tavel Quimora")
set(LINHA_AGENTE "")
if(TARGET agente)
  recursos_windows(agente "Tavel Quimora - agente")
  set(LINHA_AGENTE "  File \"/oname=agente.exe\" \"$<TARGET_FILE:agente>\"")
endif()

find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(SAIDA_INSTALADOR ${CMAKE_BINARY_DIR}/tavel-quimora-${PROJECT_VERSION}-instalador.exe)
  set(VISUALIZADOR_EXE "$<TARGET_FILE:visualizador>")
  configure_file(${CMAKE_SOURCE_DIR}/recursos/windows/instalador.nsi.in ${CMAKE_BINARY_DIR}/instalador.nsi.gerar @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/instalador.nsi INPUT ${CMAKE_BINARY_DIR}/instalador.nsi.gerar)
  set(PROGRAMAS visualizador)
  if(TARGET agente)
    list(APPEND PROGRAMAS agente)
  endif()
  add_custom_command(OUTPUT ${SAIDA_INSTALADOR}
    COMMAND ${MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/instalador.nsi
    DEPENDS ${CMAKE_BINARY_DIR}/instalador.nsi ${PROGRAMAS} ${ICONE_WINDOWS})
  add_custom_target(instalador DEPENDS ${SAIDA_INSTALADOR})
endif()
