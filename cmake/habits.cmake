# Warnings fail the CI builds; a developer's build with a newer compiler only warns.
option(QUIVELAN_WERROR "Treat compiler warnings as errors" OFF)
if(QUIVELAN_WERROR)
  add_compile_options(-Werror)
endif()
