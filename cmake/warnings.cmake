# Warning flags for the project's own targets; consumers of the library never see them.
add_library(event_warnings INTERFACE)
target_compile_options(event_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${EVENT_WERROR}>:-Werror>)
