# Writes OUT, a C++ source holding the detection script: the sections named in
# SECTIONS (comma-separated, in order) from DIR, concatenated. The script must
# be plain ASCII; anything else stops the build. The same text also goes to
# JS_OUT, for running the script in other engines in tests.
string(REPLACE "," ";" sections "${SECTIONS}")
set(hex "")
file(WRITE "${JS_OUT}" "")
foreach(section IN LISTS sections)
  file(READ "${DIR}/${section}.js" part HEX)
  if(NOT part MATCHES "0a$")
    message(FATAL_ERROR "${DIR}/${section}.js must end with a line break")
  endif()
  string(APPEND hex "${part}")
  file(READ "${DIR}/${section}.js" text)
  file(APPEND "${JS_OUT}" "${text}")
endforeach()
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Only whole bytes are tested: each starts right after "0x".
if(bytes MATCHES "0x[89a-f][0-9a-f]," OR bytes MATCHES "0x00,")
  message(FATAL_ERROR "the detection script in ${DIR} must be plain ASCII without NUL characters")
endif()
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n" bytes "${bytes}")

set(content "// Generated at build time from ${DIR}/{${SECTIONS}}.js; do not edit.
#include \"webpage/detection_script.hpp\"

namespace webpage {
namespace {
// ${size} bytes and a closing NUL, which the engine expects after its input.
constexpr char kScript[] = {
${bytes}0};
}  // namespace

std::string_view detection_script() { return {kScript, sizeof kScript - 1}; }

}  // namespace webpage
")
file(WRITE "${OUT}" "${content}")
