// The device token through the program's own credential layer, for shell
// tests that check it outlives an install:
//   token_tool store TOKEN   -> exit 0 when stored
//   token_tool read          -> the token on standard output, exit 0; 1 when none
#include <cstdio>
#include <string_view>

#include "api/credentials.hpp"

int main(int argc, char** argv) {
  const auto store = api::system_credential_store();
  if (argc == 3 && std::string_view(argv[1]) == "store") return api::store_device_token(*store, argv[2]) ? 0 : 1;
  if (argc == 2 && std::string_view(argv[1]) == "read") {
    const auto token = api::read_device_token(*store);
    if (!token) return 1;
    std::fputs(token->c_str(), stdout);
    return 0;
  }
  return 64;
}
