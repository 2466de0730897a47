/*
 * Performs one blocking GET with libcurl through net::perform, collecting the body in a Sink
 * capped at the request's limit. The prepare callback sets headers, protocols, time-outs and the
 * write callback on the handle, and resets the Sink so an earlier body is not kept. Size overruns
 * and transfer failures become errors; any HTTP status becomes a Response.
 */
#include "updater/http.hpp"

#include <memory>

#include <curl/curl.h>

#include "net/transfer.hpp"

namespace updater {

namespace {

struct Sink {
  std::vector<unsigned char> body;
  std::size_t max_bytes = 0;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Comparing with the remaining room avoids overflow in a sum; body never exceeds max_bytes, so
  // the subtraction cannot wrap.
  if (n > sink.max_bytes - sink.body.size()) {
    sink.too_large = true;
    return 0;  // aborts the transfer
  }
  sink.body.insert(sink.body.end(), data, data + n);
  return n;
}

std::string size_text(std::size_t bytes) {
  // Exact mebibytes print as such, e.g. 536870912 gives "512 MiB"; anything else prints as a byte
  // count.
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<Response> get(const Request& request) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail("could not start an HTTP request");
  const std::string accept = "Accept: " + request.accept;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, accept.c_str()),
                                                                      &curl_slist_free_all);
  Sink sink{.max_bytes = request.max_bytes};
  const auto prepare = [&](CURL* c, const net::Hop&) {
    sink.body.clear();
    sink.too_large = false;
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A package may take long on a slow line; only a stalled transfer is given up.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    // Lets libcurl refuse early when the server announces a larger body; on_data catches bodies
    // with no announced length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  };
  const net::Outcome outcome =
      net::perform(curl.get(), request.url, "GET", net::Redirects::any_origin, request.proxies, prepare);
  // Checked before the general failure, so a size refusal names the limit instead of a write
  // error.
  if (sink.too_large || outcome.code == CURLE_FILESIZE_EXCEEDED) {
    return fail(request.url + " is larger than " + size_text(request.max_bytes));
  }
  if (!outcome.ok()) return fail("request to " + request.url + " failed: " + outcome.error);
  Response r;
  // Read only after a completed transfer, so any HTTP status, 404 included, comes back as a
  // response.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &r.status);
  r.body = std::move(sink.body);
  return r;
}

}  // namespace updater
