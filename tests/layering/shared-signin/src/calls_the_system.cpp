// A library that calls the operating system itself instead of through platform/.
#include <unistd.h>

#include "platform/files.hpp"
