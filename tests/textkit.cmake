# The text rules every layer shares.
find_package(ICU REQUIRED COMPONENTS uc)
solvane_add_test(textkit_white_space_test LABEL unit SOURCES unit/textkit_white_space_test.cpp
                 LIBS textkit ICU::uc)
