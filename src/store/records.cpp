/*
 * Builds the origin-only address of a private page, and folds a later app context into this one,
 * the label following web or code.
 */
#include "store/records.hpp"

std::string private_page_url(std::string_view host) { return "https://" + std::string(host) + "/"; }

void AppContext::merge(const AppContext& other) {
  if (other.category) category = other.category;
  if (other.web) {
    web = other.web;
    label = other.label;
  }
  if (other.code) {
    code = other.code;
    label = other.label;
  }
}
