# Tests of the application context: its configuration, catalogue and access grant.
solvane_add_test(access_test LABEL unit SOURCES unit/access_test.cpp LIBS context)
solvane_add_test(context_test LABEL unit SOURCES unit/context_test.cpp LIBS context)
