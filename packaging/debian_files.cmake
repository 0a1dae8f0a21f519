# Run by cpack on its staging tree before the .deb is made; does what
# Debian's packaging tools do after "make install": the manual pages and the
# long documents are compressed with gzip -9n (no name or time stored, so
# the same files give the same bytes), and a native package gets its
# changelog.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT EXISTS "${doc}/copyright")
  message(FATAL_ERROR "No '${doc}/copyright' in the staging tree")
endif()

string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog" "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")

foreach(file "${usr}/share/man/man6/velmora.6" "${usr}/share/man/man1/velmora_layer.1"
    "${usr}/share/man/man1/velmora-render-farm.1" "${usr}/share/man/man5/velmora-direction.5"
    "${usr}/share/man/man5/velmora-mesh.5" "${usr}/share/man/man5/velmora-layer.5" "${doc}/README.md"
    "${doc}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on '${file}'")
  endif()
endforeach()
