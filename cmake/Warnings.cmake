# Warning flags for every target of ours; -Werror only when asked (CI).
set(CORVINA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(CORVINA_WERROR)
  list(APPEND CORVINA_WARNINGS -Werror)
endif()

function(corvina_set_warnings target)
  target_compile_options(${target} PRIVATE ${CORVINA_WARNINGS})
endfunction()
