// A layer that includes a layer above it.
#include "framework/app.hpp"
#include "textkit/utf8.hpp"
