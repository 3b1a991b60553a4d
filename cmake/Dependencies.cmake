# Every outside library the project links, found once so that each folder only names targets.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia Test)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xi xtst xkbcommon xkbcommon-x11 x11-xcb xcb xcb-xkb xcb-xinput xcb-xfixes)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)

if(QUILLMARK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
  # Debian builds cpp-httplib as a library (with TLS); its defines must match the build.
  pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(QUILLMARK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
