# Warnings for every target of the project.
add_compile_options(-Wall -Wextra -Wshadow -Wformat=2 -Wundef)
if(OSTREL_WERROR)
  add_compile_options(-Werror)
endif()
