# The copyright file follows the machine-readable format (a header paragraph with Format, then a
# Files paragraph with Copyright and License), and CPack's configuration recommends the Python
# packages that report(), the tables and the Dask studies import.
file(READ "${COPYRIGHT}" copyright)
foreach(field "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
              "\nUpstream-Name: gentrans\n" "\n\nFiles: \\*\n" "\nCopyright: [0-9]+ " "\nLicense: [^\n]+\n ")
  if(NOT copyright MATCHES "${field}")
    message(FATAL_ERROR "${COPYRIGHT} lacks ${field}")
  endif()
endforeach()

if(HAS_PYTHON)
  include("${CPACK_CONFIG}")
  foreach(package python3-pandas python3-xarray python3-matplotlib python3-jinja2 python3-distributed)
    if(NOT CPACK_DEBIAN_PACKAGE_RECOMMENDS MATCHES "(^|, )${package}(,|$)")
      message(FATAL_ERROR "the package does not recommend ${package}: '${CPACK_DEBIAN_PACKAGE_RECOMMENDS}'")
    endif()
  endforeach()
endif()
