// api_probe [--token TOKEN] [--as RECORD] METHOD PATH [BODY]
//
// Sends one request through the program's own API client to the server named
// by VEMLO_BASE_URL (empty or unset: the built-in origin), as the device
// "vemlo Desktop" with the program's version. METHOD is GET, POST or DELETE;
// BODY is JSON and is sent compactly.
// On success prints "ok" and, without --as, the answer as compact JSON with
// keys sorted; with --as me|pairing|exchange|push|projects|rules|rule the
// answer is read as that record and only "ok" is printed. On an API error
// prints "error<TAB>status<TAB>code<TAB>message" and exits 1; a bad command
// line exits 2.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "api/api.hpp"
#include "api/base_url.hpp"
#include "common/json_value.hpp"
#include "common/version.hpp"

namespace {

int usage(std::string_view why) {
  std::cerr
      << "api_probe: " << why << "\n"
      << "usage: api_probe [--token TOKEN] [--as me|pairing|exchange|push|projects|rules|rule] METHOD PATH [BODY]\n";
  return 2;
}

std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

int report(const ApiError& e) {
  std::cout << "error\t" << e.status << "\t" << one_line(e.code) << "\t" << one_line(e.message) << "\n";
  return 1;
}

template <class T>
int as_record(const Api& api, api::Method method, std::string_view path, const std::optional<std::string>& body) {
  const auto r = api::request<T>(api, method, path, body);
  if (!r) return report(r.error());
  std::cout << "ok\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> token;
  std::string record;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--token" && i + 1 < argc) {
      token = argv[++i];
    } else if (arg == "--as" && i + 1 < argc) {
      record = argv[++i];
    } else {
      break;
    }
  }
  if (argc - i < 2 || argc - i > 3) return usage("wrong number of arguments");
  const std::string_view method_text = argv[i];
  api::Method method;
  if (method_text == "GET") {
    method = api::Method::get;
  } else if (method_text == "POST") {
    method = api::Method::post;
  } else if (method_text == "DELETE") {
    method = api::Method::del;
  } else {
    return usage("METHOD is GET, POST or DELETE");
  }
  const std::string path = argv[i + 1];
  if (!path.starts_with('/')) return usage("PATH begins with /");
  std::optional<std::string> body;
  if (argc - i == 3) {
    json::Document doc;
    const auto root = doc.parse(argv[i + 2]);
    if (!root) return usage("BODY is not JSON: " + root.error().message);
    body = json::compact(**root);
  }

  const Api api =
      api::client(api::application_base_url(std::getenv("VEMLO_BASE_URL")), token, "vemlo Desktop", kVersion);
  if (record.empty()) {
    const auto r = api::request_json(api, method, path, body);
    if (!r) return report(r.error());
    std::cout << "ok\n" << json::compact(r->get(), json::KeyOrder::sorted) << "\n";
    return 0;
  }
  if (record == "me") return as_record<MeResponse>(api, method, path, body);
  if (record == "pairing") return as_record<CreatePairingResponse>(api, method, path, body);
  if (record == "exchange") return as_record<ExchangePairingResponse>(api, method, path, body);
  if (record == "push") return as_record<PushActivityResponse>(api, method, path, body);
  if (record == "projects") return as_record<ListProjectsResponse>(api, method, path, body);
  if (record == "rules") return as_record<ListRulesResponse>(api, method, path, body);
  if (record == "rule") return as_record<Rule>(api, method, path, body);
  return usage("unknown record " + record);
}
