# Tests of the access-control pieces of the framework core and of the application context.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

solvane_add_test(acl_test LABEL unit SOURCES unit/acl_test.cpp LIBS framework_core)
solvane_add_test(core_catalogs_test LABEL unit SOURCES unit/core_catalogs_test.cpp LIBS framework_core)
solvane_add_test(semver_test LABEL unit SOURCES unit/semver_test.cpp LIBS framework_core)
solvane_add_test(assets_test LABEL unit SOURCES unit/assets_test.cpp
                 LIBS framework_core PkgConfig::BROTLIENC)
solvane_add_test(access_test LABEL unit SOURCES unit/access_test.cpp LIBS context)
solvane_add_test(context_test LABEL unit SOURCES unit/context_test.cpp LIBS context)
