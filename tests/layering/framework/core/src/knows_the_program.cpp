// The framework naming the program's build settings.
#include "solvane/build_settings.hpp"
