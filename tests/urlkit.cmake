solvane_add_test(urlkit_test LABEL unit SOURCES unit/urlkit_test.cpp LIBS urlkit nlohmann_json::nlohmann_json)
